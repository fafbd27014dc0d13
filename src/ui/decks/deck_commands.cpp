/*
 * Carries out the main and cue players' commands: it finds the track, asks the player to act, then
 * shows or speaks the answer. Library commands go through SelectedLibraryTrack, which reports its
 * own failures, so an empty path means the user has been told. Display and news change only after
 * the player has accepted a track. Seeks and volume changes speak the value the deck returns, not
 * the one asked for.
 */
#include "ui/decks/deck_commands.h"

#include "analysis/track_measures.h"
#include "audio/automix.h"
#include "audio/deck.h"
#include "audio/main_player.h"
#include "audio/spoken_time.h"
#include "audio/track_news.h"
#include "audio/volume_steps.h"
#include "library/track_import.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "base/os_services.h"
#include "ui/decks/deck_view.h"
#include "ui/shell/ids.h"
#include "ui/library/library_view.h"

#include <cmath>

namespace {

struct LibraryTrack {
    QString path;  // empty: none
    QString news;  // what the screen reader says of it
};

// The selected library row's file, once it is known to hold a byte; none otherwise
// (after telling the user why).
LibraryTrack SelectedLibraryTrack() {
    const int row = SelectedLibraryRowOrSayWhy();
    if (row < 0)
        return {};
    const QString path = RowPaths().at(row);
    // An empty file gets the same message as a missing one.
    if (base::FileSize(path) < 1) {
        tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Fichier introuvable"));
        return {};
    }
    // Cells 0 and 1 are passed as artist and title; a change in the order of the library's columns
    // must be followed here.
    return {path, TrackNews(tk::ListText(ids::LibraryList, row, 0), tk::ListText(ids::LibraryList, row, 1), path)};
}

// A file with bytes that the engine cannot play: the deck plays on as it was.
void SayUnreadable() { tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Fichier illisible")); }

// The new position after a seek, in words; `deck` names the cue player.
void SayPosition(const QString &deck, double seconds) {
    // A negative position is the deck's answer when it has no track to seek in.
    if (seconds < 0)
        tk::Announce(deck + QStringLiteral("Aucun morceau en cours"));
    else
        tk::Announce(deck + SpokenTime(std::llround(seconds)));
}

}  // namespace

void PlaySelectedCommand() {
    if (tk::FocusedControl() == ids::LibraryList)
        PlaySelectedRow();
}

void PlaySelectedRow() {
    const LibraryTrack track = SelectedLibraryTrack();
    if (track.path.isEmpty())
        return;
    // The start comes before any change of display, so a refused file leaves the texts of the
    // track before it.
    if (StartMainTrack(track.path, FileNamePart(track.path))) {
        ShowDeckDisplay(track.news);
        // Its end hands over to the automix: measured first.
        analysis::MeasureEntrySoon(track.path);
    } else {
        SayUnreadable();
    }
}

void CueSelectedCommand() {
    const LibraryTrack track = SelectedLibraryTrack();
    if (track.path.isEmpty())
        return;
    // One key both starts and stops the cue. The row and its file are checked before this, for a
    // stop as well.
    switch (ToggleCueTrack(track.path, FileNamePart(track.path))) {
    case CueToggle::Stopped:
        tk::Announce(QStringLiteral("Préécoute arrêtée"));
        break;
    case CueToggle::CardAbsent:
        tk::Announce(QStringLiteral("Préécoute : carte absente"));
        break;
    case CueToggle::Unreadable:
        SayUnreadable();
        break;
    case CueToggle::Started:
        ShowDeckDisplay(QStringLiteral("Préécoute : ") + track.news);
        break;
    }
}

void StopMainCommand() {
    StopMainPlayer();
    // A stop also gives up an automix move still under way.
    CancelAutomixMove();
    ShowDeckDisplay();
    tk::Announce(QStringLiteral("Arrêt"));
}

void PauseMainCommand() {
    // Resuming is tried first, and a pause only when there was nothing to resume. When both answer
    // false, nothing is playing.
    if (ResumeMainPlayer())
        tk::Announce(QStringLiteral("Lecture"));
    else if (PauseMainPlayer())
        tk::Announce(QStringLiteral("Pause"));
    else
        tk::Announce(QStringLiteral("Aucune lecture"));
}

bool PlayFileFromOutside(const QString &path) {
    if (!StartMainTrack(path, FileNamePart(path)))
        return false;
    TrackEntry known;
    // The result is not needed: the news gets `path` itself, so a file the library does not know
    // can still be named.
    LookupTrack(path, known);
    ShowDeckDisplay(TrackNews(known.artist, known.title, path));
    return true;
}

// SeekDeck takes a distance from the present position, MoveDeckTo a place in the track; both give
// the new position for SayPosition.
void SeekMain(double seconds) { SayPosition(QString(), SeekDeck(DeckId::Main, seconds)); }
void SeekMainTo(double seconds) { SayPosition(QString(), MoveDeckTo(DeckId::Main, seconds)); }
void SeekCue(double seconds) { SayPosition(QStringLiteral("Préécoute : "), SeekDeck(DeckId::Cue, seconds)); }

void ChangeMasterVolume(float step) {
    tk::Announce(QStringLiteral("Volume ") + VolumePercent(ChangeDeckVolume(DeckId::Main, step)));
}

void SetMasterVolume(float volume) {
    tk::Announce(QStringLiteral("Volume ") + VolumePercent(SetDeckVolume(DeckId::Main, volume)));
}

void ChangeCueVolume(float step) {
    tk::Announce(QStringLiteral("Préécoute volume ") + VolumePercent(ChangeDeckVolume(DeckId::Cue, step)));
}
