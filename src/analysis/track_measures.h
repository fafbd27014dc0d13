// The measures' owner on the UI thread: what the workers finish is stored in the library
// and told to the automix (KnowTrackMarks); the library is fed to the workers in the
// background, resumed from the database after a restart, a new import joining it.
#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace analysis {

// Once the engine and the library database are open: starts the workers.
void StartTrackMeasures(int workers = 2);
// Before the engine is unloaded.
void StopTrackMeasures();
// Every turn: stores what was measured and keeps the workers fed. Gives the tracks whose
// length was unknown and is now the decoder's, with that length in whole seconds.
std::vector<std::pair<QString, int>> AdvanceTrackMeasures();
// An automix entry: its stored measure is known at once, else it is measured first.
void MeasureEntrySoon(const QString &path);

struct MeasureProgress {
    int measured = 0;
    int tracks = 0;
};
MeasureProgress TrackMeasureProgress();

}  // namespace analysis
