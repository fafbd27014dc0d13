#include "ui/decks/end_warning.h"

#include "app/speech_options.h"
#include "audio/automix.h"
#include "audio/deck.h"
#include "audio/player_state.h"
#include "toolkit/announce.h"
#include "ui/decks/spoken_answers.h"

#include <utility>

std::optional<QString> EndWatch::turn(int lead, const EndWatchSight &sight) {
    if (sight.channel != channel_) {
        channel_ = sight.channel;
        warned_ = false;
        lastUntil_.reset();
    }
    const bool jumped = sight.seeks != seeks_;
    seeks_ = sight.seeks;
    if (!sight.channel || !sight.sounding || jumped || lead <= 0) {
        // A stop, a seek or no warning chosen: the next turn starts from where the track is.
        lastUntil_ = sight.sounding && lead > 0 ? std::optional<double>(sight.untilMark) : std::nullopt;
        return std::nullopt;
    }
    const std::optional<double> before = std::exchange(lastUntil_, sight.untilMark);
    // Past the mark already (a turn held back beyond it) there is nothing left to warn of.
    if (warned_ || !before || !(*before > lead) || sight.untilMark > lead || !(sight.untilMark > 0))
        return std::nullopt;
    warned_ = true;
    return EndWarningText(lead);
}

EndWatchSight SightOfMainDeck() {
    const DeckState &main = player().main;
    EndWatchSight sight{main.channel, false, 0, main.seeks};
    if (const std::optional<DeckTimes> times = DeckPlayTimes(DeckId::Main)) {
        sight.sounding = true;
        sight.untilMark = times->length - times->position - AutomixHandoverSeconds().value_or(0.0);
    }
    return sight;
}

void WatchEndOfTrack() {
    static EndWatch watch;  // UI thread only
    if (const std::optional<QString> warning = watch.turn(speechOptions().endWarningSeconds, SightOfMainDeck()))
        tk::Announce(*warning);
}
