#include "audio/main_player.h"

#include "audio/audio_api.h"
#include "audio/automix.h"
#include "audio/deck.h"
#include "audio/deck_display.h"
#include "audio/output_devices.h"
#include "audio/player_state.h"
#include "audio/spoken_time.h"
#include "audio/track_news.h"
#include "audio/volume_steps.h"
#include "library/track_import.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/os_services.h"
#include "ui/ids.h"
#include "ui/library_view.h"

#include <cmath>

namespace {

struct LibraryTrack {
    QString path;  // empty: none
    QString news;  // what the screen reader says of it
};

// The selected library row's file, once it is known to hold a byte; none otherwise
// (after telling the user why).
LibraryTrack SelectedLibraryTrack() {
    const int row = SelectedLibraryRowOrSayWhy();
    if (row < 0)
        return {};
    const QString path = RowPaths().at(row);
    if (tk::FileSize(path) < 1) {
        tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Fichier introuvable"));
        return {};
    }
    return {path, TrackNews(tk::ListText(ids::LibraryList, row, 0), tk::ListText(ids::LibraryList, row, 1), path)};
}

// The new position after a seek, in words; `deck` names the cue player.
void SayPosition(const QString &deck, double seconds) {
    if (seconds < 0)
        tk::Announce(deck + QStringLiteral("Aucun morceau en cours"));
    else
        tk::Announce(deck + SpokenTime(std::llround(seconds)));
}

// Creates and starts the deck's stream of `path`; the old channel, active or not, is
// released first (an ended one would otherwise linger).
void StartDeck(DeckId id, const QString &path, const QString &shownText, const QString &news) {
    Deck deck = DeckOf(id);
    ReleaseChannel(deck.channel);
    deck.playing = false;
    SetNowPlayingQuietly(shownText);
    tk::Announce(news);
    const uint32_t channel = CreateDeckStream(id, path);
    if (!channel)
        return;
    deck.channel = channel;
    deck.trackPath = path;
    ShowTrackLength(channel);
    audio().ChannelPlay(channel, 0);
    deck.playing = true;
}

}  // namespace

void PlaySelectedCommand() {
    if (tk::FocusedControl() != ids::LibraryList)
        return;
    const LibraryTrack track = SelectedLibraryTrack();
    if (track.path.isEmpty())
        return;
    StartMainTrack(track.path, FileNamePart(track.path), track.news);
    ApplyMasterVolume();
}

void CueSelectedCommand() {
    const LibraryTrack track = SelectedLibraryTrack();
    if (track.path.isEmpty())
        return;
    ToggleCueTrack(track.path, FileNamePart(track.path), track.news);
    ApplyCueVolume();
}

void StopMainCommand() {
    StopMainPlayer();
    CancelAutomixMove();
    tk::Announce(QStringLiteral("Arrêt"));
}

void StartMainTrack(const QString &path, const QString &shownText, const QString &news) {
    StartDeck(DeckId::Main, path, shownText, news);
}

void ToggleCueTrack(const QString &path, const QString &shownText, const QString &news) {
    PlayerState &p = player();
    if (ChannelActive(p.cueChannel)) {
        ReleaseChannel(p.cueChannel);
        p.cuePlaying = false;
        tk::Announce(QStringLiteral("Préécoute arrêtée"));
        return;
    }
    // A pre-listen never goes to another card than its own.
    if (!CueCardPresent()) {
        tk::Announce(QStringLiteral("Préécoute : carte absente"));
        return;
    }
    StartDeck(DeckId::Cue, path, shownText, QStringLiteral("Préécoute : ") + news);
}

void StopMainPlayer() {
    PlayerState &p = player();
    if (!p.mainChannel)
        return;
    audio().ChannelStop(p.mainChannel);
    audio().ChannelSetPosition(p.mainChannel, 0, AUDIO_POS_BYTE);
    p.mainPlaying = false;
    ShowTime(QStringLiteral("00:00"));
}

void SeekMain(double seconds) { SayPosition(QString(), SeekDeck(DeckOf(DeckId::Main), seconds)); }
void SeekCue(double seconds) { SayPosition(QStringLiteral("Préécoute : "), SeekDeck(DeckOf(DeckId::Cue), seconds)); }

void ChangeMasterVolume(float step) {
    tk::Announce(QStringLiteral("Volume ") + VolumePercent(ChangeDeckVolume(DeckOf(DeckId::Main), step)));
}

void ChangeCueVolume(float step) {
    tk::Announce(QStringLiteral("Préécoute volume ") + VolumePercent(ChangeDeckVolume(DeckOf(DeckId::Cue), step)));
}

void ApplyMasterVolume() { ApplyDeckVolume(DeckOf(DeckId::Main)); }
void ApplyCueVolume() { ApplyDeckVolume(DeckOf(DeckId::Cue)); }

void UpdateTimeDisplay() {
    const uint32_t channel = player().mainChannel;
    if (!ChannelActive(channel))
        return;
    const uint64_t length = audio().ChannelGetLength(channel, AUDIO_POS_BYTE);
    if (length == 0)
        return;
    const uint64_t position = audio().ChannelGetPosition(channel, AUDIO_POS_BYTE);
    ShowRemaining(audio().ChannelBytes2Seconds(channel, length) - audio().ChannelBytes2Seconds(channel, position));
}
