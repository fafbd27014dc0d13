/*
 * Joins server and path with nothing between, so `path` brings its own slash.
 */
#include "directory_server.h"

QString RadioServerUrl(const QString &path) {
    QString server = qEnvironmentVariable("ONDELYS_RADIO_SERVER");
    if (server.isEmpty())
        server = QString::fromLatin1(kDefaultRadioServer);
    return QStringLiteral("http://") + server + path;
}
