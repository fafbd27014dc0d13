#include "audio/main_player.h"

#include "audio/audio_api.h"
#include "audio/crossfade.h"
#include "audio/deck.h"
#include "audio/player_state.h"
#include "audio/track_marks.h"
#include "audio/volume_steps.h"

namespace {

// The deck is left without a track; an ended channel would otherwise linger.
void ClearDeck(DeckId id) {
    DeckState &d = deck(id);
    ReleaseChannel(d.channel);
    d.playing = false;
    d.paused = false;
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
    if (ChannelActive(cue.channel)) {
        ReleaseChannel(cue.channel);
        cue.playing = false;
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


std::optional<double> MainRemainingSeconds() {
    const std::optional<DeckTimes> times = DeckPlayTimes(DeckId::Main);
    return times ? std::optional<double>(times->length - times->position) : std::nullopt;
}
