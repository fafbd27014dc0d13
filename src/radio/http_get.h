// One HTTP GET with the body kept in memory, bounded in size and in time. Blocking; safe on
// any thread once PrepareHttp has run on the interface thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>

struct HttpReply {
    bool ok = false;      // the transfer ended well, whatever the status code
    long status = 0;      // the HTTP status, 0 when no answer came
    bool tooLarge = false;  // refused for its size: nothing of it is kept
    bool timedOut = false;  // ended by the time bound or by a transfer that stopped moving
    QByteArray body;
    QString error;        // why it did not, for a message
};

struct HttpLimits {
    // Far above any real station directory or search answer: a server that sends more is
    // refused rather than taking the player's memory.
    qsizetype maxBytes = 4 * 1024 * 1024;
    long connectSeconds = 30;
    // The whole transfer, 0: the product's bound (see SetHttpTimeLimitSeconds).
    long totalSeconds = 0;
    QByteArray userAgent;  // empty: the player's name and version
    // Set from another thread: the transfer ends within a fraction of a second.
    const std::atomic<bool> *cancel = nullptr;
};

void PrepareHttp();
// Redirects followed, gzip accepted (the size bound counts what it inflates to); a transfer
// that stops moving for 20 s, or lasts longer than its time bound, ends as a failure rather
// than holding on for ever.
HttpReply HttpGet(const QString &url, const HttpLimits &limits = {});
// "Ondelys/1.2": what the player says it is.
QByteArray PlayerUserAgent();
// Tests' seams, any thread: how long a transfer may stop moving before it fails (20 s
// unless set), and how long a whole transfer may last (120 s unless set).
void SetHttpStallSeconds(long seconds);
void SetHttpTimeLimitSeconds(long seconds);
