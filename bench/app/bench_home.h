// The player's folders in a temporary home, and the offscreen platform unless one is chosen.
#pragma once

#include <QTemporaryDir>

inline void UseTemporaryHome(const QTemporaryDir &home) {
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
