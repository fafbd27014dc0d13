// The menus from the keyboard: which menu is open and which entry is highlighted after each
// key, that the list has the focus again once they close, and that no key given in the menus
// reaches the window's shortcuts.
#include "main_window_fixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QStyle>

namespace {

using namespace ids;

QMenuBar *Bar() { return tk::detail::FindWindow(MainWindow)->menuBar(); }

// What the keyboard user is on: "" with the menus closed, else the open menu's title, then the
// highlighted entry of each open menu down to the deepest ("Fichier > Playlists... > ...").
std::string Where() {
    QAction *title = Bar()->activeAction();
    QWidget *popup = QApplication::activePopupWidget();
    // A title highlighted with no menu open gets a prefix of its own, so it cannot pass for an
    // open menu whose title is expected alone.
    if (!popup)
        return title ? "highlighted " + title->text().toStdString() : "";
    std::string where = title ? title->text().toStdString() : "?";
    // Follows the highlighted entry from menu to sub-menu. An ordinary entry has no menu and a
    // closed sub-menu is not visible; either ends the walk, so "Fichier > Playlists..." means that
    // the sub-menu is shut.
    for (QMenu *menu = title ? title->menu() : nullptr; menu && menu->isVisible();) {
        QAction *entry = menu->activeAction();
        // A menu just opened has no entry highlighted yet, and the result is then the title alone.
        if (!entry)
            break;
        where += " > " + entry->text().section('\t', 0, 0).toStdString();
        menu = entry->menu();
    }
    return where;
}

void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // QTest hands a key to the widget it is given, so the open menu has to be picked here as a
    // real keyboard would reach it; with no menu open, the key goes to the focused control.
    QWidget *target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    QTest::keyClick(target, key, mods);
    QApplication::processEvents();
}

// Alt pressed and released with nothing in between.
void AltAlone() {
    QWidget *target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
    // The popup is looked up again because the press may have opened or closed a menu, and the
    // release belongs to whatever is open by then.
    QTest::keyRelease(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : target, Qt::Key_Alt);
    QApplication::processEvents();
}

class MenuKeys : public testing::Test {
protected:
    void SetUp() override {
        test::EnsureMainWindow();
        // Four texts make a row, so these twelve give three rows. With row 0 selected, a key that
        // leaked from the menus to the list could move the selection.
        tk::ListSetRows(LibraryList, {"Aline", "a", "", "", "Berger", "b", "", "", "Bezier", "c", "", ""});
        test::Focus(LibraryList);
        tk::ListSelect(LibraryList, 0);
        // Drained last, so that events from filling the list and selecting in it are not blamed on
        // a key.
        test::Drain();
    }
    void TearDown() override {
        // Closing a sub-menu can leave its parent open, so this repeats until no popup is left for
        // the next test.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        QApplication::processEvents();
    }
};

TEST_F(MenuKeys, QtsOwnAltNavigationIsOff) {
    EXPECT_EQ(Bar()->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, Bar()), 0);
}

