#include "audio/automix.h"

#include "audio/audio_api.h"
#include "audio/automix_list.h"
#include "audio/crossfade.h"
#include "audio/deck.h"
#include "audio/deck_display.h"
#include "audio/output_devices.h"
#include "audio/player_state.h"
#include "audio/track_news.h"
#include "library/track_import.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/os_services.h"
#include "ui/ids.h"
#include "ui/library_view.h"

namespace {

constexpr double kLeadSeconds = 6.0;
constexpr double kEndSeconds = 0.1;
// The next entry is prepared this much ahead of its mark, its start and slides anchored
// to it, so that a turn that comes late (a loaded machine holding this thread back)
// cannot make the fade late. The player moves on to it at the mark.
constexpr double kArmSeconds = 0.5;

AutomixList queue;
// The entry last started; -1 after a clear.
int position = 0;
TrackEntry moveRecord;
bool movePending = false;

// The entry after the position, prepared ahead against the main player's channel.
struct Prepared {
    uint32_t stream = 0;  // 0: none
    uint32_t against = 0; // the main player's channel it fades out
    uint64_t mark = 0;    // that channel's byte where the fade begins
    TrackEntry entry;
};
Prepared prepared;

QString NewsOf(const TrackEntry &entry) { return TrackNews(entry.artist, entry.title, entry.path); }

void StartEntry(const TrackEntry &entry) { StartCrossfade(entry.path, entry.title, NewsOf(entry)); }

// The field shows the entry's title; the screen reader hears who and what.
void ShowEntry(const TrackEntry &entry) {
    SetNowPlayingQuietly(entry.title);
    tk::Announce(NewsOf(entry));
}

// The automatic advance comes in two steps: the next entry is prepared up to half a
// second before its mark, and the player moves on to it on the first turn at or past
// the mark. False when the entry cannot be opened: as a start that fails, the position
// has then moved on to it and the now-playing field shows it; the next turn tries the
// one after.
bool PrepareNext(uint64_t length) {
    const PlayerState &p = player();
    const uint64_t lead = AudioSeconds2Bytes(p.mainChannel, kLeadSeconds);
    const TrackEntry &next = queue.at(position + 1);
    prepared = {0, p.mainChannel, length > lead ? length - lead : 0, next};
    prepared.stream = PrepareCrossfade(next.path, prepared.mark);
    if (prepared.stream)
        return true;
    ++position;
    queue.select(position);
    ShowEntry(next);
    return false;
}

void MoveOnToPrepared() {
    ++position;
    queue.select(position);
    ShowEntry(prepared.entry);
    CommitCrossfade(prepared.stream, prepared.entry.path, prepared.mark);
    prepared.stream = 0;
}

}  // namespace

void CheckAutomix() {
    ReleaseFadedChannels();
    FollowLostMainCard();
    PlayerState &p = player();
    if (prepared.stream && p.mainChannel != prepared.against)
        CancelAutomixAdvance();  // the channel it was to follow is gone
    if (!p.mainChannel)
        return;
    const uint64_t length = audio().ChannelGetLength(p.mainChannel, AUDIO_POS_BYTE);
    if (length == 0)
        return;
    const uint64_t played = audio().ChannelGetPosition(p.mainChannel, AUDIO_POS_BYTE);
    const double remaining = audio().ChannelBytes2Seconds(p.mainChannel, played < length ? length - played : 0);
    if (prepared.stream) {
        // Its sound began on the mark, even when this turn comes after the track's end.
        if (!(remaining > kLeadSeconds))
            MoveOnToPrepared();
        return;
    }
    if (!(remaining > 0) || remaining > kLeadSeconds + kArmSeconds)
        return;
    if (position < queue.size() - 1) {
        // A track that does not play never reaches a mark: its entry waits for 6 s left.
        if (remaining > kLeadSeconds && !ChannelActive(p.mainChannel))
            return;
        if (PrepareNext(length) && remaining <= kLeadSeconds)
            MoveOnToPrepared();
    } else if (remaining <= kEndSeconds) {
        ReleaseChannel(p.mainChannel);
        p.mainPlaying = false;
    }
}

