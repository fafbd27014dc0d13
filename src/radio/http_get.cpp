/*
 * Runs one blocking GET through a libcurl handle made and released within the call. The callbacks
 * share a Transfer on HttpGet's stack: Append gathers the body and holds it to its size bound,
 * while Progress watches the cancel flag. The stall and time bounds are shared by all threads,
 * hence atomic, and are read while a transfer is being set up, so a change does not touch one
 * already running.
 */
#include "radio/http_get.h"

#include <curl/curl.h>

namespace {

std::atomic<long> stallSeconds{20};
std::atomic<long> timeLimitSeconds{120};

struct Transfer {
    QByteArray *body;
    qsizetype maxBytes;
    bool tooLarge = false;
    const std::atomic<bool> *cancel;
};

size_t Append(char *data, size_t size, size_t count, void *target) {
    auto *t = static_cast<Transfer *>(target);
    const size_t n = size * count;
    // A body of exactly `maxBytes` passes: with a bound of 100 and 90 held, a piece of 10 is kept
    // and one of 11 refused.
    if (t->body->size() + qsizetype(n) > t->maxBytes) {
        t->tooLarge = true;
        // What came so far goes too: the memory is given back at once.
        *t->body = QByteArray();
        return 0;  // anything but `n` ends the transfer
    }
    t->body->append(data, qsizetype(n));
    return n;
}

// Any value but 0 makes libcurl abort, so a cancelled GET comes back as failed, with neither
// `tooLarge` nor `timedOut` set.
int Progress(void *target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto *t = static_cast<Transfer *>(target);
    return t->cancel && t->cancel->load() ? 1 : 0;
}

}  // namespace

void PrepareHttp() {
    // A static's initialiser runs once, so later calls do nothing.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)ready;
}

QByteArray PlayerUserAgent() { return QByteArrayLiteral("Ondelys/" ONDELYS_VERSION); }

HttpReply HttpGet(const QString &url, const HttpLimits &limits) {
    HttpReply reply;
    CURL *curl = curl_easy_init();
    if (!curl) {
        reply.error = QStringLiteral("client HTTP indisponible");
        return reply;
    }
    const QByteArray address = url.toUtf8();
    const QByteArray agent = limits.userAgent.isEmpty() ? PlayerUserAgent() : limits.userAgent;
    Transfer transfer{&reply.body, limits.maxBytes, false, limits.cancel};
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 8L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.totalSeconds > 0 ? limits.totalSeconds : timeLimitSeconds.load());
    // An announced size over the bound is refused before any of it comes.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds.load());
    // Keeps libcurl from using signals for its timeouts, which would not suit transfers on several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // libcurl calls Progress only when this is 0; without it `cancel` would go unread.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.ok = code == CURLE_OK;
    // A refusal by Append reaches here as a write error, so only its flag tells it from other
    // failures.
    reply.tooLarge = transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED;
    reply.timedOut = code == CURLE_OPERATION_TIMEDOUT;
    if (!reply.ok) {
        reply.body = QByteArray();
        reply.error = reply.tooLarge ? QStringLiteral("réponse trop volumineuse")
                                     : QString::fromUtf8(message[0] ? message : curl_easy_strerror(code));
    }
    curl_easy_cleanup(curl);
    return reply;
}

void SetHttpStallSeconds(long seconds) { stallSeconds = seconds; }
void SetHttpTimeLimitSeconds(long seconds) { timeLimitSeconds = seconds; }
