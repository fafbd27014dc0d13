#include "ui/decks/automix_view.h"

#include "audio/automix.h"
#include "toolkit/controls.h"
#include "ui/shell/ids.h"

#include <vector>

namespace {

base::Shown shown;  // UI thread only

}  // namespace

void RefreshAutomixView() {
    const AutomixList &queue = AutomixEntries();
    std::vector<QString> cells;
    cells.reserve(std::size_t(queue.size()) * 4);
    for (int i = 0; i < queue.size(); ++i) {
        const TrackEntry &e = queue.at(i);
        cells.insert(cells.end(), {e.artist, e.title, e.album, e.duration});
    }
    tk::ListSetRows(ids::AutomixList, std::move(cells));
    shown.catchUp(AutomixChanges());
}

void ShowAutomixChanges() {
    if (shown.changed(AutomixChanges()))
        RefreshAutomixView();
}
