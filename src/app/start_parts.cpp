/*
 * Starts the engine, plug-in, tag library, database and both decks' devices, gathering failures in
 * a StartReport instead of showing them. StartParts must come first, since it fills the audio()
 * table that StartDecksFromSettings then uses to open the devices read from the settings.
 */
#include "app/start_parts.h"

#include "analysis/track_measures.h"
#include "app/engine_images.h"
#include "app/settings.h"
#include "app/sound_server.h"
#include "audio/audio_api.h"
#include "audio/effects.h"
#include "audio/player_state.h"
#include "library/database.h"
#include "library/tag_library.h"

#include <QThread>

namespace {

void InitDevice(int device) { audio().Init(device, 44100, 0, nullptr, nullptr); }

// Takes the report by value and hands it back, so problems gathered earlier stay in front of the
// fatal one.
StartReport Fatal(StartReport report, const QString &text) {
    report.problems.push_back({QStringLiteral("Erreur"), text});
    report.fatal = true;
    return report;
}

}  // namespace

StartReport StartParts() {
    StartReport report;
    InitEffects();

    EngineFiles files = WriteEngineImages();
    // An empty engine path ends the test before any load is tried.
    if (files.engine.isEmpty() || !LoadAudioApi(files.engine))
        return Fatal(report, QStringLiteral("Tessaly-64.dll introuvable"));
    // Device -1 is the default output. The sound server is asked about only after this has failed,
    // to choose between the two texts.
    if (!audio().Init(-1, 44100, 0, nullptr, nullptr))
        return Fatal(report, SoundServerMayAnswer() ? QStringLiteral("Initialisation Audio impossible")
                                                    : QStringLiteral("Initialisation Audio impossible\n") +
                                                          NoSoundServerAdvice());
    // Kept in a named variable so that the buffer behind c_str() outlives the call.
    std::u16string plugin = files.plugin.toStdU16String();
    // Not fatal: the player goes on without the plug-in, and the box shows the engine's error
    // number.
    if (!audio().PluginLoad(plugin.c_str(), AUDIO_UNICODE))
        report.problems.push_back({QStringLiteral("Erreur plugin : "), QString::number(AudioErrorCode())});
    audio().SetConfig(AUDIO_CONFIG_NET_PLAYLIST, 1);
    audio().SetConfig(AUDIO_CONFIG_FLOATDSP, 1);

    if (!LoadTagLibrary())
        report.problems.push_back({QStringLiteral("Erreur"), QStringLiteral("Impossible de charger libtag_c-2.dll")});
    report.library = OpenLibraryDatabase();
    // Both cores' idle time measures the library; the player never waits for it.
    analysis::StartTrackMeasures();

    PlayerState &p = player();
    p.main.channel = p.cue.channel = 0;
    p.main.device = 1;
    p.cue.device = 2;
    InitDevice(1);
    audio().SetDevice(2);
    InitDevice(2);
    // Opening the cue deck's card selected device 2; later calls that use the current device must
    // find the main deck's again.
    audio().SetDevice(1);
    QThread::msleep(100);
    return report;
}

void StartDecksFromSettings() {
    PlayerState &p = player();
    p.main.channel = p.cue.channel = 0;
    // Set before ReadSettings, so that a deck whose device it leaves alone opens on the default
    // output.
    p.main.device = p.cue.device = -1;
    ReadSettings();
    // The table is empty when the engine did not load, and calling through a null Init would
    // crash.
    if (audio().Init) {
        audio().SetDevice(p.main.device);
        InitDevice(p.main.device);
        audio().SetDevice(p.cue.device);
        InitDevice(p.cue.device);
    }
}
