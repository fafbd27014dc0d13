// Saves a picture of the main window, for the README: main_window_shot OUT.png [contrast|reverse] [zoom=PERCENT].
// Run under a desktop (scripts/screenshots.sh), in a data folder of its own.
#include "library/database.h"
#include "toolkit/controls.h"
#include "toolkit/display.h"
#include "toolkit/registry.h"
#include "ui/shell/ids.h"
#include "ui/shell/main_window.h"
#include "ui/shell/run_player.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char **argv) {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2)
        return 2;
    OpenLibraryDatabase();
    BuildMainWindow();
    AppendLateMenus();
    if (args.contains(QStringLiteral("contrast")))
        tk::SetContrast(tk::Contrast::LightOnDark);
    if (args.contains(QStringLiteral("reverse")))
        tk::SetContrast(tk::Contrast::DarkOnLight);
    for (const QString &arg : args)
        if (arg.startsWith(QLatin1String("zoom=")))
            tk::SetZoom(arg.mid(5).toInt());
    const int columns = 4;  // artist, title, album, duration
    std::vector<QString> cells;
    const char *rows[][4] = {{"Émeric Dulac", "À l'aube", "Éclats", "3:12"},
                             {"Çédille & co", "Ça ira", "Ô saisons", "4:05"},
                             {"Noémie", "Été indien", "Reprises", "2:48"}};
    for (const auto &row : rows)
        for (int c = 0; c < columns; ++c)
            cells.push_back(QString::fromUtf8(row[c]));
    tk::ListSetRows(ids::LibraryList, cells);
    tk::ListSelect(ids::LibraryList, 0);
    QWidget *window = tk::detail::FindWindow(ids::MainWindow);
    window->activateWindow();
    // A window the window manager never activates is still drawn: the picture is taken anyway.
    (void)QTest::qWaitForWindowActive(window);
    tk::FocusControl(ids::LibraryList);
    QTest::qWait(300);
    const QRect frame = window->frameGeometry(), screen = window->screen()->availableGeometry();
    qInfo("window %dx%d at %d,%d on %dx%d", frame.width(), frame.height(), frame.x(), frame.y(), screen.width(),
          screen.height());
    return window->grab().save(args[1]) ? 0 : 1;
}
