#include "audio/main_player.h"

#include "audio/audio_api.h"
#include "audio/crossfade.h"
#include "audio/deck.h"
#include "audio/player_state.h"
#include "audio/track_marks.h"
#include "audio/volume_steps.h"
#include "base/os_services.h"

#include <QFileInfo>

namespace {

// A second of sound in the engine's bytes: a length corrected by less is no cut.
constexpr uint64_t kCutBytes = 352800;

// What a deck's channel was when first seen; UI thread only.
struct WatchedTrack {
    uint32_t channel = 0;
    QString path;
    uint64_t length = 0;
    int64_t size = -1;
    int64_t stamp = -1;
    bool told = false;
};
WatchedTrack watched[2];

void FollowUnreadable(DeckId id, WatchedTrack &w) {
    const DeckState &d = deck(id);
    if (d.channel != w.channel || d.trackPath != w.path) {
        w = {d.channel, d.trackPath, d.channel ? audio().ChannelGetLength(d.channel, AUDIO_POS_BYTE) : 0,
             base::FileSize(d.trackPath), base::FileStamp(d.trackPath), false};
        return;
    }
    if (!w.channel || w.told || w.length == uint64_t(-1))
        return;
    const uint64_t now = audio().ChannelGetLength(w.channel, AUDIO_POS_BYTE);
    if (now == uint64_t(-1) || now + kCutBytes > w.length)
        return;
    if (base::FileSize(w.path) == w.size && base::FileStamp(w.path) == w.stamp)
        return;
    w.told = true;
    AlertLater(UnreadableNews(w.path));
}

// The deck is left without a track; an ended channel would otherwise linger.
void ClearDeck(DeckId id) {
    DeckState &d = deck(id);
    ReleaseChannel(d.channel);
    d.playing = false;
    d.paused = false;
    d.held = false;
}

void PlayOnDeck(DeckId id, uint32_t channel, const QString &path) {
    DeckState &d = deck(id);
    d.channel = channel;
    d.trackPath = path;
    ++d.starts;
    SetClockToLength(channel);
    audio().ChannelPlay(channel, 0);
    d.playing = true;
}

// Creates the deck's stream of `path` at the deck's volume, then releases the old channel,
// active or not, and starts the new one; false, with the deck as it was, when it cannot open.
bool StartDeck(DeckId id, const QString &path, const QString &shownText) {
    const uint32_t channel = CreateDeckStream(id, path);
    if (!channel)
        return false;
    ClearDeck(id);
    if (id == DeckId::Main) {
        deck(id).gain = TrackGain(path);
        audio().ChannelSetAttribute(channel, AUDIO_ATTRIB_VOL, AudibleVolume(deck(id).volume) * deck(id).gain);
    }
    SetNowPlaying(shownText);
    PlayOnDeck(id, channel, path);
    return true;
}

}  // namespace

bool StartMainTrack(const QString &path, const QString &shownText) { return StartDeck(DeckId::Main, path, shownText); }

CueToggle ToggleCueTrack(const QString &path, const QString &shownText) {
    DeckState &cue = player().cue;
    if (ChannelActive(cue.channel) || cue.held) {
        ReleaseChannel(cue.channel);
        cue.playing = false;
        cue.held = false;
        return CueToggle::Stopped;
    }
    // A pre-listen never goes to another card than its own.
    if (!CueCardPresent())
        return CueToggle::CardAbsent;
    return StartDeck(DeckId::Cue, path, shownText) ? CueToggle::Started : CueToggle::Unreadable;
}

void StopMainPlayer() {
    DeckState &main = player().main;
    if (!main.channel)
        return;
    audio().ChannelStop(main.channel);
    audio().ChannelSetPosition(main.channel, 0, AUDIO_POS_BYTE);
    main.playing = false;
    main.paused = false;
    SetClock(QStringLiteral("00:00"));
}

bool PauseMainPlayer() {
    DeckState &main = player().main;
    if (!ChannelActive(main.channel))
        return false;
    // The tracks fading out go silent with it: a pause is heard as silence.
    ReleaseFadingChannels();
    audio().ChannelStop(main.channel);
    main.playing = false;
    main.paused = true;
    return true;
}

bool ResumeMainPlayer() {
    DeckState &main = player().main;
    if (!MainPaused())
        return false;
    main.paused = false;
    main.playing = audio().ChannelPlay(main.channel, 0) != 0;
    return main.playing;
}

bool MainPaused() {
    const DeckState &main = player().main;
    return main.paused && main.channel && !ChannelActive(main.channel);
}


void FollowUnreadableTracks() {
    FollowUnreadable(DeckId::Main, watched[0]);
    FollowUnreadable(DeckId::Cue, watched[1]);
}

QString UnreadableNews(const QString &path) { return QStringLiteral("Fichier illisible : ") + QFileInfo(path).fileName(); }

std::optional<double> MainRemainingSeconds() {
    const std::optional<DeckTimes> times = DeckPlayTimes(DeckId::Main);
    return times ? std::optional<double>(times->length - times->position) : std::nullopt;
}
