// Every window as the screen shows it, at the scale and on the screen the session gives
// (offscreen, or Xvfb at 1366x768 and 1920x1080 with QT_SCALE_FACTOR 1 and 2): inside the
// screen's available area with its title bar, resizable, its controls inside it and apart, each
// text whole by its font's own metrics, and every target at least 24 by 24.
#include "main_window_fixture.h"

#include "radio/radio_state.h"
#include "toolkit/dialogs.h"
#include "toolkit/layouts.h"
#include "ui/library/import_progress.h"
#include "ui/radio/favourites_window.h"
#include "ui/radio/radio_window.h"
#include "ui/shell/about_window.h"
#include "ui/shell/keyboard_help.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyleOption>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

namespace {

using namespace ids;
using namespace std::chrono_literals;

// Answers every box at once: the radio window's checks of a directory server that is not there.
class AnyAnswer : public tk::Dialogs {
public:
    void message(const QString &, const QString &, tk::Icon) override {}
    tk::Answer askYesNo(const QString &, const QString &) override { return tk::Answer::No; }
    tk::Answer confirmDeletion(const QString &, const QString &) override { return tk::Answer::No; }
    tk::Answer askYesNoCancel(const QString &, const QString &, tk::Icon) override { return tk::Answer::Cancel; }
    tk::Answer confirmYesNoCancel(const QString &, const QString &, tk::Icon) override { return tk::Answer::Cancel; }
    QString input(const QString &, const QString &, const QString &) override { return {}; }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &) override { return {}; }
    int chooseFromList(const QString &, const QStringList &) override { return -1; }
};

QString Describe(const QWidget *w) {
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    return w->accessibleName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->accessibleName();
}

// The room a control gives its text, as its style draws it.
QRect TextRoom(QWidget *w) {
    if (auto *box = qobject_cast<QCheckBox *>(w)) {
        QStyleOptionButton o;
        o.initFrom(box);
        o.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &o, box);
    }
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        QStyleOptionButton o;
        o.initFrom(button);
        o.text = button->text();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &o, button);
    }
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QStyleOptionComboBox o;
        o.initFrom(combo);
        o.editable = combo->isEditable();
        return combo->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, combo);
    }
    if (auto *field = qobject_cast<QLineEdit *>(w)) {
        QStyleOptionFrame o;
        o.initFrom(field);
        o.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, field) : 0;
        // QLineEdit keeps two pixels free on each side of its text.
        return field->style()->subElementRect(QStyle::SE_LineEditContents, &o, field).adjusted(2, 0, -2, 0);
    }
    return w->contentsRect();
}

QString TextOf(QWidget *w) {
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text().remove('&');
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    if (auto *field = qobject_cast<QLineEdit *>(w))
        return field->text();
    return {};
}

bool IsTarget(const QWidget *w) {
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QLineEdit *>(w);
}

// The window's own controls and labels: not the one-pixel status area the announcements use.
QList<QWidget *> Controls(QWidget *content) {
    QList<QWidget *> out;
    for (QWidget *w : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && (tk::detail::ControlNumberOf(w) >= 0 || qobject_cast<QLabel *>(w) ||
                               qobject_cast<QAbstractButton *>(w) || qobject_cast<QListWidget *>(w)))
            out << w;
    return out;
}

// The checks of every window; `content` holds its controls.
void CheckWindow(QWidget *window, QWidget *content) {
    SCOPED_TRACE(window->windowTitle().toStdString());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // At 200 % an odd number of the screen's pixels rounds to half a pixel of Qt's: one more is
    // allowed on each side.
    const int rounding = window->devicePixelRatio() > 1 ? 1 : 0;
    const QRect area = window->screen()->availableGeometry().adjusted(-rounding, -rounding, rounding, rounding);
    // The window manager frames the window in its own time. A maximised window's frame is the
    // window manager's to draw (Qt learns its new margins late, rounded at 200 %): there the
    // window itself is checked.
    const auto outer = [window] { return window->isMaximized() ? window->geometry() : window->frameGeometry(); };
    (void)QTest::qWaitFor([&] { return area.contains(outer()); }, 10000);  // checked just below
    EXPECT_TRUE(area.contains(outer())) << "frame " << outer().x() << "," << outer().y() << " " << outer().width()
                                        << "x" << outer().height() << " on " << area.width() << "x" << area.height();
    const QSize least = window->minimumSizeHint(), most = window->maximumSize();
    EXPECT_GT(least.width(), 0);
    EXPECT_GT(least.height(), 0);
    EXPECT_LT(least.width(), most.width()) << "resizable";
    EXPECT_LT(least.height(), most.height()) << "resizable";
    EXPECT_GE(window->width(), least.width());
    EXPECT_GE(window->height(), least.height());
    if (auto *main = qobject_cast<QMainWindow *>(window); main && main->menuWidget()) {
        auto *bar = qobject_cast<QMenuBar *>(main->menuWidget());
        EXPECT_LE(bar->width(), main->width()) << "menu bar cut by the window";
        for (QAction *menu : bar->actions())
            EXPECT_TRUE(bar->rect().contains(bar->actionGeometry(menu))) << menu->text().toStdString();
    }
    const QList<QWidget *> controls = Controls(content);
    EXPECT_FALSE(controls.isEmpty());
    for (QWidget *w : controls) {
        SCOPED_TRACE(Describe(w).toStdString());
        EXPECT_TRUE(content->rect().contains(w->geometry()))
            << w->x() << "," << w->y() << " " << w->width() << "x" << w->height() << " in " << content->width() << "x"
            << content->height();
        if (IsTarget(w)) {
            EXPECT_GE(w->width(), 24);
            EXPECT_GE(w->height(), 24);
        }
        const QString text = TextOf(w);
        if (text.isEmpty())
            continue;
        const QRect room = TextRoom(w);
        const QFontMetrics metrics = w->fontMetrics();
        EXPECT_LE(metrics.horizontalAdvance(text), room.width()) << "text cut";
        EXPECT_LE(metrics.height(), room.height()) << "text cut";
    }
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << Describe(controls[i]).toStdString() << " / " << Describe(controls[j]).toStdString();
}

