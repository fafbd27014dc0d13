#include "audio/automix.h"

#include "audio/audio_api.h"
#include "audio/crossfade.h"
#include "audio/deck.h"
#include "audio/main_player.h"
#include "audio/output_devices.h"
#include "audio/player_state.h"
#include "audio/track_marks.h"
#include "audio/track_news.h"
#include "library/track_import.h"
#include "base/os_services.h"

#include <algorithm>

namespace {

constexpr double kLeadSeconds = 6.0;
constexpr double kEndSeconds = 0.1;
// The next entry is prepared this much ahead of its mark, its start and slides anchored
// to it, so that a turn that comes late (a loaded machine holding this thread back)
// cannot make the fade late. The player moves on to it at the mark.
constexpr double kArmSeconds = 0.5;

// The entry after the position, prepared ahead against the main player's channel.
struct Prepared {
    uint32_t stream = 0;  // 0: none
    uint32_t against = 0; // the main player's channel it fades out
    uint64_t mark = 0;    // that channel's byte where the fade begins
    TrackEntry entry;
    CrossfadeShape shape;
};

// UI thread only.
struct Automix {
    AutomixList queue;
    int position = -1;  // the entry last started; -1 before any and after a clear
    uint32_t onAir = 0;  // the main player's channel the entry at the position started on; 0: none
    base::ChangeCount changes;
    TrackEntry moveRecord;
    bool movePending = false;
    Prepared prepared;
} automix;

QString NewsOf(const TrackEntry &entry) { return TrackNews(entry.artist, entry.title, entry.path); }

// With "Sauter les silences" and the tracks measured: the new one starts on its first
// sound, at full level when it starts cold, and the outgoing one keeps its own fade-out.
// The levelled gain is the new track's own, set before it is heard.
CrossfadeShape ShapeOf(const QString &incoming, const QString &outgoing) {
    CrossfadeShape shape;
    shape.gain = TrackGain(incoming);
    if (!automixChoices().skipSilences)
        return shape;
    if (const std::optional<TrackMarks> in = TrackMarksOf(incoming)) {
        shape.fromSeconds = in->soundStart;
        shape.coldStart = in->coldStart;
    }
    if (const std::optional<TrackMarks> out = TrackMarksOf(outgoing))
        shape.outgoingFades = !out->fadesOut;
    return shape;
}

// Where the on-air track's sound ends, in bytes of its channel: the file's end unless the
// choice is on and the track measured.
uint64_t SoundEndOf(uint32_t channel, const QString &path, uint64_t length) {
    if (!automixChoices().skipSilences)
        return length;
    const std::optional<TrackMarks> marks = TrackMarksOf(path);
    if (!marks)
        return length;
    return std::min(length, AudioSeconds2Bytes(channel, marks->soundEnd));
}

EntryStart StartEntry(const TrackEntry &entry) {
    const uint32_t before = player().main.channel;
    StartCrossfade(entry.path, entry.title, ShapeOf(entry.path, player().main.trackPath));
    // A file the engine cannot open leaves the track before on air.
    const bool started = player().main.channel != before;
    automix.onAir = started ? player().main.channel : 0;
    if (!started)
        return {EntryStart::Unreadable, UnreadableNews(entry.path)};
    return {EntryStart::Started, NewsOf(entry)};
}

// The field shows the entry's title; the screen reader hears who and what.
void ShowEntry(const TrackEntry &entry) {
    SetNowPlaying(entry.title);
    SayLater(NewsOf(entry));
}

// The entries changed. Filling the view again used to walk the whole list, which leaves
// the cursor on the last entry; the orders of later adds depend on it.
void EntriesChanged() {
    automix.queue.walkAll();
    automix.changes.note();
}

// The automatic advance comes in two steps: the next entry is prepared up to half a
// second before its mark, and the player moves on to it on the first turn at or past
// the mark. False when the entry cannot be opened: as a start that fails, the position
// has then moved on to it and the now-playing field shows it; the next turn tries the
// one after.
bool PrepareNext(uint64_t end) {
    const DeckState &main = player().main;
    const uint64_t lead = AudioSeconds2Bytes(main.channel, kLeadSeconds);
    const TrackEntry &next = automix.queue.at(automix.position + 1);
    automix.prepared = {0, main.channel, end > lead ? end - lead : 0, next, ShapeOf(next.path, main.trackPath)};
    automix.prepared.stream = PrepareCrossfade(next.path, automix.prepared.mark, automix.prepared.shape);
    if (automix.prepared.stream)
        return true;
    ++automix.position;
    automix.onAir = 0;
    automix.queue.select(automix.position);
    SetNowPlaying(next.title);
    AlertLater(UnreadableNews(next.path));
    return false;
}

void MoveOnToPrepared() {
    ++automix.position;
    automix.queue.select(automix.position);
    ShowEntry(automix.prepared.entry);
    CommitCrossfade(automix.prepared.stream, automix.prepared.entry.path, automix.prepared.mark,
                    automix.prepared.shape);
    automix.onAir = player().main.channel;
    automix.prepared.stream = 0;
}

}  // namespace

