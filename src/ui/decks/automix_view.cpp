#include "ui/decks/automix_view.h"

#include "audio/automix.h"
#include "library/duration_text.h"
#include "toolkit/controls.h"
#include "ui/shell/ids.h"

#include <vector>

namespace {

// UI thread only.
base::Shown shown;
int shownOnAir = -1;

void MarkOnAir() {
    shownOnAir = AutomixOnAirRow();
    // In the first cell, so that a screen reader says it before the rest of the row.
    tk::ListSetLead(ids::AutomixList, shownOnAir, QStringLiteral("en cours"));
}

void Fill() {
    const AutomixList &queue = AutomixEntries();
    std::vector<QString> cells;
    cells.reserve(std::size_t(queue.size()) * 4);
    for (int i = 0; i < queue.size(); ++i) {
        const TrackEntry &e = queue.at(i);
        cells.insert(cells.end(), {e.artist, e.title, e.album, DurationCell(e.seconds)});
    }
    tk::ListSetRows(ids::AutomixList, std::move(cells));
    MarkOnAir();
    shown.catchUp(AutomixChanges());
}

}  // namespace

void RefreshAutomixView() { Fill(); }

void ShowAutomixChanges() {
    if (shown.changed(AutomixChanges()))
        Fill();
    else if (AutomixOnAirRow() != shownOnAir)
        MarkOnAir();  // only the mark moved: the rows and the selection stay
}