void CheckTkWindow(int window) {
    EXPECT_TRUE(tk::detail::FindWindow(window)->windowFlags() & Qt::WindowMaximizeButtonHint) << "maximisable";
    CheckWindow(tk::detail::FindWindow(window), tk::detail::ClientArea(window));
}

class WindowLayout : public testing::Test {
protected:
    static void SetUpTestSuite() { qputenv("ONDELYS_RADIO_SERVER", "127.0.0.1:9"); }
    void SetUp() override {
        test::EnsureMainWindow();
        previous = tk::InstallDialogs(std::make_unique<AnyAnswer>());
    }
    void TearDown() override { tk::InstallDialogs(std::move(previous)); }
    std::unique_ptr<tk::Dialogs> previous;
};

TEST_F(WindowLayout, MainWindowWithAndWithoutTheEffectControls) {
    CheckTkWindow(MainWindow);
    const int effects[] = {RotationSwitch, EchoSwitch, FlangerSwitch, RotationSlider, EchoSlider, FlangerSlider};
    for (int c : effects)
        tk::ShowControl(c, true);
    QApplication::processEvents();
    CheckTkWindow(MainWindow);
    for (int c : effects)
        tk::ShowControl(c, false);
}

// A desktop's larger text (Xft.dpi) reaches the player: its texts are drawn that much larger
// on the screen, and the window still fits (the test above, in the same session).
TEST_F(WindowLayout, TheDesktopsFontResolutionEnlargesTheTexts) {
    const int dpi = qEnvironmentVariableIntValue("DESKTOP_XFT_DPI");
    if (dpi <= 0)
        GTEST_SKIP() << "the session sets no Xft.dpi";
    QWidget *window = tk::detail::FindWindow(MainWindow);
    const QFontInfo font(window->font());
    const double onScreen = font.pixelSize() * window->devicePixelRatio();
    EXPECT_GE(onScreen, font.pointSizeF() * dpi / 72.0 - 1) << font.pixelSize() << " px at " << window->devicePixelRatio();
    auto *library = qobject_cast<QTableView *>(test::Widget(LibraryList));
    EXPECT_GE(library->verticalHeader()->defaultSectionSize() * window->devicePixelRatio(), onScreen);
}

// The main window at its least size and maximised: still every control apart and whole.
TEST_F(WindowLayout, MainWindowMaximisedAndAtItsLeast) {
    QWidget *window = tk::detail::FindWindow(MainWindow);
    const QSize before = window->size();
    const QRect area = window->screen()->availableGeometry();
    window->resize(window->minimumSizeHint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == window->minimumSizeHint(); }, 10000))
        << window->width() << "x" << window->height();
    CheckTkWindow(MainWindow);
    window->resize(before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == before; }, 10000));
    window->showMaximized();
    // Maximised by the window manager: the frame then spans the available width.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().width() >= area.width() - 2; }, 10000))
        << window->frameGeometry().width() << " of " << area.width();
    CheckTkWindow(MainWindow);
    // Given back as it was for the tests that follow. The window manager restores in its own
    // time, and now and then not at all when asked while it still tells of the maximising:
    // that is its affair, not the layout's, so nothing is checked here.
    window->showNormal();
    (void)QTest::qWaitFor([&] { return !window->isMaximized(); }, 5000);
}

TEST_F(WindowLayout, RadioWindowShowsItsTitleFieldWholeAndLabelsItsLists) {
    OpenRadioWindow();
    CheckTkWindow(RadioWindow);
    QWidget *title = test::Widget(StreamTitleField);
    for (int list : {CountryList, StationList, FavouritesList, SearchResultsList})
        EXPECT_FALSE(title->geometry().intersects(test::Widget(list)->geometry())) << list;
    QStringList labels;
    for (QLabel *label : tk::detail::ClientArea(RadioWindow)->findChildren<QLabel *>())
        if (label->buddy())
            labels << label->text();
    labels.sort();
    EXPECT_EQ(labels, QStringList({"Favoris", "Genre", "Langue", "Pays", "Pays de la recherche", "Recherche de stations",
                                   "Résultats", "Stations"}));
    OpenFavouritesManager();
    CheckTkWindow(FavouritesWindow);
    CloseFavouritesManager();
    CloseRadioWindowCommand();
}

TEST_F(WindowLayout, KeyboardHelpAboutAndImportProgress) {
    OpenKeyboardHelp({QStringLiteral("F3 : temps restant du morceau en cours")});
    CheckTkWindow(KeyboardHelpWindow);
    CloseKeyboardHelp();
    OpenAboutWindow();
    CheckTkWindow(AboutWindow);
    CloseAboutWindow();
    OpenImportProgress();
    CheckTkWindow(ImportProgressWindow);
    tk::CloseWindow(ImportProgressWindow);
}

// Qt's own list box, as the playlist commands open it.
TEST_F(WindowLayout, PlaylistChooser) {
    tk::InstallDialogs(nullptr);
    bool checked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || checked)
            return;
        checked = true;
        CheckWindow(dialog, dialog);
        dialog->reject();
    });
    poll.start(20);
    EXPECT_EQ(tk::dialogs().chooseFromList(QStringLiteral("Choisir une playlist"),
                                           {QStringLiteral("Soirée"), QStringLiteral("Matin calme")}),
              -1);
    EXPECT_TRUE(checked);
}

}  // namespace
