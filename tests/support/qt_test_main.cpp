// gtest main for tests that need a QApplication: offscreen platform, a private data folder.
#include "toolkit/events.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("ONDELYS_KEEP_XDG")) {
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
    }
    QApplication app(argc, argv);
    // Tests turn the loop until the engine or a file has moved on, which queues no event.
    tk::LimitWaitForEvents(250);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
