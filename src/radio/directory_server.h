// Where the station directory comes from: ONDELYS_RADIO_SERVER (host or host:port, plain
// HTTP), else a local address that refuses at once when nothing serves it.
#pragma once

#include <QString>

inline constexpr const char *kDefaultRadioServer = "127.0.0.1:8790";

QString RadioServerUrl(const QString &path);
