// The measures in the library database, one row per file beside its track row, kept with
// the file's stamp: a measure whose stamp is not the file's is measured again. UI thread
// only, on the library's query connection.
#pragma once

#include "audio/track_marks.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace analysis {

struct StoredMeasure {
    int64_t stamp = 0;
    std::optional<TrackMarks> marks;  // none: measured, and not audio or silent
};

// The stored measure of `path`, none when there is none.
std::optional<StoredMeasure> LoadMeasure(const QString &path);
bool StoreMeasure(const QString &path, int64_t stamp, const std::optional<TrackMarks> &marks);
// Several in one transaction (what the workers finished in a turn): one commit, not one each.
// A row's decoded length (seconds, 0: none) becomes its track's length where the tags gave none.
struct MeasureRow {
    QString path;
    int64_t stamp = 0;
    std::optional<TrackMarks> marks;
    double seconds = 0;
};
// `lengths`, when given, gets the tracks whose length was stored, in whole seconds.
bool StoreMeasures(const std::vector<MeasureRow> &rows, std::vector<std::pair<QString, int>> *lengths = nullptr);
// The track's length from the decoder (rounded to whole seconds) where the stored one is
// unknown (none, or 0 as some readers give); false when nothing was written.
bool StoreDecodedLength(const QString &path, double seconds);
// Library tracks with no measure or one of another stamp, at most `limit`, in the
// library's order of paths.
QStringList TracksToMeasure(int limit);
struct MeasureCount {
    int measured = 0;  // library tracks whose measure has their stamp
    int tracks = 0;
};
MeasureCount CountMeasures();

}  // namespace analysis
