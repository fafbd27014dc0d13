#include "ui/decks/automix_view.h"

#include "audio/automix.h"
#include "toolkit/controls.h"
#include "ui/shell/ids.h"

#include <vector>

namespace {

// UI thread only.
base::Shown shown;
int shownOnAir = -1;

void Fill() {
    const AutomixList &queue = AutomixEntries();
    shownOnAir = AutomixOnAirRow();
    std::vector<QString> cells;
    cells.reserve(std::size_t(queue.size()) * 4);
    for (int i = 0; i < queue.size(); ++i) {
        const TrackEntry &e = queue.at(i);
        // In the first cell, so that a screen reader says it before the rest of the row.
        QString first = e.artist;
        if (i == shownOnAir)
            first = e.artist.isEmpty() ? QStringLiteral("en cours") : QStringLiteral("en cours, ") + e.artist;
        cells.insert(cells.end(), {first, e.title, e.album, e.duration});
    }
    tk::ListSetRows(ids::AutomixList, std::move(cells));
    shown.catchUp(AutomixChanges());
}

}  // namespace

void RefreshAutomixView() { Fill(); }

void ShowAutomixChanges() {
    if (shown.changed(AutomixChanges())) {
        Fill();
    } else if (AutomixOnAirRow() != shownOnAir) {
        // Only the mark moved: the user keeps the row they were on.
        const int selected = tk::ListSelectedIndex(ids::AutomixList);
        Fill();
        if (selected >= 0)
            tk::ListSelect(ids::AutomixList, selected);
    }
}
