#include "radio/http_get.h"

#include <atomic>
#include <curl/curl.h>

namespace {

std::atomic<long> stallSeconds{20};

size_t Append(char *data, size_t size, size_t count, void *body) {
    static_cast<QByteArray *>(body)->append(data, qsizetype(size * count));
    return size * count;
}

}  // namespace

void PrepareHttp() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)ready;
}

HttpReply HttpGet(const QString &url) {
    HttpReply reply;
    CURL *curl = curl_easy_init();
    if (!curl) {
        reply.error = QStringLiteral("client HTTP indisponible");
        return reply;
    }
    const QByteArray address = url.toUtf8();
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/5.0 Gecko/41.0 Firefox/41.0");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds.load());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    const CURLcode code = curl_easy_perform(curl);
    reply.ok = code == CURLE_OK;
    if (!reply.ok)
        reply.error = QString::fromUtf8(message[0] ? message : curl_easy_strerror(code));
    curl_easy_cleanup(curl);
    return reply;
}

void SetHttpStallSeconds(long seconds) { stallSeconds = seconds; }
