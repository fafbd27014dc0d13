#include "ui/shell/main_window.h"

#include "app/window_shape.h"
#include "audio/output_devices.h"
#include "toolkit/controls.h"
#include "toolkit/layouts.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"
#include "ui/decks/output_selectors.h"

using namespace ids;

namespace {

const std::vector<tk::Column> kTrackColumns = {
    {QStringLiteral("Artiste"), 30}, {QStringLiteral("Titre"), 43}, {QStringLiteral("Album"), 30},
    {QStringLiteral("Durée"), 12}};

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

// The window's shape as last kept or given by the program: any other is the user's. UI thread only.
tk::WindowShape shapeKnown;

}  // namespace

void OpenMainWindow() {
    tk::OpenWindow(MainWindow, QStringLiteral("Ondelys"), 1000, 700, tk::WindowCentered | tk::WindowCloseBox);
}

void CreateMainWindowControls() {
    tk::SetWindowTitle(MainWindow, QStringLiteral("Ondelys Version %1").arg(kVersionText));
    BuildDeviceSignature();
    tk::StartTimer(MainWindow, DeviceCheckTimer, 3000);
    LeaveKeysToTheirControls();

    tk::CreateButton(MainWindow, ClearAutomixButton, QStringLiteral("Vider la liste Auto-Mix"), {});
    tk::CreateTextField(MainWindow, NowPlayingField, QStringLiteral("Aucun fichier"), {}, true);
    tk::SetAccessibleName(NowPlayingField, QStringLiteral("Lecture en cours"));
    tk::CreateLabel(MainWindow, QStringLiteral("Bibliothèque :"), {}, PlaylistSelector);
    tk::CreatePlainList(MainWindow, PlaylistSelector, {});
    tk::CreateLabel(MainWindow, QStringLiteral("Recherche :"), {}, SearchField);
    tk::CreateTextField(MainWindow, SearchField, QString(), {}, false);
    tk::CreateLabel(MainWindow, QStringLiteral("Bibliothèque musicale :"), {}, LibraryList);
    tk::CreateListView(MainWindow, LibraryList, {}, kTrackColumns, true);
    tk::CreateLabel(MainWindow, QStringLiteral("Playlist Automix :"), {}, AutomixList);
    tk::CreateListView(MainWindow, AutomixList, {}, kTrackColumns, true);
    tk::CreateTextLabel(MainWindow, TimeDisplay, QStringLiteral("00:00"), {}, true);
    tk::CreateCheckBox(MainWindow, EffectsSwitch, QStringLiteral("Activer effets"), {});
    tk::CreateCheckBox(MainWindow, RotationSwitch, QStringLiteral("Rotation"), {});
    tk::CreateTrackBar(MainWindow, RotationSlider, {}, 0, 100);
    tk::SetAccessibleName(RotationSlider, QStringLiteral("Rotation"));
    tk::CreateCheckBox(MainWindow, EchoSwitch, QStringLiteral("Echo"), {});
    tk::CreateTrackBar(MainWindow, EchoSlider, {}, 0, 100);
    tk::SetAccessibleName(EchoSlider, QStringLiteral("Echo"));
    tk::CreateCheckBox(MainWindow, FlangerSwitch, QStringLiteral("Flanger"), {});
    tk::CreateTrackBar(MainWindow, FlangerSlider, {}, 0, 100);
    tk::SetAccessibleName(FlangerSlider, QStringLiteral("Flanger"));

    for (int control : {RotationSwitch, EchoSwitch, FlangerSwitch, RotationSlider, EchoSlider, FlangerSlider})
        tk::ShowControl(control, false);
}

// The window as its users know it: the player's line and buttons on top, the sound cards with
// the effect controls (when shown) on their right, in two rows so that 200 % still fits a
// 768-pixel screen, then the playlists beside the library and the automix lists, which take
// the room that is left.
void LayOutMainWindow() {
    using tk::LabelOf;
    tk::LayOut(MainWindow,
               tk::Stack({
                   tk::Row({tk::Place(NowPlayingField).grow(1), ClearAutomixButton, TimeDisplay}),
                   tk::Row({tk::Grid(2, {LabelOf(MainOutputSelector), MainOutputSelector, LabelOf(CueOutputSelector),
                                         CueOutputSelector}),
                            tk::Grid(4, {RotationSwitch, RotationSlider, EchoSwitch, EchoSlider, FlangerSwitch,
                                         FlangerSlider})}),
                   tk::Row({EffectsSwitch, LabelOf(SearchField), tk::Place(SearchField).grow(1)}),
                   tk::Row({tk::Stack({LabelOf(PlaylistSelector), PlaylistSelector}).grow(1),
                            tk::Stack({LabelOf(LibraryList), LibraryList, LabelOf(AutomixList), AutomixList}).grow(4)}),
               }));
    const KeptWindowShape &kept = keptWindowShape();
    if (kept.width > 0 && kept.height > 0)
        tk::SetWindowShape(MainWindow, {kept.width, kept.height, kept.maximised});
    shapeKnown = tk::ShapeOfWindow(MainWindow);
}

void NoteMainWindowShape() {
    const tk::WindowShape now = tk::ShapeOfWindow(MainWindow);
    if (now.width <= 0 || now == shapeKnown)
        return;
    shapeKnown = now;
    keptWindowShape() = {now.width, now.height, now.maximised};
}

void CreateOutputSelectors() {
    tk::CreateLabel(MainWindow, QStringLiteral("Carte son principal :"), {}, MainOutputSelector);
    tk::CreateComboBox(MainWindow, MainOutputSelector, {});
    FillMainOutputSelector();
    tk::CreateLabel(MainWindow, QStringLiteral("Préécoute   :"), {}, CueOutputSelector);
    tk::CreateComboBox(MainWindow, CueOutputSelector, {});
    FillCueOutputSelector();
}
