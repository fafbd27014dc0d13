/*
 * Checks the main window, and the About and keyboard help windows opened from it, through the real
 * widgets, the accessibility interface and the settings file. The fixture makes the main window
 * ready but does not take it down, so a test that resizes it or shows hidden controls puts them
 * back itself. Input goes in as clicks, keys, triggered entries or commands; the program's turns
 * are then run and the outcome is read back from the controls. Several tests find menus by
 * position, so they depend on the order that the flattened menu lists pin down.
 */
#include "main_window_fixture.h"

#include "ui/shell/command.h"
#include "ui/shell/commands.h"
#include "app/settings.h"
#include "app/window_shape.h"
#include "toolkit/layouts.h"

#include <QAccessible>
#include <QFile>
#include <QFocusFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QHeaderView>
#include <QTableView>

namespace {

using namespace ids;

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override { test::EnsureMainWindow(); }
};

// These are the texts and sizes of a window nobody has used yet, so a test that leaves another
// size, search text or playlist choice behind would make this one fail.
TEST_F(MainWindowTest, TitleSizeAndControlTexts) {
    EXPECT_EQ(tk::WindowTitle(MainWindow).toStdString(), "Ondelys Version 1.2");
    // About the size it was made for where the screen has room (1000 by 700 and the menus),
    // never past the screen's available area, and resizable.
    QWidget *window = tk::detail::FindWindow(MainWindow);
    const QRect area = window->screen()->availableGeometry();
    // The 16 pixels leave room for window borders on a small screen: an available width of 1366
    // asks for 1000, while one of 800 asks for 784.
    EXPECT_GE(window->width(), std::min(1000, area.width() - 16));
    EXPECT_TRUE(area.contains(window->frameGeometry()));
    // A least size below the greatest in both directions is what shows that the window can be
    // resized; a fixed window would have the two equal.
    EXPECT_LT(window->minimumSizeHint().width(), window->maximumWidth());
    EXPECT_LT(window->minimumSizeHint().height(), window->maximumHeight());
    const std::pair<int, const char *> texts[] = {
        {ClearAutomixButton, "Vider la liste Auto-Mix"}, {NowPlayingField, "Aucun fichier"},
        {SearchField, ""}, {TimeDisplay, "00:00"}, {EffectsSwitch, "Activer effets"},
        {RotationSwitch, "Rotation"}, {EchoSwitch, "Echo"}, {FlangerSwitch, "Flanger"},
    };
    for (auto [control, text] : texts)
        EXPECT_EQ(tk::ControlText(control).toStdString(), text) << control;
    // The cast is asserted before use because everything after it reads the table's model and
    // header through this pointer.
    auto *library = qobject_cast<QTableView *>(test::Widget(LibraryList));
    ASSERT_TRUE(library);
    QStringList headers;
    for (int c = 0; c < library->model()->columnCount(); ++c)
        headers << library->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"Artiste", "Titre", "Album", "Durée"}));
    // Each heading whole, and an hour-long duration whole beside the cell's margins.
    for (int c = 0; c < library->model()->columnCount(); ++c)
        EXPECT_GE(library->columnWidth(c), library->horizontalHeader()->sectionSizeHint(c)) << c;
    // Column 3 is the duration. The text measured has hours in it, wider than the usual minutes
    // and seconds, and 8 pixels are added for the margins.
    EXPECT_GE(library->columnWidth(3), library->fontMetrics().horizontalAdvance(QStringLiteral("1:00:00")) + 8);
    EXPECT_EQ(tk::ListText(PlaylistSelector, 0).toStdString(), "Toutes les musiques");
    EXPECT_EQ(tk::ListSelectedIndex(PlaylistSelector), 0);
}

