#include "audio/deck.h"

#include "audio/audio_api.h"
#include "audio/output_devices.h"
#include "audio/player_state.h"
#include "audio/volume_steps.h"

#include <algorithm>

Deck DeckOf(DeckId id) {
    PlayerState &p = player();
    if (id == DeckId::Main)
        return {id, p.mainChannel, p.mainTrackPath, p.masterVolume, p.mainDevice, p.mainPlaying};
    return {id, p.cueChannel, p.cueTrackPath, p.cueVolume, p.cueDevice, p.cuePlaying};
}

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

uint32_t CreateDeckStream(DeckId id, const QString &path) {
    if (!SelectDeckDevice(id))
        return 0;
    const std::u16string file = path.toStdU16String();
    uint32_t channel = audio().StreamCreateFile(0, file.c_str(), 0, 0, AUDIO_UNICODE | AUDIO_SAMPLE_FLOAT);
    if (channel)
        audio().ChannelSetAttribute(channel, AUDIO_ATTRIB_VOL, AudibleVolume(DeckOf(id).volume));
    return channel;
}

void RecreateDeck(DeckId id, uint64_t position, bool play) {
    Deck deck = DeckOf(id);
    ReleaseChannel(deck.channel);
    deck.playing = false;
    if (deck.trackPath.isEmpty())
        return;
    deck.channel = CreateDeckStream(id, deck.trackPath);
    if (!deck.channel)
        return;
    audio().ChannelSetPosition(deck.channel, position, AUDIO_POS_BYTE);
    // A card that refuses to play is not retried turn after turn.
    deck.playing = play && audio().ChannelPlay(deck.channel, 0);
}

bool DeckWasPlaying(const Deck &deck) {
    if (!deck.channel)
        return false;
    if (ChannelActive(deck.channel))
        return true;
    return deck.playing && audio().ChannelGetPosition(deck.channel, AUDIO_POS_BYTE) <
                               audio().ChannelGetLength(deck.channel, AUDIO_POS_BYTE);
}

double SeekDeck(const Deck &deck, double delta) {
    if (!deck.channel)
        return -1;
    const uint64_t length = audio().ChannelGetLength(deck.channel, AUDIO_POS_BYTE);
    const uint64_t position = audio().ChannelGetPosition(deck.channel, AUDIO_POS_BYTE);
    const double end = audio().ChannelBytes2Seconds(deck.channel, length);
    const double target = std::clamp(audio().ChannelBytes2Seconds(deck.channel, position) + delta, 0.0, end);
    audio().ChannelSetPosition(deck.channel, AudioSeconds2Bytes(deck.channel, target), AUDIO_POS_BYTE);
    return target;
}

float ChangeDeckVolume(const Deck &deck, float step) {
    deck.volume = StepVolume(deck.volume, step);
    ApplyDeckVolume(deck);
    return deck.volume;
}

void ApplyDeckVolume(const Deck &deck) {
    if (deck.channel)
        audio().ChannelSetAttribute(deck.channel, AUDIO_ATTRIB_VOL, AudibleVolume(deck.volume));
}