void CancelAutomixAdvance() {
    if (!prepared.stream)
        return;
    DropCrossfade(prepared.stream);
    prepared.stream = 0;
}

void StartAutomixCommand() {
    if (tk::FocusedControl() != ids::AutomixList)
        return;
    int row = tk::ListSelectedIndex(ids::AutomixList);
    if (row < 0) {
        row = 0;
        tk::ListSelect(ids::AutomixList, 0);
    }
    const TrackEntry *entry = queue.select(row);
    if (!entry)
        return;
    if (tk::FileSize(entry->path) < 1) {
        tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Fichier introuvable"));
        return;
    }
    position = row;
    StartEntry(*entry);
}

void CrossfadeNextCommand() {
    if (position >= queue.size() - 1)
        return;
    ++position;
    StartEntry(*queue.select(position));
    tk::ListSelect(ids::AutomixList, position);
}

void PlayAutomixRow() {
    const int row = tk::ListSelectedIndex(ids::AutomixList);
    if (row < 0 || row >= queue.size())
        return;
    const TrackEntry *entry = queue.select(row);
    if (tk::FileSize(entry->path) < 1)
        return;
    position = row;
    StartEntry(*entry);
}

void AddSelectionToAutomix() {
    const std::vector<int> rows = SelectedLibraryRowsOrSayWhy();
    if (rows.empty())
        return;
    for (int row : rows)
        AddRowToAutomix(row);
    const qsizetype n = qsizetype(rows.size());
    tk::Announce(n == 1 ? QStringLiteral("1 morceau ajouté à l'Auto-Mix")
                        : QStringLiteral("%1 morceaux ajoutés à l'Auto-Mix").arg(n));
}

void AddRowToAutomix(int libraryRow) {
    if (libraryRow < 0 || libraryRow >= RowPaths().size())
        return;
    TrackEntry entry;
    entry.path = RowPaths().at(libraryRow);
    entry.gain = 1.0f;
    ResolveTrack(entry);
    queue.add(std::move(entry));
    RefreshAutomixView();
}

void RefreshAutomixView() {
    std::vector<QString> cells;
    cells.reserve(std::size_t(queue.size()) * 4);
    for (int i = 0; i < queue.size(); ++i) {
        const TrackEntry &e = queue.at(i);
        cells.insert(cells.end(), {e.artist, e.title, e.album, e.duration});
    }
    queue.walkAll();
    tk::ListSetRows(ids::AutomixList, std::move(cells));
}

void ClearAutomix() {
    queue.clear();
    tk::ListSetRows(ids::AutomixList, {});
    position = -1;
    SetNowPlayingQuietly(QStringLiteral("Aucun fichier"));
    ShowTime(QStringLiteral("00:00"));
    tk::ListSelect(ids::AutomixList, -1);
    tk::Announce(QStringLiteral("Liste Auto-Mix vidée"));
}

void TakeAutomixEntryForMove() {
    movePending = false;
    moveRecord = TrackEntry{};
    const int row = tk::ListSelectedIndex(ids::AutomixList);
    if (row < 0)
        return;
    if (const TrackEntry *entry = queue.select(row)) {
        moveRecord = *entry;
        movePending = true;
    }
}

void PutMovedAutomixEntry() {
    int target = tk::ListSelectedIndex(ids::AutomixList);
    if (!movePending || target < 0)
        return;
    const int found = queue.removeFirstWithPath(moveRecord.path);
    if (found < 0) {
        movePending = false;
        return;
    }
    if (found < target)
        --target;
    if (queue.select(target)) {
        queue.insert(moveRecord);
    } else {
        queue.walkAll();
        queue.add(moveRecord);
    }
    RefreshAutomixView();
    tk::ListSelect(ids::AutomixList, target);
    movePending = false;
}

void CancelAutomixMove() { movePending = false; }

void ResetAutomixPosition() { position = 0; }
