#include "station_search.h"

#include "radio/http_get.h"
#include "radio/search_servers.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds searchPause{150};
std::atomic<long> searchSeconds{8};

// An answer, parsed on the request's thread: a few MB of JSON would hold the window.
struct Answer {
    std::optional<std::vector<FoundStation>> stations;
    std::optional<std::vector<Facet>> facets;
    QString problem;  // empty when it came
};

using Parse = std::function<bool(const QByteArray &, Answer &)>;

// One request, tried on each server in turn until one gives an answer that parses.
Answer Fetch(const QString &path, const Parse &parse, const std::atomic<bool> &cancel) {
    HttpLimits limits;
    limits.connectSeconds = 4;
    limits.totalSeconds = searchSeconds.load();
    limits.cancel = &cancel;
    Answer answer;
    bool tooLarge = false, unreadable = false;
    for (const QString &base : SearchServers()) {
        if (cancel.load())
            return answer;
        HttpReply reply = HttpGet(base + path, limits);
        if (reply.ok && reply.status == 200 && parse(reply.body, answer)) {
            NoteServerAnswered(base);
            return answer;
        }
        tooLarge |= reply.tooLarge;
        unreadable |= reply.ok && reply.status == 200;
    }
    NoteNoServerAnswered();
    answer.problem = tooLarge     ? QStringLiteral("Recherche impossible : réponse trop volumineuse")
                     : unreadable ? QStringLiteral("Recherche impossible : réponse illisible")
                                  : QStringLiteral("Recherche impossible : aucun serveur ne répond");
    return answer;
}

struct Shared {
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    Answer answer;  // written before done
};

struct Worker {
    std::thread thread;
    std::shared_ptr<Shared> shared;
};

// Every request's thread until it is joined, once done. Interface thread only. Never
// destroyed: a process that ends with one still waiting on a server ends it with it.
std::vector<Worker> &Workers() {
    static auto *workers = new std::vector<Worker>;
    return *workers;
}

void JoinDone() {
    std::erase_if(Workers(), [](Worker &w) {
        if (!w.shared->done.load())
            return false;
        w.thread.join();
        return true;
    });
}

std::shared_ptr<Shared> Start(const QString &path, Parse parse) {
    PrepareHttp();
    auto shared = std::make_shared<Shared>();
    std::thread thread([shared, path, parse = std::move(parse)] {
        // Never before a key, a sound or the screen reader: the lowest priority, for this
        // thread alone (Linux's nice is per thread).
        setpriority(PRIO_PROCESS, pid_t(gettid()), 19);
        shared->answer = Fetch(path, parse, shared->cancel);
        shared->done.store(true);
    });
    Workers().push_back({std::move(thread), shared});
    return shared;
}

bool ParseResults(const QByteArray &body, Answer &answer) {
    answer.stations = ParseStationResults(body);
    return answer.stations.has_value();
}

bool ParseFacetList(const QByteArray &body, Answer &answer) {
    answer.facets = ParseFacets(body);
    return answer.facets.has_value();
}

// The search under way and the one waiting for the keys to pause. Interface thread only.
struct Search {
    std::optional<StationQuery> due;
    Clock::time_point dueAt;
    std::shared_ptr<Shared> running;
    std::shared_ptr<Shared> countries, languages;
    bool facetsAsked = false;
    // The last problem said: a server down is said once, not at every key.
    QString problemSaid;
} search;

void Abandon(std::shared_ptr<Shared> &request) {
    if (request)
        request->cancel.store(true);
    request.reset();
}

void Say(const QString &text) { stationSearch().news << text; }

void Problem(const QString &problem) {
    if (problem != search.problemSaid)
        Say(problem);
    search.problemSaid = problem;
}

bool Empty(const StationQuery &q) {
    return q.name.trimmed().isEmpty() && q.countryCode.isEmpty() && q.language.isEmpty() && q.tag.trimmed().isEmpty();
}

void TakeFacets(std::shared_ptr<Shared> &request, base::Counted<std::vector<Facet>> &into) {
    if (!request || !request->done.load())
        return;
    if (request->answer.facets)
        into.set(std::move(*request->answer.facets));
    request.reset();
}

}  // namespace

StationSearchState &stationSearch() {
    static StationSearchState state;
    return state;
}

void SetStationQuery(const StationQuery &query) {
    Abandon(search.running);
    if (Empty(query)) {
        search.due.reset();
        stationSearch().results.set({});
        return;
    }
    search.due = query;
    search.dueAt = Clock::now() + searchPause;
}

void AdvanceStationSearch() {
    JoinDone();
    if (search.due && Clock::now() >= search.dueAt) {
        StationQuery query = *std::exchange(search.due, std::nullopt);
        query.name = query.name.trimmed();
        query.tag = query.tag.trimmed();
        search.running = Start(StationSearchPath(query), ParseResults);
        if (!search.facetsAsked) {
            search.facetsAsked = true;
            search.countries = Start(QStringLiteral("/json/countries?hidebroken=true&order=name"), ParseFacetList);
            search.languages =
                Start(QStringLiteral("/json/languages?hidebroken=true&order=stationcount&reverse=true"), ParseFacetList);
        }
    }
    if (search.running && search.running->done.load()) {
        Answer answer = std::move(search.running->answer);
        search.running.reset();
        if (answer.stations) {
            search.problemSaid.clear();
            Say(ResultCountText(int(answer.stations->size())));
            stationSearch().results.set(std::move(*answer.stations));
        } else if (!answer.problem.isEmpty()) {
            Problem(answer.problem);
        }
    }
    TakeFacets(search.countries, stationSearch().countries);
    TakeFacets(search.languages, stationSearch().languages);
    // Facets that did not come are asked again with the next search.
    if (!search.countries && !search.languages && (stationSearch().countries.value().empty()))
        search.facetsAsked = false;
}

bool StationSearchNeedsTurns() {
    return search.due || search.running || search.countries || search.languages;
}

void CountStationClick(const QString &id) {
    if (id.isEmpty())
        return;
    // Its answer (the station's address) is not needed: the click is what counts.
    Start(StationClickPath(id), [](const QByteArray &, Answer &) { return true; });
}

void AbandonStationSearch() {
    search.due.reset();
    Abandon(search.running);
    Abandon(search.countries);
    Abandon(search.languages);
    search.facetsAsked = false;
    search.problemSaid.clear();
}

void SetSearchPause(std::chrono::milliseconds pause) { searchPause = pause; }
void SetSearchTimeLimitSeconds(long seconds) { searchSeconds = seconds; }

bool WaitForStationClicks(std::chrono::milliseconds bound) {
    const auto until = Clock::now() + bound;
    for (;;) {
        JoinDone();
        if (Workers().empty())
            return true;
        if (Clock::now() > until)
            return false;
        QThread::msleep(5);
    }
}
