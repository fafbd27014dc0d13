/*
 * Lists the sound outputs for each deck and moves a deck to the one picked. Each selector keeps
 * the device numbers behind its rows, as the control itself holds only names. When the devices
 * change, the decks follow first, then the news is spoken and both lists are filled again.
 */
#include "ui/decks/output_selectors.h"

#include "audio/output_devices.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "ui/shell/ids.h"

#include <vector>

namespace {

struct Selector {
    int control;
    DeckId deck;
    std::vector<int> rowDevice;  // the device number behind each row
};

// UI thread only.
Selector selectors[] = {{ids::MainOutputSelector, DeckId::Main, {}}, {ids::CueOutputSelector, DeckId::Cue, {}}};
base::Shown shownWalks;

// Relies on the order of `selectors`: main first, cue second.
Selector &SelectorOf(DeckId id) { return selectors[id == DeckId::Main ? 0 : 1]; }

void ShowDeckDevice(const Selector &s) {
    const int wanted = ShownOutput(s.deck);
    int row = -1;
    // Stops at the first match. A negative `wanted`, or a device not listed, leaves row at -1 and
    // so no row selected.
    for (int r = 0; wanted >= 0 && r < int(s.rowDevice.size()) && row < 0; ++r)
        if (s.rowDevice[std::size_t(r)] == wanted)
            row = r;
    tk::ListSelect(s.control, row);
}

void Fill(Selector &s) {
    const std::vector<ListedOutput> outputs = ListOutputs(s.deck);
    tk::ListClear(s.control);
    // Cleared and filled in step with the control, so that rowDevice[r] is the device of row r.
    s.rowDevice.clear();
    for (const ListedOutput &o : outputs) {
        tk::ListAddRow(s.control, {o.name});
        s.rowDevice.push_back(o.device);
    }
    ShowDeckDevice(s);
}

void SwitchOutput(DeckId id) {
    Selector &s = SelectorOf(id);
    const int row = tk::ListSelectedIndex(s.control);
    if (row < 0 || row >= int(s.rowDevice.size()))
        return;
    const QString name = tk::ListText(s.control, row);
    // On a refusal the control already shows the new pick, so the row of the deck's own device is
    // selected again.
    if (SwitchDeckOutput(id, s.rowDevice[std::size_t(row)], name) == OutputSwitch::Refused) {
        tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Impossible d'initialiser BASS sur la nouvelle carte"));
        ShowDeckDevice(s);
    }
}

}  // namespace

void FillMainOutputSelector() { Fill(SelectorOf(DeckId::Main)); }
void FillCueOutputSelector() { Fill(SelectorOf(DeckId::Cue)); }

void SwitchMainOutput() { SwitchOutput(DeckId::Main); }
void SwitchCueOutput() { SwitchOutput(DeckId::Cue); }

void CheckDeviceChange() {
    FollowDeviceChange();
    ShowDeviceChanges();
}

void ShowDeviceChanges() {
    // Said whatever the speech options: without them the presenter would not know why
    // the sound stopped.
    for (const QString &news : TakeOutputNews())
        tk::Announce(news);
    // The news above is spoken even when no walk has changed; only the refill depends on it.
    if (!shownWalks.changed(DeviceWalkChanges()))
        return;
    for (Selector &s : selectors)
        Fill(s);
}