TEST_F(MainWindowTest, EveryControlHasAScreenReaderName) {
    // These names are compared exactly, because a screen reader user knows a list or slider by
    // this text alone. The sweep further down only asks that a name exists, so a control that
    // matters belongs in this table too.
    const std::pair<int, const char *> names[] = {
        {LibraryList, "Bibliothèque musicale"}, {AutomixList, "Playlist Automix"},
        {PlaylistSelector, "Bibliothèque"},     {SearchField, "Recherche"},
        {MainOutputSelector, "Carte son principal"}, {CueOutputSelector, "Préécoute"},
        {NowPlayingField, "Lecture en cours"},  {RotationSlider, "Rotation"},
        {EchoSlider, "Echo"},                   {FlangerSlider, "Flanger"},
    };
    for (auto [control, name] : names) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(test::Widget(control));
        ASSERT_TRUE(a) << control;
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), name) << control;
    }
    // This sweep catches a control added to the window without a name, even if nobody lists it
    // above. Labels are passed over, as they serve to name other controls.
    for (QWidget *w : tk::detail::ClientArea(MainWindow)->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QLabel *>(w) || qobject_cast<QFocusFrame *>(w))  // the frame is no control
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->metaObject()->className();
    }
}

// Every control, the effect controls shown, lies whole inside the window and covers no other,
// at the size the window opens with and at its least.
TEST_F(MainWindowTest, NoControlCoversAnotherOrLeavesTheWindow) {
    // The effect controls are hidden by default and hidden controls are skipped below, so they are
    // shown first or their places would go unchecked.
    tk::SetChecked(EffectsSwitch, true);
    for (int c : {RotationSwitch, EchoSwitch, FlangerSwitch, RotationSlider, EchoSlider, FlangerSlider})
        tk::ShowControl(c, true);
    QWidget *window = tk::detail::FindWindow(MainWindow);
    const QSize opened = window->size();
    // The opening size is saved before the loop because the second pass shrinks the window; at the
    // least size the controls have the least room and are likeliest to collide.
    for (QSize size : {opened, window->minimumSizeHint()}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    window->resize(size);
    // The layout places the controls while events are processed, so reading their geometry before
    // this could give the places of the former size.
    QApplication::processEvents();
    QWidget *area = tk::detail::ClientArea(MainWindow);
    // Controls and labels only: the 1-pixel status area of the announcements and the focus
    // frame round the focused control are neither.
    QList<QWidget *> widgets;
    // Only direct children are taken, since their geometry is in the client area's own coordinates
    // and can be compared directly. The inner parts of a list or a selector would overlap their
    // parent by nature.
    for (QWidget *w : area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (tk::detail::ControlNumberOf(w) >= 0 || qobject_cast<QLabel *>(w))
            widgets << w;
    for (QWidget *w : widgets)
        if (!w->isHidden()) {
            EXPECT_TRUE(area->rect().contains(w->geometry())) << w->metaObject()->className();
        }
    // Starting j after i compares each pair once and no control with itself: three controls give
    // the pairs 0-1, 0-2 and 1-2.
    for (int i = 0; i < widgets.size(); ++i)
        for (int j = i + 1; j < widgets.size(); ++j)
            if (!widgets[i]->isHidden() && !widgets[j]->isHidden()) {
                EXPECT_FALSE(widgets[i]->geometry().intersects(widgets[j]->geometry()))
                    << widgets[i]->accessibleName().toStdString() << " / "
                    << widgets[j]->accessibleName().toStdString()
                    << (qobject_cast<QLabel *>(widgets[i]) ? qobject_cast<QLabel *>(widgets[i])->text().toStdString() : "")
                    << (qobject_cast<QLabel *>(widgets[j]) ? qobject_cast<QLabel *>(widgets[j])->text().toStdString() : "");
            }
    }
    // Size, switch and effect controls go back as they were, since the effects test starts by
    // expecting all six to be hidden.
    window->resize(opened);
    for (int c : {RotationSwitch, EchoSwitch, FlangerSwitch, RotationSlider, EchoSlider, FlangerSlider})
        tk::ShowControl(c, false);
    tk::SetChecked(EffectsSwitch, false);
}

// Partially sighted users find a control by its label: each label sits just left of its
// control on the same row, or just above it.
TEST_F(MainWindowTest, EachLabelSitsBesideItsControl) {
    QWidget *area = tk::detail::ClientArea(MainWindow);
    int labels = 0;
    for (QLabel *label : area->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        // The buddy is the control a label belongs to in Qt. A label without one names no control,
        // so it has no place to be checked against.
        QWidget *control = label->buddy();
        if (!control)
            continue;
        ++labels;
        const QRect l = label->geometry(), c = control->geometry();
        // Same row means that the two overlap vertically, not that their tops match, so a short
        // label centred beside a taller control passes.
        const bool sameRow = l.top() < c.bottom() && c.top() < l.bottom();
        // The gap may be 10 pixels at most: a label ending at 100 goes with a control starting at
        // 106, but not with one starting at 112.
        const bool leftOf = sameRow && l.right() <= c.left() && c.left() - l.right() <= 10;
        // Above needs the same small gap and some horizontal overlap as well, so a label over a
        // neighbouring control does not count.
        const bool above = l.bottom() <= c.top() && c.top() - l.bottom() <= 10 && l.left() < c.right() &&
                           c.left() < l.right();
        EXPECT_TRUE(leftOf || above) << label->text().toStdString();
    }
    // Without the count the test would pass with nothing checked if the labels lost their buddies.
    // A labelled control added to the window changes this number.
    EXPECT_EQ(labels, 6);
}

// The window opens at the size the user left it, and as they left it maximised or not; a size
// the program gives is not the user's and is not kept.
TEST_F(MainWindowTest, TheUsersWindowSizeAndStateAreKeptAcrossAStart) {
    QWidget *window = tk::detail::FindWindow(MainWindow);
    const QSize opened = window->size();
    // Turns are run before looking, so that a size wrongly kept from the program's own layout
    // would have had time to show up.
    test::RunTurns();
    // A kept width of 0 is how "nothing kept" reads, and the settings file then has no Fenetre
    // section at all.
    EXPECT_EQ(keptWindowShape().width, 0) << "nothing kept before the user changes it";
    QFile before(SettingsFilePath());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_FALSE(before.readAll().contains("Fenetre"));
    // Chosen just above the least size, so the window can take it exactly and the widths and
    // heights compared below are not clamped.
    const QSize chosen = window->minimumSizeHint() + QSize(30, 20);
    window->resize(chosen);  // as the user's drag does
    // The new size is picked up during the program's turn, not by the resize call itself, so a
    // turn has to run before the kept shape is read.
    RunOneTurn();
    EXPECT_EQ(keptWindowShape().width, chosen.width());
    EXPECT_EQ(keptWindowShape().height, chosen.height());
    EXPECT_FALSE(keptWindowShape().maximised);
    window->showMaximized();
    // The outcome is checked below, through what the player kept.
    (void)QTest::qWaitFor([&] { return window->isMaximized(); }, 2000);
    RunOneTurn();
    EXPECT_TRUE(keptWindowShape().maximised);
    EXPECT_EQ(keptWindowShape().width, chosen.width()) << "the size it goes back to";
    QFile file(SettingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is compared as bytes, with its CRLF line ends, and the section must be the last
    // one. The width and height written are those from before maximising, with the state on its
    // own line.
    EXPECT_TRUE(file.readAll().endsWith(QStringLiteral("[Fenetre]\r\nLargeur = %1\r\nHauteur = %2\r\nAgrandie = 1\r\n")
                                            .arg(chosen.width())
                                            .arg(chosen.height())
                                            .toUtf8()));
    // The next start: the file read, the window laid out again.
    window->showNormal();
    // The window and the kept shape are both put back first, so the size and state found after the
    // layout can only have come from the file.
    window->resize(opened);
    keptWindowShape() = {};
    ReadSettings();
    LayOutMainWindow();
    EXPECT_TRUE(window->isMaximized());
    // While the window is maximised its own width is that of the screen, so the shape is asked for
    // instead: it gives the size the window returns to.
    EXPECT_EQ(tk::ShapeOfWindow(MainWindow).width, chosen.width());
    EXPECT_EQ(tk::ShapeOfWindow(MainWindow).height, chosen.height());
    // Back as the other tests know it.
    window->showNormal();
    // The kept shape is emptied again before the settings are written, so that the file does not
    // carry this test's size into another test, or into this one's own check for the missing
    // section.
    keptWindowShape() = {};
    tk::SetWindowShape(MainWindow, {opened.width(), opened.height(), false});
    LayOutMainWindow();
    WriteSettings();
}

TEST_F(MainWindowTest, EffectsSwitchShowsAndHidesTheSixEffectControls) {
    // All six are checked before the first click, after it and after the second, so a control that
    // the switch forgets in either direction is named by its number.
    const int effects[] = {RotationSwitch, EchoSwitch, FlangerSwitch, RotationSlider, EchoSlider, FlangerSlider};
    for (int c : effects)
        EXPECT_FALSE(tk::IsControlVisible(c)) << c;
    test::Drain();
    // A real click is used rather than setting the switch from code, because the test is about
    // what the program does in answer to the user.
    QTest::mouseClick(test::Widget(EffectsSwitch), Qt::LeftButton);
    test::RunTurns();
    for (int c : effects)
        EXPECT_TRUE(tk::IsControlVisible(c)) << c;
    QTest::mouseClick(test::Widget(EffectsSwitch), Qt::LeftButton);
    test::RunTurns();
    for (int c : effects)
        EXPECT_FALSE(tk::IsControlVisible(c)) << c;
}

// A menu flattened: separators as "---", a sub-menu as "> title" followed by its entries indented.
QStringList Flatten(QMenu *menu, const QString &indent = {}) {
    // The indent is passed down and grows by two spaces for each level, so the expected lists show
    // nesting in plain strings. Texts keep their access-key marks and the tab before the shortcut.
    QStringList out;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            out << indent + "---";
        else if (a->menu())
            out << indent + "> " + a->text() << Flatten(a->menu(), indent + "  ");
        else
            out << indent + a->text();
    }
    return out;
}

TEST_F(MainWindowTest, EightMenusWithEveryEntryAndSeparator) {
    auto *bar = tk::detail::FindWindow(MainWindow)->menuBar();
    ASSERT_TRUE(bar);
    QStringList titles;
    for (QAction *a : bar->actions())
        titles << a->text();
    // The titles are compared exactly as they stand, double space and lower-case initial included.
    EXPECT_EQ(titles, QStringList({"Fichier", "édition", "Affichage", "Lecture", "Streaming Radio", "Annonces",
                                   "Gestion  audio", "A Propos"}));
    // One list for each title, in the bar's order. Entries are compared with their marks, tabs,
    // dots and closing separators, so any change to a menu's wording or order has to be made here
    // too.
    const QList<QStringList> expected = {
        {"Nouvelle Bibliothèque...\tCtrl+N", "&Charger une nouvelle Bibliothèque Musiquale...\tCtrl+O",
         "&Ouvrir un Dossier Contenant des fichiers musicaux...\tShift+Ctrl+O",
         "&Importer un fichier audio .MP3 , M4a, WAV, OGG...\tCtrl+I", "---", "> Playlists...",
         "  &Nouvelle Playlist...\tCtrl+Shift+N", "  &Importer une Playlist .M3U...\tCtrl+Shift+i",
         "  &Exporter une PlayList...\tCtrl+Shift+E", "&Sauver la Bibliothèque...\tCtrl+S", "&Dossiers suivis...", "&Quitter",
         "---"},
        {"&Coller des fichiers Multi-media depuis l'explorateur Windows...\tCtrl+V",
         "&Déplacer des fichier dans la liste Automix...\tCtrl+X",
         "&Coller le fichier déplacé à l'emplacement voulu dans la liste Automix...\tCtrl+Shift+V",
         "&Supprimer un fichier de la Bibliothèque...\tDELETE", "&Supprimer une playlist...\tCTRL+DELETE", "---"},
        {"&Trier par artiste....", "&Trier par Titre....", "&Trier par Album....", "&Trier par Durée....", "---",
         "&Zoom avant\tCtrl++", "Zoom a&rrière\tCtrl+-", "Taille &normale (100 %)\tCtrl+0", "Contraste &élevé",
         "Contraste élevé &inversé", "---"},
        {"&Lancer la lecture simple :\tEnter...", "&Lancer la lecture avec crossfader...\tMaj+Enter...",
         "&Crossfade vers le morceau suivant...\tCTRL+Enter...", "&Escape : Stop la lecture en cours ...",
         "&Pause ou reprise de la lecture en cours...\tCtrl+Espace",
         "&Reculer de 5 Secondes dans le morceau En cours...\tAlt+Flèche Gauche",
         "&Avancer de 5 Secondes dans le morceau en cours...\tAlt+Flèche Droite",
         "&Haugmenter le volume principal de 5  Pourcent...\tAlt+Flèche Haut",
         "&Diminuer le volume principal de5 Pourcent...\tAlt+Flèche Bas", "---", "> Pré-écoute...",
         "  & : lance ou arrête la Préécoute...\tCtrl+P",
         "  &Reculer de 5 Secondes dans le morceau Préécoute En cours...\tAlt+Shift+Flèche Gauche",
         "  &Avancer de 5 Secondes dans le morceau Préécoute en cours...\tAlt+Shift+Flèche Droite",
         "  &Haugmenter le volume de la Préécoute de 5  Pourcent...\tAlt+Shift+Flèche Haut",
         "  &Diminuer le volume de la Préécoute de5 Pourcent...\tAlt+Shift+Flèche Bas", "---",
         "Sauter les &silences", "&Volume égalisé", "Progression de l'&analyse", "---"},
        {"&Ouvrir la fenêtre de la Radio.", "---"},
        {"&Temps restant du morceau en cours\tF3", "Temps restant de la &Préécoute\tF4",
         "&Morceau en cours et suivant\tF5", "&Heure\tF6", "Durée restante de la &file Automix\tF7", "---",
         "> Avertissement de fin de morceau...", "  &Désactivé", "  &5 secondes", "  &10 secondes", "  &20 secondes",
         "&Annoncer chaque enchaînement Automix", "---", "&Aide clavier\tF11", "---"},
        {"&Sortie audio, volume, Balance.", "---"},
        {"&Info et mise à jour du programme..."},
    };
    // Both bounds are needed because the title check above does not stop the test: with a menu too
    // many or too few, the loop still stays inside both lists.
    for (int i = 0; i < bar->actions().size() && i < expected.size(); ++i)
        EXPECT_EQ(Flatten(bar->actions()[i]->menu()), expected[i]) << titles[i].toStdString();
}

TEST_F(MainWindowTest, MenuItemsReachScreenReadersWithoutATab) {
    auto *bar = tk::detail::FindWindow(MainWindow)->menuBar();
    QMenu *file = bar->actions()[0]->menu();
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(file);
    ASSERT_TRUE(menu);
    ASSERT_GE(menu->childCount(), 2);
    // The tab between text and shortcut is expected as a space, and the second entry shows the
    // access-key mark gone as well: "&Charger" in the menu is read as "Charger".
    EXPECT_EQ(menu->child(0)->text(QAccessible::Name).toStdString(), "Nouvelle Bibliothèque... Ctrl+N");
    EXPECT_EQ(menu->child(0)->role(), QAccessible::MenuItem);
    EXPECT_EQ(menu->child(1)->text(QAccessible::Name).toStdString(),
              "Charger une nouvelle Bibliothèque Musiquale... Ctrl+O");
}

TEST_F(MainWindowTest, MenuItemsRaiseTheirCommands) {
    auto *bar = tk::detail::FindWindow(MainWindow)->menuBar();
    // Emptied first, so that the event read next is the one this entry raises and not a leftover.
    test::Drain();
    // Position 2 in the bar is Affichage and position 1 in it the sort by title; an entry inserted
    // before it would make this trigger another command.
    bar->actions()[2]->menu()->actions()[1]->trigger();  // "Trier par Titre"
    tk::Event e = test::NextEvent();
    EXPECT_EQ(e.code, tk::EventCommand);
    EXPECT_EQ(e.id, 71);
}

// The About window closes with Retour, with Escape or Enter wherever its focus is, and with
// Alt+F4: the window manager's close request, or the key itself where no window manager takes it.
TEST_F(MainWindowTest, AboutWindowShowsTheVersionAndClosesByEveryWayOut) {
    // The ways out are functions without captures, so they fit a plain function pointer. Only the
    // last needs the window it is handed; the others reach their control by its number.
    const struct {
        const char *way;
        void (*close)(QWidget *about);
    } ways[] = {
        {"Retour clicked", [](QWidget *) { QTest::mouseClick(test::Widget(AboutBackButton), Qt::LeftButton); }},
        {"Space on Retour",
         [](QWidget *) {
             // The window opens with the focus in the version field, so the button has to be given
             // the focus before a key on it means anything.
             test::Focus(AboutBackButton);
             QTest::keyClick(test::Widget(AboutBackButton), Qt::Key_Space);
         }},
        {"Escape in the field", [](QWidget *) { QTest::keyClick(test::Widget(AboutVersionField), Qt::Key_Escape); }},
        {"Enter in the field", [](QWidget *) { QTest::keyClick(test::Widget(AboutVersionField), Qt::Key_Return); }},
        {"Escape on Retour",
         [](QWidget *) {
             test::Focus(AboutBackButton);
             QTest::keyClick(test::Widget(AboutBackButton), Qt::Key_Escape);
         }},
        {"Alt+F4", [](QWidget *) { QTest::keyClick(test::Widget(AboutVersionField), Qt::Key_F4, Qt::AltModifier); }},
        {"the window manager's close request", [](QWidget *about) { about->close(); }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        // The focus is set to a known control before each opening, because the end of the loop
        // checks that it comes back to this one.
        test::Focus(LibraryList);
        // Posted as the event that a menu command raises, so the window opens through the
        // program's own handling when the turns run.
        tk::PostEvent({tk::EventCommand, MainWindow, 7053, 0});
        test::RunTurns();
        ASSERT_TRUE(tk::IsWindowOpen(AboutWindow));
        EXPECT_EQ(tk::WindowTitle(AboutWindow).toStdString(), "À propos");
        EXPECT_EQ(tk::ControlText(AboutVersionField).toStdString(), "1.2 : en constante évolution");
        QWidget *about = tk::detail::FindWindow(AboutWindow);
        // At the top left of the screen's available area, 800 by 600 where it has room.
        const QRect area = about->screen()->availableGeometry();
        // The distance is the horizontal and vertical offsets added together, so an offset of 8 by
        // 8 counts as 16. A line's height is allowed on top, since the corner need not be exact.
        const QPoint corner = about->frameGeometry().topLeft() - area.topLeft();
        EXPECT_TRUE(area.contains(about->frameGeometry()));
        EXPECT_LE(corner.manhattanLength(), about->fontMetrics().height() + 16);
        EXPECT_GE(about->width(), std::min(800, area.width() - 16));
        // Asserted rather than expected: the focus check and the keys sent next depend on the
        // window being active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(about));
        EXPECT_EQ(tk::FocusedControl(), AboutVersionField);
        // Without a close box the window would tell the window manager it cannot be closed.
        EXPECT_TRUE(about->windowFlags() & Qt::WindowCloseButtonHint);
        w.close(about);
        test::RunTurns();
        EXPECT_FALSE(tk::IsWindowOpen(AboutWindow));
        EXPECT_TRUE(QTest::qWaitForWindowActive(tk::detail::FindWindow(MainWindow)));
        EXPECT_EQ(tk::FocusedControl(), LibraryList) << "the focus is back in the main window";
        // Escape, Enter and Alt+F4 could also act on the main window, so it is checked to be still
        // open after each way out.
        EXPECT_TRUE(tk::IsWindowOpen(MainWindow)) << "the key closed nothing else";
    }
}

// The keyboard help lists every key of every window, read from the command table, in a
// read-only text of several lines; Escape closes it and the focus goes back where it was.
TEST_F(MainWindowTest, KeyboardHelpListsEveryKeyAndEscapeGoesBack) {
    // The search field rather than the list: this shows that F11 works while typing, and that the
    // focus goes back to where it was and not to a fixed control.
    test::Focus(SearchField);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    test::RunTurns();
    ASSERT_TRUE(tk::IsWindowOpen(KeyboardHelpWindow));
    EXPECT_EQ(tk::WindowTitle(KeyboardHelpWindow).toStdString(), "Aide clavier");
    EXPECT_EQ(tk::FocusedControl(), KeyboardHelpText);
    auto *text = qobject_cast<QPlainTextEdit *>(test::Widget(KeyboardHelpText));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->accessibleName().toStdString(), "Touches du programme");
    // Split into lines so that each expected text has to match a whole line, not just a part of a
    // longer one.
    const QStringList lines = tk::ControlText(KeyboardHelpText).split('\n');
    // A line of each kind: a menu item's text, a command without one, two keys, each window.
    const char *expected[] = {
        "Fenêtre principale :",
        "Entrée : Lancer la lecture simple",
        "Ctrl+Maj+V : Coller le fichier déplacé à l'emplacement voulu dans la liste Automix",
        "Alt+Maj+Flèche gauche ou Ctrl+Maj+Flèche gauche : Reculer de 5 Secondes dans le morceau Préécoute En cours",
        "Alt+Maj+Flèche haut ou Ctrl+Maj+Flèche haut : Haugmenter le volume de la Préécoute de 5  Pourcent",
        "Flèche haut : Ligne précédente de la liste",
        "Ctrl+J : Ajouter les morceaux choisis à la liste Automix",
        "F3 : Temps restant du morceau en cours",
        "F4 : Temps restant de la Préécoute",
        "F5 : Morceau en cours et suivant",
        "F6 : Heure",
        "F7 : Durée restante de la file Automix",
        "F11 : Aide clavier",
        "Fenêtre Radio :",
        "F3 : Station et titre en cours",
        "F2 : Gérer les favoris",
        "Gestion des favoris :",
        "Échap ou Ctrl+W : Fermer la gestion des favoris",
        "Échap ou Ctrl+W : Fermer l'aide clavier",
        "À propos :",
        "Échap ou Entrée ou Alt+F4 : Fermer la fenêtre À propos",
    };
    // The lines differ from the menu's texts: "&Lancer la lecture simple :" with its Enter key is
    // expected as "Entrée : Lancer la lecture simple". Marks and closing dots go, keys are named
    // in French, and several keys for one command are joined by "ou".
    for (const char *line : expected)
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
    EXPECT_FALSE(lines.join('\n').contains('&')) << "no access-key marks";
    EXPECT_FALSE(lines.join('\n').contains('\t')) << "no tabs";

    // Sent to the text itself, which has the focus, so the window has to close even though a text
    // control sees the key first.
    QTest::keyClick(text, Qt::Key_Escape);
    test::RunTurns();
    EXPECT_FALSE(tk::IsWindowOpen(KeyboardHelpWindow));
    EXPECT_TRUE(QTest::qWaitForWindowActive(tk::detail::FindWindow(MainWindow)));
    EXPECT_EQ(tk::FocusedControl(), SearchField) << "the focus goes back where it was";
}

TEST_F(MainWindowTest, SpeechChoicesShowTheirCheckMarks) {
    auto *bar = tk::detail::FindWindow(MainWindow)->menuBar();
    QMenu *speech = bar->actions()[5]->menu();
    // The menu is taken by position, so its title is asserted before anything is looked up in it.
    ASSERT_EQ(bar->actions()[5]->text(), QStringLiteral("Annonces"));
    QMenu *warning = nullptr;
    QAction *news = nullptr;
    for (QAction *a : speech->actions()) {
        if (a->menu())
            warning = a->menu();
        if (a->text() == QStringLiteral("&Annoncer chaque enchaînement Automix"))
            news = a;
    }
    ASSERT_TRUE(warning && news);
    // One character for each entry of the warning sub-menu, in order off, 5, 10 and 20 seconds,
    // then one for the crossfade news. "--x-x" therefore means a warning at 10 seconds with the
    // news on.
    const auto checks = [&] {
        QString marks;
        for (QAction *a : warning->actions())
            marks += a->isChecked() ? 'x' : '-';
        return (marks + (news->isChecked() ? 'x' : '-')).toStdString();
    };
    EXPECT_EQ(checks(), "x---x") << "off by default, the crossfade news on";
    // Each row starts from the marks the last one left. Choosing a delay moves the single mark
    // among the first four, the news command flips only the fifth, and the last row ends on the
    // defaults again.
    const struct {
        Command command;
        const char *marks;
    } steps[] = {{Command::EndWarning10, "--x-x"}, {Command::CrossfadeNews, "--x--"}, {Command::EndWarning5, "-x---"},
                 {Command::CrossfadeNews, "-x--x"}, {Command::EndWarningOff, "x---x"}};
    for (const auto &step : steps) {
        // Dispatched directly, without touching the menu, so the marks must follow the command
        // itself and not just a click on the entry.
        DispatchCommand(step.command);
        EXPECT_EQ(checks(), step.marks) << int(step.command);
    }
}

}  // namespace
