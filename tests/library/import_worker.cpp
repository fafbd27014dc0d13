// Imports the folder named on the command line into the library of $XDG_DATA_HOME,
// as the folder command does once its boxes are answered; killed mid-way by a test.
#include "library/database.h"
#include "library/tag_library.h"
#include "ui/library/import_commands.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2 || !LoadTagLibrary()) {
        std::fprintf(stderr, "usage: import_worker FOLDER (needs the tag library)\n");
        return 2;
    }
    OpenLibraryDatabase();
    ImportFolder(QString::fromLocal8Bit(argv[1]), std::nullopt);
    return 0;
}
