// The output selectors against device walks the engine cannot show on its own: unnamed
// and disabled devices, cards that go and come back. The engine's device functions are
// replaced by a scripted walk; nothing plays.
#include "audio/audio_api.h"
#include "audio/deck.h"
#include "audio/output_devices.h"
#include "audio/player_state.h"
#include "main_window_fixture.h"
#include "scripted_dialogs.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "ui/shell/dispatch.h"
#include "ui/shell/ids.h"
#include "ui/decks/output_selectors.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct FakeDevice {
    std::string name;
    uint32_t flags;
};
std::vector<FakeDevice> walk;
std::set<int> open, refused;
int current = -2;

int FakeGetDeviceInfo(int device, AudioDeviceInfo *info) {
    if (device == -1)
        device = 0;
    if (device < 0 || device >= int(walk.size()))
        return 0;
    info->name = walk[std::size_t(device)].name.c_str();
    info->driver = "fake";
    info->flags = walk[std::size_t(device)].flags;
    return 1;
}
// -1 is device 0, the default output, as in the engine.
int FakeSetDevice(int device) {
    device = device < 0 ? 0 : device;
    if (!open.count(device))
        return 0;
    current = device;
    return 1;
}
int FakeInit(int device, uint32_t, uint32_t, void *, const void *) {
    device = device < 0 ? 0 : device;
    if (refused.count(device) || open.count(device))
        return 0;
    open.insert(device);
    current = device;
    return 1;
}

std::vector<FakeDevice> Cards(std::initializer_list<const char *> names) {
    std::vector<FakeDevice> w{{"Sortie par défaut", AUDIO_DEVICE_ENABLED}};
    for (const char *n : names)
        w.push_back({n, AUDIO_DEVICE_ENABLED});
    return w;
}

QString Shown(int selector) {
    const int row = tk::ListSelectedIndex(selector);
    return row < 0 ? QString() : tk::ListText(selector, row);
}

void Choose(int selector, const QString &text) {
    const int row = test::RowOf(selector, text);
    ASSERT_GE(row, 0) << text.toStdString();
    tk::ListSelect(selector, row);
    DispatchControl(selector, tk::ControlClick);
}

class OutputSelectors : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureMainWindow();
        saved = audio();
        audio().GetDeviceInfo = FakeGetDeviceInfo;
        audio().SetDevice = FakeSetDevice;
        audio().Init = FakeInit;
        open = {0};
        refused.clear();
    }
    void TearDown() override { audio() = saved; }
    void Walk(std::vector<FakeDevice> devices) {
        walk = std::move(devices);
        CheckDeviceChange();
    }
    AudioApi saved;
    test::DialogScript boxes;
};

TEST_F(OutputSelectors, RowsStandForTheDevicesTheyName) {
    walk = {{"Sortie par défaut", 1}, {"", 1}, {"Carte éteinte", 0}, {"Carte X", 1}, {"Carte Y", 1}};
    const struct {
        int stored;
        const char *shown;
    } shown[] = {{-1, "Sortie par défaut"}, {0, "Sortie par défaut"}, {3, "Carte X"}, {4, "Carte Y"}, {1, ""}, {9, ""}};
    for (const auto &c : shown) {
        player().main.device = c.stored;
        player().cue.device = c.stored;
        FillMainOutputSelector();
        FillCueOutputSelector();
        EXPECT_EQ(Shown(ids::MainOutputSelector).toStdString(), c.shown) << "stored " << c.stored;
        EXPECT_EQ(Shown(ids::CueOutputSelector).toStdString(), c.shown) << "stored " << c.stored;
    }
    EXPECT_EQ(tk::ListCount(ids::MainOutputSelector), 3);
    const struct {
        int selector;
        const char *row;
        int device;
    } chosen[] = {{ids::MainOutputSelector, "Carte Y", 4},
                  {ids::MainOutputSelector, "Carte X", 3},
                  {ids::CueOutputSelector, "Sortie par défaut", 0},
                  {ids::CueOutputSelector, "Carte Y", 4}};
    for (const auto &c : chosen) {
        Choose(c.selector, QString::fromUtf8(c.row));
        EXPECT_EQ(c.selector == ids::MainOutputSelector ? player().main.device : player().cue.device, c.device) << c.row;
        EXPECT_TRUE(open.count(c.device)) << c.row << " opened";
    }
}