TEST_F(MenuKeys, WalkThroughTheMenusAndBack) {
    struct Step {
        const char *key;
        std::function<void()> press;
        const char *where;
    };
    // One continuous walk: each step starts where the last one ended, so a failure early on
    // usually brings down those after it.
    const Step steps[] = {
        {"Alt", AltAlone, "Fichier"},
        {"Right", [] { Press(Qt::Key_Right); }, "édition"},
        {"Right", [] { Press(Qt::Key_Right); }, "Affichage"},
        {"Left", [] { Press(Qt::Key_Left); }, "édition"},
        {"Left", [] { Press(Qt::Key_Left); }, "Fichier"},
        {"Left round the bar", [] { Press(Qt::Key_Left); }, "A Propos"},
        {"Right round the bar", [] { Press(Qt::Key_Right); }, "Fichier"},
        {"Down", [] { Press(Qt::Key_Down); }, "Fichier > Nouvelle Bibliothèque..."},
        {"Up round the menu", [] { Press(Qt::Key_Up); }, "Fichier > &Quitter"},
        {"Up", [] { Press(Qt::Key_Up); }, "Fichier > &Dossiers suivis..."},
        {"Up", [] { Press(Qt::Key_Up); }, "Fichier > &Sauver la Bibliothèque..."},
        {"Up", [] { Press(Qt::Key_Up); }, "Fichier > Playlists..."},
        {"Right opens the submenu", [] { Press(Qt::Key_Right); }, "Fichier > Playlists... > &Nouvelle Playlist..."},
        {"Down", [] { Press(Qt::Key_Down); }, "Fichier > Playlists... > &Importer une Playlist .M3U..."},
        {"Left closes it", [] { Press(Qt::Key_Left); }, "Fichier > Playlists..."},
        {"Right", [] { Press(Qt::Key_Right); }, "Fichier > Playlists... > &Nouvelle Playlist..."},
        {"Escape closes it", [] { Press(Qt::Key_Escape); }, "Fichier > Playlists..."},
        {"Right from the submenu's entry", [] {
             // The first Right opens the sub-menu on its first entry. That entry has no sub-menu
             // of its own, so the second Right moves on to the next title in the bar.
             Press(Qt::Key_Right);
             Press(Qt::Key_Right);
         }, "édition"},
        {"Escape leaves the menus", [] { Press(Qt::Key_Escape); }, ""},
        {"Right in the list", [] { Press(Qt::Key_Right); }, ""},
        {"F10", [] { Press(Qt::Key_F10); }, "Fichier"},
        {"F10 again leaves", [] { Press(Qt::Key_F10); }, ""},
        {"Alt", AltAlone, "Fichier"},
        {"Down", [] { Press(Qt::Key_Down); }, "Fichier > Nouvelle Bibliothèque..."},
        {"Alt leaves the menus", AltAlone, ""},
    };
    for (const Step &s : steps) {
        s.press();
        EXPECT_EQ(Where(), s.where) << "after " << s.key;
        if (!*s.where) {
            EXPECT_EQ(tk::FocusedControl(), LibraryList) << "after " << s.key;
        }
        // Reading one event after each step also proves the queue empty before the next, so a leak
        // is reported against the key that caused it.
        EXPECT_EQ(test::NextEvent().code, tk::EventNone) << s.key << " raised a command or a character";
    }
    EXPECT_EQ(tk::ListSelectedRows(LibraryList), std::vector<int>{0});
}

TEST_F(MenuKeys, AltWithAnotherKeyIsAShortcutAndOpensNoMenu) {
    QWidget *list = QApplication::focusWidget();
    QTest::keyPress(list, Qt::Key_Alt, Qt::AltModifier);
    // Down arrives while Alt is still held, so the release that follows must not count as Alt
    // pressed alone. Only the shortcut's command may come out.
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    QTest::keyRelease(list, Qt::Key_Alt);
    QApplication::processEvents();
    EXPECT_EQ(Where(), "");
    tk::Event e = test::NextEvent();
    EXPECT_EQ(e.code, tk::EventCommand);
    EXPECT_EQ(e.id, 48);
}

TEST_F(MenuKeys, AnEntryChosenWithReturnRaisesItsCommandOnce) {
    AltAlone();
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    // Asserted before Return is pressed, since from any other entry the key would run a different
    // command.
    ASSERT_EQ(Where(), "Affichage > &Trier par Titre....");
    Press(Qt::Key_Return);
    EXPECT_EQ(Where(), "");
    tk::Event e = test::NextEvent();
    EXPECT_EQ(e.code, tk::EventCommand);
    EXPECT_EQ(e.id, 71);
    // The first read took the entry's command; a second event would mean that one key press had
    // acted twice.
    EXPECT_EQ(test::NextEvent().code, tk::EventNone) << "Return reached the window's shortcut too";
}

}  // namespace
