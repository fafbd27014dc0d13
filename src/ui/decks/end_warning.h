// The end-of-track warning: "Fin dans N secondes", N seconds before the main player's track
// ends, or before its crossfade when the automix hands over to a next entry. A view: it
// reads the decks and the automix each turn and says the warning once per track.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// What one turn sees of the main player.
struct EndWatchSight {
    uint32_t channel = 0;  // 0: no track
    bool sounding = false;
    double untilMark = 0;  // seconds to the track's end, or to its crossfade
    uint32_t seeks = 0;    // the deck's seek count
};

// Follows one track after another; UI thread only.
class EndWatch {
public:
    // The warning to say this turn, if any: the mark came within `lead` seconds since the
    // last turn while the track played on. A seek, a stop or a new track only takes a new
    // bearing; a track warned once is not warned again.
    std::optional<QString> turn(int lead, const EndWatchSight &sight);

private:
    uint32_t channel_ = 0;
    uint32_t seeks_ = 0;
    std::optional<double> lastUntil_;  // none: no bearing yet
    bool warned_ = false;
};

// What the main player shows now: its mark is the automix's crossfade when an entry follows,
// else the track's end.
EndWatchSight SightOfMainDeck();
// Every turn: the warning chosen in the menu, when its time comes.
void WatchEndOfTrack();
