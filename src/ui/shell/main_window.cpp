#include "ui/shell/main_window.h"

#include "audio/output_devices.h"
#include "toolkit/controls.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"
#include "ui/decks/output_selectors.h"

using namespace ids;
using tk::Rect;

// Positions are the window's own, except where two controls would cover each other or
// leave the window: those moved the least that shows every control whole (the effect
// controls, shown together, go to the free area on the right of the selectors).
namespace {

const std::vector<tk::Column> kTrackColumns = {
    {QStringLiteral("Artiste"), 180}, {QStringLiteral("Titre"), 260}, {QStringLiteral("Album"), 180},
    {QStringLiteral("Durée"), 70}};

// A selector chooses with the keys that walk it, which elsewhere in the window walk the library
// list or set the volume. Alt+Down opens a drop-down list, as in every combo box (the playlist
// list walks with it, as Qt's lists do); Alt+Up, its pair, is left to the selector too, so the
// volume never changes from there.
void LeaveChoosingKeysToSelector(int selector) {
    tk::LeaveKeysToControl(selector, {QKeyCombination(Qt::Key_Up), QKeyCombination(Qt::Key_Down),
                                      QKeyCombination(Qt::Key_Home), QKeyCombination(Qt::Key_End),
                                      QKeyCombination(Qt::Key_PageUp), QKeyCombination(Qt::Key_PageDown),
                                      QKeyCombination(Qt::AltModifier, Qt::Key_Up),
                                      QKeyCombination(Qt::AltModifier, Qt::Key_Down)});
}

// The keys a control keeps for itself though the window has shortcuts for them.
void LeaveKeysToTheirControls() {
    // In the lists the list answers them itself, as any list: at once, with Shift extending the
    // selection from the row the user is on, and the column kept.
    for (int list : {LibraryList, AutomixList})
        tk::LeaveKeysToControl(list, {QKeyCombination(Qt::Key_Up), QKeyCombination(Qt::Key_Down),
                                      QKeyCombination(Qt::Key_Home), QKeyCombination(Qt::Key_End)});
    // In the search field Home and End move the cursor and Ctrl+Shift+Left and Right select by
    // word; Up and Down still walk the library.
    tk::LeaveKeysToControl(SearchField, {QKeyCombination(Qt::Key_Home), QKeyCombination(Qt::Key_End),
                                         QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Left),
                                         QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Right)});
    for (int selector : {PlaylistSelector, MainOutputSelector, CueOutputSelector})
        LeaveChoosingKeysToSelector(selector);
}

}  // namespace

void OpenMainWindow() {
    tk::OpenWindow(MainWindow, QStringLiteral("Ondelys"), 1000, 700, tk::WindowCentered | tk::WindowCloseBox);
}

void CreateMainWindowControls() {
    tk::SetWindowTitle(MainWindow, QStringLiteral("Ondelys Version %1").arg(kVersionText));
    BuildDeviceSignature();
    tk::StartTimer(MainWindow, DeviceCheckTimer, 3000);
    LeaveKeysToTheirControls();

    tk::CreateButton(MainWindow, ClearAutomixButton, QStringLiteral("Vider la liste Auto-Mix"), Rect{270, 75, 180, 30});
    tk::CreateTextField(MainWindow, NowPlayingField, QStringLiteral("Aucun fichier"), Rect{10, 50, 760, 25}, true);
    tk::SetAccessibleName(NowPlayingField, QStringLiteral("Lecture en cours"));
    tk::CreateLabel(MainWindow, QStringLiteral("Bibliothèque :"), Rect{10, 210, 200, 20}, PlaylistSelector);
    tk::CreatePlainList(MainWindow, PlaylistSelector, Rect{10, 230, 220, 420});
    tk::CreateLabel(MainWindow, QStringLiteral("Recherche :"), Rect{240, 185, 80, 20}, SearchField);
    tk::CreateTextField(MainWindow, SearchField, QString(), Rect{320, 185, 250, 25}, false);
    tk::CreateLabel(MainWindow, QStringLiteral("Bibliothèque musicale :"), Rect{240, 210, 200, 20}, LibraryList);
    tk::CreateListView(MainWindow, LibraryList, Rect{240, 230, 740, 180}, kTrackColumns, true);
    tk::CreateLabel(MainWindow, QStringLiteral("Playlist Automix :"), Rect{240, 420, 200, 20}, AutomixList);
    tk::CreateListView(MainWindow, AutomixList, Rect{240, 440, 740, 210}, kTrackColumns, true);
    tk::CreateTextLabel(MainWindow, TimeDisplay, QStringLiteral("00:00"), Rect{640, 75, 140, 25}, true);
    tk::CreateCheckBox(MainWindow, EffectsSwitch, QStringLiteral("Activer effets"), Rect{10, 185, 200, 25});
    tk::CreateCheckBox(MainWindow, RotationSwitch, QStringLiteral("Rotation"), Rect{580, 110, 150, 25});
    tk::CreateTrackBar(MainWindow, RotationSlider, Rect{740, 110, 200, 25}, 0, 100);
    tk::SetAccessibleName(RotationSlider, QStringLiteral("Rotation"));
    tk::CreateCheckBox(MainWindow, EchoSwitch, QStringLiteral("Echo"), Rect{580, 140, 150, 25});
    tk::CreateTrackBar(MainWindow, EchoSlider, Rect{740, 140, 200, 25}, 0, 100);
    tk::SetAccessibleName(EchoSlider, QStringLiteral("Echo"));
    tk::CreateCheckBox(MainWindow, FlangerSwitch, QStringLiteral("Flanger"), Rect{580, 170, 150, 25});
    tk::CreateTrackBar(MainWindow, FlangerSlider, Rect{740, 170, 200, 25}, 0, 100);
    tk::SetAccessibleName(FlangerSlider, QStringLiteral("Flanger"));

    for (int control : {RotationSwitch, EchoSwitch, FlangerSwitch, RotationSlider, EchoSlider, FlangerSlider})
        tk::ShowControl(control, false);
}

void CreateOutputSelectors() {
    tk::CreateLabel(MainWindow, QStringLiteral("Carte son principal :"), Rect{10, 130, 150, 25}, MainOutputSelector);
    tk::CreateComboBox(MainWindow, MainOutputSelector, Rect{160, 130, 300, 25});
    FillMainOutputSelector();
    tk::CreateLabel(MainWindow, QStringLiteral("Préécoute   :"), Rect{110, 160, 100, 20}, CueOutputSelector);
    tk::CreateComboBox(MainWindow, CueOutputSelector, Rect{210, 160, 300, 25});
    FillCueOutputSelector();
}
