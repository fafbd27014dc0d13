/*
 * Holds the one state both decks share, built at the first call of player(), through which the
 * other functions reach it. News and alerts queue there until a Take call hands over the list and
 * leaves it empty.
 */
#include "audio/player_state.h"

#include "audio/audio_api.h"
#include "audio/format_min_sec.h"

#include <cmath>
#include <utility>

PlayerState &player() {
    static PlayerState state;
    return state;
}

DeckState &deck(DeckId id) { return id == DeckId::Main ? player().main : player().cue; }

void SetNowPlaying(const QString &text) { player().display.nowPlaying = text; }

void SetClock(const QString &text) {
    player().display.clock.set(text);
}

void SetClockToLength(uint32_t channel) {
    const double seconds = audio().ChannelBytes2Seconds(channel, audio().ChannelGetLength(channel, AUDIO_POS_BYTE));
    // Rounded first because FormatMinSec truncates: 59.7 becomes 60 and shows "01:00", not
    // "00:59".
    SetClock(FormatMinSec(std::nearbyint(seconds)));
}

void SayLater(const QString &news) { player().display.news.push_back(news); }

QStringList TakeDeckNews() { return std::exchange(player().display.news, {}); }
void AlertLater(const QString &alert) { player().display.alerts.push_back(alert); }
QStringList TakeDeckAlerts() { return std::exchange(player().display.alerts, {}); }
