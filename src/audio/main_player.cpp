#include "audio/main_player.h"

#include "audio/audio_api.h"
#include "audio/deck.h"
#include "audio/player_state.h"

namespace {

// Creates and starts the deck's stream of `path`; the old channel, active or not, is
// released first (an ended one would otherwise linger).
void StartDeck(DeckId id, const QString &path, const QString &shownText) {
    DeckState &d = deck(id);
    ReleaseChannel(d.channel);
    d.playing = false;
    SetNowPlaying(shownText);
    const uint32_t channel = CreateDeckStream(id, path);
    if (!channel)
        return;
    d.channel = channel;
    d.trackPath = path;
    SetClockToLength(channel);
    audio().ChannelPlay(channel, 0);
    d.playing = true;
}

}  // namespace

void StartMainTrack(const QString &path, const QString &shownText) { StartDeck(DeckId::Main, path, shownText); }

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
    StartDeck(DeckId::Cue, path, shownText);
    return CueToggle::Started;
}

void StopMainPlayer() {
    DeckState &main = player().main;
    if (!main.channel)
        return;
    audio().ChannelStop(main.channel);
    audio().ChannelSetPosition(main.channel, 0, AUDIO_POS_BYTE);
    main.playing = false;
    SetClock(QStringLiteral("00:00"));
}

void ApplyMasterVolume() { ApplyDeckVolume(DeckId::Main); }
void ApplyCueVolume() { ApplyDeckVolume(DeckId::Cue); }

std::optional<double> MainRemainingSeconds() {
    const uint32_t channel = player().main.channel;
    if (!ChannelActive(channel))
        return std::nullopt;
    const uint64_t length = audio().ChannelGetLength(channel, AUDIO_POS_BYTE);
    if (length == 0)
        return std::nullopt;
    const uint64_t position = audio().ChannelGetPosition(channel, AUDIO_POS_BYTE);
    return audio().ChannelBytes2Seconds(channel, length) - audio().ChannelBytes2Seconds(channel, position);
}

std::optional<DeckTimes> DeckPlayTimes(DeckId id) {
    const uint32_t channel = deck(id).channel;
    if (!ChannelActive(channel))
        return std::nullopt;
    const uint64_t length = audio().ChannelGetLength(channel, AUDIO_POS_BYTE);
    if (length == 0)
        return std::nullopt;
    const uint64_t position = audio().ChannelGetPosition(channel, AUDIO_POS_BYTE);
    return DeckTimes{audio().ChannelBytes2Seconds(channel, position), audio().ChannelBytes2Seconds(channel, length)};
}
