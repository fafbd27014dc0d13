#include "audio/crossfade.h"

#include "audio/audio_api.h"
#include "audio/deck.h"
#include "audio/deck_display.h"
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

std::vector<Fading> &fading() {
    static std::vector<Fading> channels = [] {
        std::vector<Fading> v;
        v.reserve(8);  // room for the fades of a few quick Ctrl+Enter, without allocating each turn
        return v;
    }();
    return channels;
}

}  // namespace

void StartCrossfade(const QString &path, const QString &shownText, uint64_t outgoingMark) {
    ShowNowPlaying(shownText);
    PlayerState &p = player();
    const uint32_t incoming = CreateDeckStream(DeckId::Main, path);
    if (!incoming)
        return;
    ShowTrackLength(incoming);
    uint32_t outgoing = p.mainChannel;
    const bool fades = ChannelActive(outgoing);
    if (fades && outgoingMark)
        audio().ChannelAnchorCommands(outgoing, outgoingMark);
    audio().ChannelSetAttribute(incoming, AUDIO_ATTRIB_VOL, 0.0f);
    // Both slides are queued before the new stream starts, so the engine begins them
    // with the same frame: the two lines cross where they should.
    audio().ChannelSlideAttribute(incoming, AUDIO_ATTRIB_VOL, AudibleVolume(p.masterVolume), kFadeMs);
    if (fades) {
        const uint64_t from = std::max(outgoingMark, audio().ChannelGetPosition(outgoing, AUDIO_POS_BYTE));
        audio().ChannelSlideAttribute(outgoing, AUDIO_ATTRIB_VOL, 0.0f, kFadeMs);
        fading().push_back({outgoing, from + kFadeBytes});
    } else {
        ReleaseChannel(outgoing);  // ended or stopped: nothing to fade
    }
    audio().ChannelPlay(incoming, 0);
    audio().ChannelAnchorCommands(0, 0);
    p.mainChannel = incoming;
    p.mainTrackPath = path;
    p.mainPlaying = true;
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
