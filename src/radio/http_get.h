// One HTTP GET with the body kept in memory. Blocking; safe on any thread once
// PrepareHttp has run on the interface thread.
#pragma once

#include <QByteArray>
#include <QString>

struct HttpReply {
    bool ok = false;      // the transfer ended well, whatever the status code
    QByteArray body;
    QString error;        // why it did not, for a message
};

void PrepareHttp();
// Redirects followed, gzip accepted, 30 s to connect; a transfer that stops moving for
// 20 s ends as a failure rather than holding on for ever.
HttpReply HttpGet(const QString &url);
// Tests' seam: how long a transfer may stop moving before it fails (20 s unless set). Any thread.
void SetHttpStallSeconds(long seconds);
