// The public station search: what the user typed becomes a request to the directory's
// servers on a thread of its own, and its answer the results the radio window lists. Nothing
// is sent before the user searches. The state below is the interface thread's.
#pragma once

#include "base/counted.h"
#include "radio/station_results.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <vector>

struct StationSearchState {
    // The last answer's stations, best first; counted, so a view lists each answer once.
    base::Counted<std::vector<FoundStation>> results;
    // The facets, once the first search brought them.
    base::Counted<std::vector<Facet>> countries;
    base::Counted<std::vector<Facet>> languages;
    // What to say, in order; the view says it and empties the list.
    QStringList news;
};
StationSearchState &stationSearch();

// A query changed (a key in the search field, a filter chosen): its search starts once the
// keys pause, and an answer to an older query is never shown. An empty name and no filter
// clears the results.
void SetStationQuery(const StationQuery &query);
// Every turn: starts a search that is due, takes the answers that came.
void AdvanceStationSearch();
// A search waits or runs: the loop keeps turning for it.
bool StationSearchNeedsTurns();
// Tells the directory a listener started the station (its etiquette: once a start).
void CountStationClick(const QString &id);
// Gives up what is under way, as the window closes.
void AbandonStationSearch();

// Tests' seams: how long the keys must pause before a search (150 ms unless set), and the
// time bound of one request to one server (8 s unless set).
void SetSearchPause(std::chrono::milliseconds pause);
void SetSearchTimeLimitSeconds(long seconds);
// Tests: the click requests still running have ended (within `bound`).
bool WaitForStationClicks(std::chrono::milliseconds bound);
