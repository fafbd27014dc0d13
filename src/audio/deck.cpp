/*
 * Runs both decks through one set of functions that look up their state by DeckId. To get a
 * stream, a device is made current first and the file is then opened on it; times and seeks
 * convert between the engine's bytes and seconds on the deck's channel. The volume lives in the
 * deck and is pushed to the channel, so it outlasts the channel.
 */
#include "audio/deck.h"

#include "audio/audio_api.h"
#include "audio/volume_steps.h"

#include <algorithm>

void ReleaseChannel(uint32_t &channel) {
    if (!channel)
        return;
    audio().ChannelStop(channel);
    audio().StreamFree(channel);
    channel = 0;
}

bool ChannelActive(uint32_t channel) {
    return channel && audio().ChannelIsActive(channel) != AUDIO_ACTIVE_STOPPED;
}

bool OpenDevice(int device) {
    // Init runs only when SetDevice refuses, so a device that is already open is not opened twice.
    return audio().SetDevice(device) || audio().Init(device, 44100, 0, nullptr, nullptr);
}

namespace {

// The default output plays on the card the other deck chose by name: the programme would
// reach the headphones, or the pre-listen the audience.
bool DefaultIsOtherDecksCard(DeckId id) {
    const DeckState &other = deck(id == DeckId::Main ? DeckId::Cue : DeckId::Main);
    // Two empty names would compare equal, so an unnamed card is ruled out before the comparison.
    return other.device > 0 && !other.card.name.isEmpty() && other.card.name == player().defaultCard;
}

}  // namespace

bool SelectDeckDevice(DeckId id) {
    const DeckState &d = deck(id);
    if (d.device > 0 && !d.card.away && OpenDevice(d.device))
        return true;
    // A cue player with a chosen card stops here when that card is away or did not open; the main
    // player goes on to the default output.
    if (id == DeckId::Cue && (d.card.missing || d.device > 0))
        return false;
    return !DefaultIsOtherDecksCard(id) && OpenDevice(-1);
}

bool CueCardPresent() { return !player().cue.card.missing; }

uint32_t CreateDeckStream(DeckId id, const QString &path) {
    // The engine creates a stream on the current device, so the selection has to come first.
    if (!SelectDeckDevice(id))
        return 0;
    const std::u16string file = path.toStdU16String();
    uint32_t channel = audio().StreamCreateFile(0, file.c_str(), 0, 0, AUDIO_UNICODE | AUDIO_SAMPLE_FLOAT);
    if (channel)
        audio().ChannelSetAttribute(channel, AUDIO_ATTRIB_VOL, AudibleVolume(deck(id).volume));
    return channel;
}

void RecreateDeck(DeckId id, uint64_t position, bool play) {
    DeckState &d = deck(id);
    ReleaseChannel(d.channel);
    // Cleared before the early returns, so a deck left without a channel does not count as
    // playing.
    d.playing = false;
    d.held = false;
    if (d.trackPath.isEmpty())
        return;
    d.channel = CreateDeckStream(id, d.trackPath);
    if (!d.channel)
        return;
    // CreateDeckStream sets the volume without the deck's gain; this call brings the gain in
    // before playback starts.
    ApplyDeckVolume(id);
    audio().ChannelSetPosition(d.channel, position, AUDIO_POS_BYTE);
    // A card that refuses to play is not retried turn after turn.
    d.playing = play && audio().ChannelPlay(d.channel, 0);
}

bool DeckWasPlaying(DeckId id) {
    const DeckState &d = deck(id);
    if (!d.channel)
        return false;
    if (ChannelActive(d.channel))
        return true;
    // The channel is stopped here: with `playing` still set, a position short of the length means
    // it was cut off, not finished.
    return d.playing &&
           audio().ChannelGetPosition(d.channel, AUDIO_POS_BYTE) < audio().ChannelGetLength(d.channel, AUDIO_POS_BYTE);
}

double SeekDeck(DeckId id, double delta) {
    const std::optional<DeckTimes> times = TimesOf(id);
    if (!times)
        return -1;
    return MoveDeckTo(id, std::clamp(times->position + delta, 0.0, times->length));
}

double MoveDeckTo(DeckId id, double seconds) {
    DeckState &d = deck(id);
    audio().ChannelSetPosition(d.channel, AudioSeconds2Bytes(d.channel, seconds), AUDIO_POS_BYTE);
    ++d.seeks;
    return seconds;
}

std::optional<DeckTimes> DeckPlayTimes(DeckId id) {
    if (!ChannelActive(deck(id).channel))
        return std::nullopt;
    const std::optional<DeckTimes> times = TimesOf(id);
    // Written as a negation so that a NaN length is refused along with zero and negative ones.
    if (!times || !(times->length > 0))
        return std::nullopt;
    return times;
}

std::optional<DeckTimes> TimesOf(DeckId id) {
    const uint32_t channel = deck(id).channel;
    if (!channel)
        return std::nullopt;
    const uint64_t length = audio().ChannelGetLength(channel, AUDIO_POS_BYTE);
    const uint64_t position = audio().ChannelGetPosition(channel, AUDIO_POS_BYTE);
    return DeckTimes{audio().ChannelBytes2Seconds(channel, position), audio().ChannelBytes2Seconds(channel, length)};
}

float ChangeDeckVolume(DeckId id, float step) { return SetDeckVolume(id, deck(id).volume + step); }

float SetDeckVolume(DeckId id, float volume) {
    DeckState &d = deck(id);
    d.volume = StepVolume(volume, 0.0f);
    ApplyDeckVolume(id);
    return d.volume;
}

void ApplyDeckVolume(DeckId id) {
    const DeckState &d = deck(id);
    // The gain is applied here and never stored in d.volume, so a volume change keeps it.
    if (d.channel)
        audio().ChannelSetAttribute(d.channel, AUDIO_ATTRIB_VOL, AudibleVolume(d.volume) * d.gain);
}
