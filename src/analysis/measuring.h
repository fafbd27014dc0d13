// The measuring workers: each track decoded through the engine's own decoder (a decode-only
// stream) and measured on background threads at the lowest scheduling priority. The UI
// thread gives the files and takes the results; the workers touch nothing else.
#pragma once

#include "audio/track_marks.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace analysis {

struct Measured {
    QString path;
    int64_t stamp = 0;                // the file's stamp when it was queued
    std::optional<TrackMarks> marks;  // none: not audio, or no sound at all
    double seconds = 0;               // the length decoded; 0 when the file was not decoded whole
};

// The file measured at once on the calling thread (the workers' own step, and the tests');
// `seconds`, when given, gets the length decoded (0 when it was not decoded whole).
std::optional<TrackMarks> MeasureFile(const QString &path, double *seconds = nullptr);

// UI thread. Starts `workers` threads once the engine is loaded; again, nothing.
void StartMeasuring(int workers);
// Joins the workers (a file being measured is given up): before the engine is unloaded.
void StopMeasuring();
// Ahead of everything queued (an automix entry: the next handover wants it).
void MeasureFirst(const QString &path, int64_t stamp);
// After everything queued (the library, in the background).
void MeasureLater(const QString &path, int64_t stamp);
// Files queued or being measured.
int MeasuresPending();
bool MeasurePending(const QString &path);
// What the workers finished since the last call, oldest first.
std::vector<Measured> TakeMeasured();

}  // namespace analysis
