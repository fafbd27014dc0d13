#include "analysis/track_measures.h"

#include "analysis/measure_store.h"
#include "analysis/measuring.h"
#include "audio/track_marks.h"
#include "base/os_services.h"

#include <chrono>

namespace analysis {

namespace {

// How many library files wait in the workers' queue at most: an automix entry goes ahead
// of them anyway, and the database is asked again only when they run low.
constexpr int kBatch = 32;
// After the library was found all measured, how long until it is asked again (an import).
constexpr auto kRecheck = std::chrono::seconds(3);

// UI thread only.
struct Owner {
    bool started = false;
    std::chrono::steady_clock::time_point nextLook{};
} owner;

void Learn(const QString &path, const std::optional<TrackMarks> &marks) {
    if (marks)
        KnowTrackMarks(path, *marks);
    else
        ForgetTrackMarks(path);
}

void Feed() {
    if (MeasuresPending() > kBatch / 2)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < owner.nextLook)
        return;
    const QStringList paths = TracksToMeasure(kBatch);
    int queued = 0;
    for (const QString &path : paths)
        if (!MeasurePending(path)) {
            MeasureLater(path, base::FileStamp(path));
            ++queued;
        }
    if (queued == 0)
        owner.nextLook = now + kRecheck;
}

}  // namespace

void StartTrackMeasures(int workers) {
    StartMeasuring(workers);
    owner.started = true;
    owner.nextLook = {};
}

void StopTrackMeasures() {
    StopMeasuring();
    owner.started = false;
}

std::vector<std::pair<QString, int>> AdvanceTrackMeasures() {
    std::vector<std::pair<QString, int>> lengths;
    if (!owner.started)
        return lengths;
    std::vector<MeasureRow> rows;
    for (Measured &m : TakeMeasured()) {
        Learn(m.path, m.marks);
        // A file that cannot be read now (gone, or its folder unmounted) is not stored.
        if (m.marks || base::FileSize(m.path) > 0)
            rows.push_back({std::move(m.path), m.stamp, m.marks, m.seconds});
    }
    StoreMeasures(rows, &lengths);
    Feed();
    return lengths;
}

void MeasureEntrySoon(const QString &path) {
    const int64_t stamp = base::FileStamp(path);
    if (const std::optional<StoredMeasure> stored = LoadMeasure(path); stored && stored->stamp == stamp) {
        Learn(path, stored->marks);
        return;
    }
    if (owner.started)
        MeasureFirst(path, stamp);
}

MeasureProgress TrackMeasureProgress() {
    const MeasureCount c = CountMeasures();
    return {c.measured, c.tracks};
}

}  // namespace analysis
