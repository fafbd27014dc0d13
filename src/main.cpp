// Ondelys: a music player worked entirely from the keyboard.
#include "ui/shell/run_player.h"
#include "toolkit/translations.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondelys"));
    tk::InstallFrenchTranslations();
    RunPlayer(QApplication::arguments().mid(1));
}
