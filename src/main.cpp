// Ondelys: a music player worked entirely from the keyboard.
#include "ui/startup.h"
#include "toolkit/translations.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondelys"));
    tk::InstallFrenchTranslations();
    RunPlayer(QApplication::arguments().mid(1));
}
