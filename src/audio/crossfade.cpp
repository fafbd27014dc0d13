#include "audio/crossfade.h"

#include "audio/audio_api.h"
#include "audio/deck.h"
#include "audio/deck_display.h"
#include "audio/player_state.h"
#include "audio/volume_steps.h"
#include "toolkit/announce.h"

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

void StartCrossfade(const QString &path, const QString &shownText, const QString &news) {
    SetNowPlayingQuietly(shownText);
    tk::Announce(news);
    if (const uint32_t incoming = PrepareCrossfade(path, 0))
        CommitCrossfade(incoming, path, 0);
}

uint32_t PrepareCrossfade(const QString &path, uint64_t outgoingMark) {
    PlayerState &p = player();
    const uint32_t incoming = CreateDeckStream(DeckId::Main, path);
    if (!incoming)
        return 0;
    const uint32_t outgoing = p.mainChannel;
    const bool fades = ChannelActive(outgoing);
    if (fades && outgoingMark)
        audio().ChannelAnchorCommands(outgoing, outgoingMark);
    audio().ChannelSetAttribute(incoming, AUDIO_ATTRIB_VOL, 0.0f);
    // Both slides are queued before the new stream starts, so the engine begins them
    // with the same frame: the two lines cross where they should.
    audio().ChannelSlideAttribute(incoming, AUDIO_ATTRIB_VOL, AudibleVolume(p.masterVolume), kFadeMs);
    if (fades)
        audio().ChannelSlideAttribute(outgoing, AUDIO_ATTRIB_VOL, 0.0f, kFadeMs);
    audio().ChannelPlay(incoming, 0);
    audio().ChannelAnchorCommands(0, 0);
    return incoming;
}

void CommitCrossfade(uint32_t incoming, const QString &path, uint64_t outgoingMark) {
    PlayerState &p = player();
    ShowTrackLength(incoming);
    if (ChannelActive(p.mainChannel)) {
        const uint64_t from = std::max(outgoingMark, audio().ChannelGetPosition(p.mainChannel, AUDIO_POS_BYTE));
        fading().push_back({p.mainChannel, from + kFadeBytes});
    } else {
        ReleaseChannel(p.mainChannel);  // ended or stopped: nothing to fade
    }
    p.mainChannel = incoming;
    p.mainTrackPath = path;
    p.mainPlaying = true;
}

void DropCrossfade(uint32_t incoming) {
    ReleaseChannel(incoming);
    // Queued behind the prepared fade-out, this turns it into a slide to where it already is.
    const PlayerState &p = player();
    if (ChannelActive(p.mainChannel))
        audio().ChannelSetAttribute(p.mainChannel, AUDIO_ATTRIB_VOL, AudibleVolume(p.masterVolume));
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