void CheckAutomix() {
    ReleaseFadedChannels();
    FollowSoundServer();
    FollowLostMainCard();
    FollowCueOnDefault();
    FollowUnreadableTracks();
    DeckState &main = player().main;
    if (automix.prepared.stream && main.channel != automix.prepared.against)
        CancelAutomixAdvance();  // the channel it was to follow is gone
    // A paused track keeps its place in the list: its next entry waits for it.
    if (!main.channel || main.paused)
        return;
    const uint64_t length = audio().ChannelGetLength(main.channel, AUDIO_POS_BYTE);
    if (length == 0)
        return;
    const uint64_t played = audio().ChannelGetPosition(main.channel, AUDIO_POS_BYTE);
    const uint64_t end = SoundEndOf(main.channel, main.trackPath, length);
    // To the end of its sound (the file's end with the choice off, or unmeasured).
    const double remaining = audio().ChannelBytes2Seconds(main.channel, played < end ? end - played : 0);
    const double fileRemaining = audio().ChannelBytes2Seconds(main.channel, played < length ? length - played : 0);
    if (automix.prepared.stream) {
        // Its sound began on the mark, even when this turn comes after the track's end.
        if (!(remaining > kLeadSeconds))
            MoveOnToPrepared();
        return;
    }
    if (!(fileRemaining > 0) || remaining > kLeadSeconds + kArmSeconds)
        return;
    if (automix.position < automix.queue.size() - 1) {
        // A track that does not play never reaches a mark: its entry waits for 6 s left.
        if (remaining > kLeadSeconds && !ChannelActive(main.channel))
            return;
        if (PrepareNext(end) && remaining <= kLeadSeconds)
            MoveOnToPrepared();
    } else if (fileRemaining <= kEndSeconds) {
        ReleaseChannel(main.channel);
        main.playing = false;
    }
}

void CancelAutomixAdvance() {
    if (!automix.prepared.stream)
        return;
    DropCrossfade(automix.prepared.stream);
    automix.prepared.stream = 0;
}

const AutomixList &AutomixEntries() { return automix.queue; }
const base::ChangeCount &AutomixChanges() { return automix.changes; }
int AutomixPosition() { return automix.position; }

int AutomixOnAirRow() {
    const DeckState &main = player().main;
    if (!automix.onAir || main.channel != automix.onAir || automix.position < 0 ||
        automix.position >= automix.queue.size())
        return -1;
    // Escape keeps the channel, stopped and rewound: nothing is on air then.
    return main.paused || ChannelActive(main.channel) ? automix.position : -1;
}