TEST_F(OutputSelectors, ACardThatCannotBeOpenedLeavesTheDeckWhereItWas) {
    walk = Cards({"Carte A", "Carte B"});
    player().main.device = 1;
    FillMainOutputSelector();
    refused = {2};
    boxes.message(QStringLiteral("Erreur"), QStringLiteral("Impossible d'initialiser BASS sur la nouvelle carte"));
    Choose(ids::MainOutputSelector, QStringLiteral("Carte B"));
    EXPECT_EQ(player().main.device, 1);
    EXPECT_EQ(Shown(ids::MainOutputSelector), QStringLiteral("Carte A"));
}

// Walk after walk, each deck follows its card by name: the main player falls back to the
// default output while its card is away, the cue player to no card at all.
TEST_F(OutputSelectors, DecksFollowTheirCardsByNameAsCardsComeAndGo) {
    walk = Cards({"A", "B", "C"});
    player().main.device = 3;
    player().cue.device = 2;
    BuildDeviceSignature();
    FillMainOutputSelector();
    FillCueOutputSelector();
    const struct {
        std::vector<FakeDevice> walk;
        int main;
        const char *mainShown;
        int cue;
        const char *cueShown;
    } steps[] = {
        {Cards({"B", "C"}), 2, "C", 1, "B"},
        {Cards({"B"}), -1, "Sortie par défaut", 1, "B"},
        {Cards({}), -1, "Sortie par défaut", 1, ""},
        {Cards({"E", "F", "G"}), -1, "Sortie par défaut", 1, ""},
        {Cards({"C", "B"}), 1, "C", 2, "B"},
        {Cards({"D", "C", "B"}), 2, "C", 3, "B"},
    };
    for (const auto &s : steps) {
        std::string names;
        for (const FakeDevice &d : s.walk)
            names += d.name + " ";
        SCOPED_TRACE("walk " + names);
        Walk(s.walk);
        EXPECT_EQ(player().main.device, s.main);
        EXPECT_EQ(Shown(ids::MainOutputSelector).toStdString(), s.mainShown);
        EXPECT_EQ(player().cue.device, s.cue);
        EXPECT_EQ(Shown(ids::CueOutputSelector).toStdString(), s.cueShown);
        const bool cueAway = std::string(s.cueShown).empty();
        EXPECT_EQ(CueCardPresent(), !cueAway);
        // Where the next start goes: the cue never to another card.
        EXPECT_EQ(SelectDeckDevice(DeckId::Cue), !cueAway);
        if (!cueAway) {
            EXPECT_EQ(current, s.cue);
        }
        ASSERT_TRUE(SelectDeckDevice(DeckId::Main));
        EXPECT_EQ(current, s.main < 0 ? 0 : s.main);
    }
}

QStringList heard;
void Hear(const QString &text) { heard << text; }

// Runs the control events queued so far as the loop would; gives how many there were.
int DispatchQueued() {
    int events = 0;
    for (tk::Event e = test::NextEvent(); e.code != tk::EventNone; e = test::NextEvent()) {
        EXPECT_EQ(e.code, tk::EventControl);
        DispatchControl(e.id, e.type);
        ++events;
    }
    return events;
}

