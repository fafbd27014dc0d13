#include "lifecycle.h"

#include "analysis/track_measures.h"
#include "app/settings.h"
#include "audio/audio_api.h"
#include "audio/main_player.h"
#include "audio/player_state.h"
#include "library/database.h"
#include "radio/stream_opening.h"
#include "base/os_services.h"

#include <QThread>
#include <cstdio>
#include <unistd.h>

namespace {

// Every road ends here with code 0. Static destructors are skipped on purpose: the
// engine's threads may still be running, and what must last is already on disk once
// the database is closed.
[[noreturn]] void EndProcess() {
    CloseLibraryDatabase();
    std::fflush(nullptr);
    _exit(0);
}

}  // namespace

void ExitRoutine() {
    // A station still connecting runs in the engine: it is given up and joined first. One
    // that cannot be (a host name being resolved) keeps the engine loaded to the end.
    const bool joined = JoinStreamOpenings();
    analysis::StopTrackMeasures();
    const DeckState &main = player().main;
    if (main.channel && audio().ChannelStop) {
        audio().ChannelStop(main.channel);
        audio().StreamFree(main.channel);
    }
    if (audio().Free)
        audio().Free();
    if (joined)
        UnloadAudioApi();
    EndProcess();
}

void QuitPlayer() {
    StopMainPlayer();
    WriteSettings();
    for (int i = 0; i < 5; ++i)
        QThread::msleep(1);
    EndProcess();
}

void FatalEnd() { EndProcess(); }