std::optional<double> AutomixHandoverSeconds() {
    if (automix.position >= automix.queue.size() - 1)
        return std::nullopt;
    // The silence after the on-air track's sound is not waited for.
    const DeckState &main = player().main;
    if (!main.channel)
        return kLeadSeconds;
    const uint64_t length = audio().ChannelGetLength(main.channel, AUDIO_POS_BYTE);
    if (length == 0 || length == UINT64_MAX)
        return kLeadSeconds;
    const uint64_t end = SoundEndOf(main.channel, main.trackPath, length);
    return kLeadSeconds + audio().ChannelBytes2Seconds(main.channel, length - end);
}

std::optional<AutomixNext> AutomixNextEntry() {
    if (automix.position >= automix.queue.size() - 1)
        return std::nullopt;
    const TrackEntry &next = automix.queue.at(automix.position + 1);
    const std::optional<TrackMarks> marks = TrackMarksOf(next.path);
    AutomixNext n{next, AutomixNext::Unmeasured};
    if (marks && automixChoices().skipSilences)
        n.start = marks->coldStart ? AutomixNext::Cold : AutomixNext::Faded;
    return n;
}

EntryStart StartAutomixEntry(int row) {
    const TrackEntry *entry = automix.queue.select(row);
    if (!entry)
        return {};
    if (base::FileSize(entry->path) < 1)
        return {EntryStart::FileMissing, {}};
    automix.position = row;
    return StartEntry(*entry);
}

EntryStart CrossfadeToNextEntry() {
    if (automix.position >= automix.queue.size() - 1)
        return {};
    ++automix.position;
    return StartEntry(*automix.queue.select(automix.position));
}

void AddToAutomix(const QString &path) {
    TrackEntry entry;
    entry.path = path;
    ResolveTrack(entry);
    automix.queue.add(std::move(entry));
    EntriesChanged();
}

bool TakeAutomixEntry(int row) {
    automix.movePending = false;
    automix.moveRecord = TrackEntry{};
    if (row < 0)
        return false;
    if (const TrackEntry *entry = automix.queue.select(row)) {
        automix.moveRecord = *entry;
        automix.movePending = true;
    }
    return automix.movePending;
}

int PutAutomixEntry(int target) {
    if (!automix.movePending || target < 0)
        return -1;
    const int found = automix.queue.removeFirstWithPath(automix.moveRecord.path);
    automix.movePending = false;
    if (found < 0)
        return -1;
    if (found < target)
        --target;
    if (automix.queue.select(target)) {
        automix.queue.insert(automix.moveRecord);
    } else {
        automix.queue.walkAll();
        automix.queue.add(automix.moveRecord);
    }
    // The position stays on the entry last started, wherever it now stands, so that what
    // comes next is the entry after it.
    int &position = automix.position;
    if (found == position) {
        position = target;
    } else {
        if (found < position)
            --position;
        if (target <= position)
            ++position;
    }
    EntriesChanged();
    return target;
}

std::vector<TrackEntry> RemoveAutomixEntries(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [](int row) { return row < 0 || row >= automix.queue.size(); });
    std::vector<TrackEntry> removed;
    for (int row : rows)
        removed.push_back(automix.queue.at(row));
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (*row == automix.position)
            automix.onAir = 0;  // the track plays on, no longer an entry
        // The position's own entry gone, the one before it stands for it: the one after comes next.
        if (*row <= automix.position)
            --automix.position;
        automix.queue.removeAt(*row);
    }
    if (!removed.empty())
        EntriesChanged();
    return removed;
}

void EmptyAutomix() {
    automix.queue.clear();
    automix.changes.note();
    automix.position = -1;
    automix.onAir = 0;
    SetNowPlaying(QStringLiteral("Aucun fichier"));
    SetClock(QStringLiteral("00:00"));
}

void CancelAutomixMove() { automix.movePending = false; }

void ResetAutomixPosition() {
    // Back before the first entry, as at start: at 0 the first entry would count as played.
    if (automix.position != -1)
        automix.onAir = 0;
    automix.position = -1;
}
