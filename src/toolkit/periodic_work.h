// The work the decks need every turn (the automix check, the time display). The main loop
// runs it itself; while a modal box, a dialog or long work holds the loop, the toolkit runs
// it, so the decks never miss their moment.
#pragma once

namespace tk {

void SetPeriodicWork(void (*work)());
// Runs the work unless it is already running (a box it opens cannot re-enter it).
void RunPeriodicWork();

// While one lives, the work runs every 10 ms from inside Qt's event processing.
class HoldScope {
public:
    HoldScope();
    ~HoldScope();
    HoldScope(const HoldScope &) = delete;
    HoldScope &operator=(const HoldScope &) = delete;
};

}  // namespace tk
