#include "audio/crossfade.h"

#include "audio/audio_api.h"
#include "audio/deck.h"
#include "audio/player_state.h"
#include "audio/volume_steps.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kFadeMs = 1500;
// The fade's length in bytes of played sound (44.1 kHz stereo float).
constexpr uint64_t kFadeBytes = uint64_t(kFadeMs) * 44100 / 1000 * 8;

struct Fading {
    uint32_t channel;
    uint64_t silentAt;  // position where its slide to silence ends
};

// The outgoing channels; UI thread only.
std::vector<Fading> &fading() {
    static std::vector<Fading> channels = [] {
        std::vector<Fading> v;
        v.reserve(8);  // room for the fades of a few quick Ctrl+Enter, without allocating each turn
        return v;
    }();
    return channels;
}

}  // namespace

void StartCrossfade(const QString &path, const QString &shownText) { StartCrossfade(path, shownText, {}); }

void StartCrossfade(const QString &path, const QString &shownText, const CrossfadeShape &shape) {
    SetNowPlaying(shownText);
    if (const uint32_t incoming = PrepareCrossfade(path, 0, shape))
        CommitCrossfade(incoming, path, 0, shape);
}

uint32_t PrepareCrossfade(const QString &path, uint64_t outgoingMark, const CrossfadeShape &shape) {
    const DeckState &main = player().main;
    const uint32_t incoming = CreateDeckStream(DeckId::Main, path);
    if (!incoming)
        return 0;
    if (shape.fromSeconds > 0)
        audio().ChannelSetPosition(incoming, AudioSeconds2Bytes(incoming, shape.fromSeconds), AUDIO_POS_BYTE);
    const uint32_t outgoing = main.channel;
    const bool sounds = ChannelActive(outgoing);
    if (sounds && outgoingMark)
        audio().ChannelAnchorCommands(outgoing, outgoingMark);
    const float level = AudibleVolume(main.volume) * shape.gain;
    // Both slides are queued before the new stream starts, so the engine begins them
    // with the same frame: the two lines cross where they should. A cold start is set
    // at its level before it is heard, so it begins on its first word.
    if (shape.coldStart) {
        audio().ChannelSetAttribute(incoming, AUDIO_ATTRIB_VOL, level);
    } else {
        audio().ChannelSetAttribute(incoming, AUDIO_ATTRIB_VOL, 0.0f);
        audio().ChannelSlideAttribute(incoming, AUDIO_ATTRIB_VOL, level, kFadeMs);
    }
    if (sounds && shape.outgoingFades)
        audio().ChannelSlideAttribute(outgoing, AUDIO_ATTRIB_VOL, 0.0f, kFadeMs);
    audio().ChannelPlay(incoming, 0);
    audio().ChannelAnchorCommands(0, 0);
    return incoming;
}

void CommitCrossfade(uint32_t incoming, const QString &path, uint64_t outgoingMark, const CrossfadeShape &shape) {
    DeckState &main = player().main;
    SetClockToLength(incoming);
    if (ChannelActive(main.channel)) {
        const uint64_t from = std::max(outgoingMark, audio().ChannelGetPosition(main.channel, AUDIO_POS_BYTE));
        // A track left to its own fade-out plays on to its end.
        fading().push_back({main.channel, shape.outgoingFades ? from + kFadeBytes : UINT64_MAX});
    } else {
        ReleaseChannel(main.channel);  // ended or stopped: nothing to fade
    }
    main.channel = incoming;
    main.gain = shape.gain;
    main.trackPath = path;
    main.playing = true;
    main.paused = false;
    ++main.starts;
}

void DropCrossfade(uint32_t incoming) {
    ReleaseChannel(incoming);
    // Queued behind the prepared fade-out, this turns it into a slide to where it already is.
    const DeckState &main = player().main;
    if (ChannelActive(main.channel))
        audio().ChannelSetAttribute(main.channel, AUDIO_ATTRIB_VOL, AudibleVolume(main.volume) * main.gain);
}

void ReleaseFadedChannels() {
    auto &list = fading();
    for (auto f = list.begin(); f != list.end();) {
        if (ChannelActive(f->channel) && audio().ChannelGetPosition(f->channel, AUDIO_POS_BYTE) < f->silentAt) {
            ++f;
            continue;
        }
        ReleaseChannel(f->channel);
        f = list.erase(f);
    }
}

void ReleaseFadingChannels() {
    for (Fading &f : fading())
        ReleaseChannel(f.channel);
    fading().clear();
}
