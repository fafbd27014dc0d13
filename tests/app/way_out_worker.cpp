// The player from its real start-up, ended by one road:
//   way_out_worker ROAD [ANSWER...]
// ROAD "quit" raises command 27 once the main window is up, "close" uses the main window's
// close box, "none" does nothing (a second instance ends by itself). Each question box takes
// the next ANSWER ("oui", "non", "annuler"); after a "non" the same road is taken again.
// Every box is printed as "KIND|TITLE|TEXT" before its answer; a playlist named "Gardée" is
// created first, so the test can find it in the file the player leaves.
#include "toolkit/dialogs.h"
#include "toolkit/events.h"
#include "toolkit/registry.h"
#include "ui/shell/ids.h"
#include "ui/shell/run_player.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

namespace {

std::string road;
bool roadTaken = false;

void TakeRoad() {
    if (road == "quit")
        tk::PostEvent({tk::EventCommand, ids::MainWindow, 27, 0});
    else if (road == "close")
        tk::detail::FindWindow(ids::MainWindow)->close();
}

class PrintingDialogs : public tk::Dialogs {
public:
    std::deque<std::string> answers;

    void message(const QString &title, const QString &text, tk::Icon) override { Print("message", title, text); }
    tk::Answer askYesNo(const QString &title, const QString &text) override {
        return Answer("yes/no", title, text);
    }
    tk::Answer confirmDeletion(const QString &title, const QString &text) override {
        return Answer("yes/no (Non focused)", title, text);
    }
    tk::Answer askYesNoCancel(const QString &title, const QString &text, tk::Icon) override {
        return Answer("yes/no/cancel", title, text);
    }
    tk::Answer confirmYesNoCancel(const QString &title, const QString &text, tk::Icon) override {
        return Answer("yes/no/cancel (Non focused)", title, text);
    }
    QString input(const QString &title, const QString &prompt, const QString &) override {
        Print("input", title, prompt);
        return QStringLiteral("Gardée");
    }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &) override { return {}; }
    int chooseFromList(const QString &, const QStringList &) override { return -1; }

private:
    static void Print(const char *kind, const QString &title, const QString &text) {
        std::printf("%s|%s|%s\n", kind, title.toUtf8().constData(), text.toUtf8().constData());
        std::fflush(stdout);
    }
    tk::Answer Answer(const char *kind, const QString &title, const QString &text) {
        Print(kind, title, text);
        const std::string answer = answers.empty() ? "annuler" : answers.front();
        if (!answers.empty())
            answers.pop_front();
        if (answer == "oui")
            return tk::Answer::Yes;
        // Declined: the player runs on, and the road is taken again.
        QTimer::singleShot(100, TakeRoad);
        return answer == "non" ? tk::Answer::No : tk::Answer::Cancel;
    }
};

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    road = argv[1];
    auto dialogs = std::make_unique<PrintingDialogs>();
    for (int i = 2; i < argc; ++i)
        dialogs->answers.push_back(argv[i]);
    tk::InstallDialogs(std::move(dialogs));
    // Once the main window is up: a write to the library, then the road.
    auto *watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, [watch] {
        QWidget *window = tk::detail::FindWindow(ids::MainWindow);
        if (!window || !window->isVisible() || roadTaken)
            return;
        roadTaken = true;
        watch->stop();
        tk::PostEvent({tk::EventCommand, ids::MainWindow, 12, 0});
        TakeRoad();
    });
    watch->start(50);
    RunPlayer();
}