// A card chosen from the keyboard is said once: by the player when the closed selector changed
// (the screen reader says nothing of it), not at all when it was chosen in the open list (the
// screen reader reads the row there, then the selector with its new card as the focus comes
// back to it).
TEST_F(OutputSelectors, ACardChosenIsSaidOnce) {
    walk = Cards({"Carte_A", "Carte_B"});
    open = {0, 1, 2};
    QWidget *window = tk::detail::FindWindow(ids::MainWindow);
    auto *combo = qobject_cast<QComboBox *>(test::Widget(ids::MainOutputSelector));
    ASSERT_TRUE(combo);
    const struct {
        const char *way;
        void (*choose)(QComboBox *);
        QStringList said;
    } ways[] = {
        {"Page Down on the closed selector", [](QComboBox *c) { QTest::keyClick(c, Qt::Key_PageDown); },
         {"Carte_B"}},
        {"Down on the closed selector", [](QComboBox *c) { QTest::keyClick(c, Qt::Key_Down); }, {"Carte_B"}},
        {"Down and Enter in the open list",
         [](QComboBox *c) {
             QTest::keyClick(c, Qt::Key_Down, Qt::AltModifier);
             ASSERT_TRUE(c->view()->isVisible());
             QTest::keyClick(c->view(), Qt::Key_Down);
             QTest::keyClick(c->view(), Qt::Key_Return);
             EXPECT_FALSE(c->view()->isVisible());
         },
         {}},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        player().main.device = 1;
        FillMainOutputSelector();
        ASSERT_EQ(Shown(ids::MainOutputSelector), QStringLiteral("Carte_A"));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        test::Focus(ids::MainOutputSelector);
        test::Drain();
        heard.clear();
        tk::SetAnnouncementWitness(Hear);
        w.choose(combo);
        EXPECT_EQ(DispatchQueued(), 1) << "one choice";
        tk::SetAnnouncementWitness(nullptr);
        EXPECT_EQ(player().main.device, 2);
        EXPECT_EQ(heard, w.said);
    }
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// While a selector has the focus, the keys that walk it choose in it: none reaches the
// window's shortcuts, which elsewhere move the library list (Up, Down, Home, End) or set
// the main volume (Alt+Up, Alt+Down). Alt+Down opens a drop-down selector's list.
TEST_F(OutputSelectors, WalkingKeysChooseInTheFocusedSelector) {
    walk = Cards({"Carte_A", "Carte_B", "Carte_C"});
    FillMainOutputSelector();
    FillCueOutputSelector();
    tk::ListClear(ids::PlaylistSelector);
    for (const char *row : {ids::kAllMusic, "Rock", "Jazz", "Blues"})
        tk::ListAddRow(ids::PlaylistSelector, {QString::fromUtf8(row)});
    tk::ListSetRows(ids::LibraryList, {"Aline", "a", "", "", "Berger", "b", "", "", "Bezier", "c", "", ""});
    constexpr int kUnchanged = 1;
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int dropDownRow;  // from row 1 of 4, in a drop-down selector
        int listRow;      // in the playlist selector, a list whose page holds all 4 rows
    } presses[] = {
        {Qt::Key_Down, Qt::NoModifier, 2, 2},     {Qt::Key_Up, Qt::NoModifier, 0, 0},
        {Qt::Key_End, Qt::NoModifier, 3, 3},      {Qt::Key_Home, Qt::NoModifier, 0, 0},
        {Qt::Key_PageDown, Qt::NoModifier, 2, 3}, {Qt::Key_PageUp, Qt::NoModifier, 0, 0},
        // A drop-down list opens; Qt's plain list walks as with the bare arrows.
        {Qt::Key_Down, Qt::AltModifier, kUnchanged, 2},
        {Qt::Key_Up, Qt::AltModifier, kUnchanged, 0},
    };
    for (int selector : {ids::MainOutputSelector, ids::CueOutputSelector, ids::PlaylistSelector}) {
        const bool dropDown = selector != ids::PlaylistSelector;
        for (const auto &p : presses) {
            SCOPED_TRACE(testing::Message() << "selector " << selector << ", key " << p.key << " with "
                                            << p.modifiers.toInt());
            tk::ListSelect(ids::LibraryList, 1);
            test::Focus(selector);
            tk::ListSelect(selector, 1);
            test::Drain();
            QTest::keyClick(test::Widget(selector), p.key, p.modifiers);
            const int wanted = dropDown ? p.dropDownRow : p.listRow;
            EXPECT_EQ(tk::ListSelectedIndex(selector), wanted);
            auto *combo = qobject_cast<QComboBox *>(test::Widget(selector));
            const bool opened = combo && combo->view()->isVisible();
            EXPECT_EQ(opened, dropDown && p.key == Qt::Key_Down && p.modifiers == Qt::AltModifier);
            if (opened) {
                combo->hidePopup();
                // The offscreen platform leaves the popup's window active.
                QWidget *window = tk::detail::FindWindow(ids::MainWindow);
                window->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            }
            // The choice is the selector's own event, and the only one.
            tk::Event e = test::NextEvent();
            if (wanted != kUnchanged) {
                EXPECT_EQ(e.code, tk::EventControl);
                EXPECT_EQ(e.id, selector);
                e = test::NextEvent();
            }
            EXPECT_EQ(e.code, tk::EventNone) << "a command or another event: " << e.code << " " << e.id;
            EXPECT_EQ(tk::ListSelectedRows(ids::LibraryList), std::vector<int>{1}) << "the library list moved";
        }
    }
    // Elsewhere the same keys are the window's again.
    test::Focus(ids::LibraryList);
    test::Drain();
    QTest::keyClick(test::Widget(ids::LibraryList), Qt::Key_Down, Qt::AltModifier);
    tk::Event volume = test::NextEvent();
    EXPECT_EQ(volume.code, tk::EventCommand);
    EXPECT_EQ(volume.id, 48);
}

}  // namespace
