/*
 * A single constant table ties each command to its handler, menu text, shortcuts and help text,
 * and the functions below are readers of it. At start its texts and keys are handed to the toolkit
 * under the command's integer value; a command given for dispatch is then looked up in the same
 * table and its handler run. The keyboard help is built from the table too, so a key changed in a
 * row changes both the shortcut and its help line. The table is constant, and no state is kept
 * here between calls.
 */
#include "ui/shell/commands.h"

#include "audio/automix.h"
#include "toolkit/controls.h"
#include "toolkit/windows.h"
#include "ui/shell/about_window.h"
#include "ui/shell/display_commands.h"
#include "ui/decks/automix_choices.h"
#include "ui/decks/automix_commands.h"
#include "ui/decks/deck_commands.h"
#include "ui/radio/favourites_window.h"
#include "ui/shell/ids.h"
#include "ui/library/import_commands.h"
#include "ui/shell/key_names.h"
#include "ui/shell/keyboard_help.h"
#include "ui/shell/keyboard_navigation.h"
#include "ui/library/library_file_commands.h"
#include "ui/library/library_view.h"
#include "ui/library/m3u_files.h"
#include "ui/library/playlist_commands.h"
#include "ui/library/word_search.h"
#include "ui/shell/quit.h"
#include "ui/radio/radio_window.h"
#include "ui/decks/speaking_keys.h"

#include <QList>

namespace {

// A shortcut is registered with its exact modifiers, so a key that may arrive with or without
// Shift needs a combination for each case, as the zoom rows have with kCtrl and kCtrlShift.
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAltShift = Qt::AltModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Puts the key first and lets the modifiers be left out, so that a row can say Key(Qt::Key_F3) for
// a bare key and Key(Qt::Key_N, kCtrl) for a combined one.
QKeyCombination Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return QKeyCombination(modifiers, key);
}

// One row of the table. It is filled by position, so the order of the fields is part of the
// format: a field inserted in the middle shifts the values of the rows below, and a row that needs
// a late field such as help must spell out control and mainDeck before it. Fields left off the end
// take the defaults given here.
struct CommandEntry {
    // The row's identity: dispatch searches by it, and its integer value is the number under which
    // the menu text and the shortcuts are registered, the same one that windows pass when they add
    // a menu item.
    Command command;
    // A plain function pointer, without arguments or result. A handler that needs an argument is
    // wrapped in a lambda, which must capture nothing, or it would not convert to this type; the
    // seek rows fix their step of 5.0 that way.
    void (*run)();
    // The menu item's text, its shortcut after a tab; nullptr: the command has no item.
    const char *menuText;
    // The window whose shortcuts raise it, and its keys there.
    int window = ids::MainWindow;
    // The combinations that raise the command, each registered separately. Empty means no shortcut
    // and no line in the keyboard help, even when the command has a menu item, as for the sort
    // commands. The keys named in menuText are display text and are not read for registration, so
    // both must be edited together.
    QList<QKeyCombination> keys = {};
    // The keys act only while this control has the focus; 0: anywhere in the window.
    int control = 0;
    // The command may change what the main deck plays or which automix entry comes next.
    bool mainDeck = false;
    // What the keyboard help says a command without a menu item does.
    const char *help = nullptr;
};

// The order of the rows is the order of the lines within each window's part of the keyboard help.
// A row with keys but no menu text needs a help text, otherwise its help line would name the keys
// and nothing else. The same key may stand in several rows when the window or the control differs:
// Enter plays in the main window, starts a station in the radio window and closes the about
// window.
const CommandEntry kCommands[] = {
    // Fichier
    {Command::EmptyLibrary, EmptyLibrary, "Nouvelle Bibliothèque...\tCtrl+N", ids::MainWindow, {Key(Qt::Key_N, kCtrl)}},
    {Command::OpenLibrary,
     [] {
         // The playlist selector and the list are reloaded only when the call reports success; on
         // false, neither is refreshed here. The reload asks for the "artist" order, the same word
         // the sort by artist command passes.
         if (OpenLibraryFile()) {
             RefreshPlaylistSelector();
             LoadLibraryView(QStringLiteral("artist"));
         }
     }, "&Charger une nouvelle Bibliothèque Musiquale...\tCtrl+O",
     ids::MainWindow, {Key(Qt::Key_O, kCtrl)}},
    {Command::ImportFolder, ImportFolderCommand, "&Ouvrir un Dossier Contenant des fichiers musicaux...\tShift+Ctrl+O",
     ids::MainWindow, {Key(Qt::Key_O, kCtrlShift)}},
    {Command::ImportFiles, ImportChosenFiles, "&Importer un fichier audio .MP3 , M4a, WAV, OGG...\tCtrl+I",
     ids::MainWindow, {Key(Qt::Key_I, kCtrl)}},
    {Command::NewPlaylist, NewPlaylistCommand, "&Nouvelle Playlist...\tCtrl+Shift+N", ids::MainWindow,
     {Key(Qt::Key_N, kCtrlShift)}},
    {Command::ImportM3u, ImportM3uCommand, "&Importer une Playlist .M3U...\tCtrl+Shift+i", ids::MainWindow,
     {Key(Qt::Key_I, kCtrlShift)}},
    {Command::ExportM3u, ExportM3uCommand, "&Exporter une PlayList...\tCtrl+Shift+E", ids::MainWindow,
     {Key(Qt::Key_E, kCtrlShift)}},
    {Command::FollowedFolders, FollowedFoldersCommand, "&Dossiers suivis...", ids::MainWindow},
    {Command::BackupLibrary, BackupLibrary, "&Sauver la Bibliothèque...\tCtrl+S", ids::MainWindow,
     {Key(Qt::Key_S, kCtrl)}},
    {Command::Quit, QuitConfirmation, "&Quitter"},
    // édition
    {Command::PasteFiles, PasteFiles, "&Coller des fichiers Multi-media depuis l'explorateur Windows...\tCtrl+V",
     ids::MainWindow, {Key(Qt::Key_V, kCtrl)}, 0, true},
    {Command::TakeAutomixEntry, TakeAutomixEntryForMove,
     "&Déplacer des fichier dans la liste Automix...\tCtrl+X", ids::MainWindow, {Key(Qt::Key_X, kCtrl)}, 0, true},
    {Command::PutAutomixEntry, PutMovedAutomixEntry,
     "&Coller le fichier déplacé à l'emplacement voulu dans la liste Automix...\tCtrl+Shift+V", ids::MainWindow,
     {Key(Qt::Key_V, kCtrlShift)}, 0, true},
    {Command::DeleteTracks, DeleteKeyCommand, "&Supprimer un fichier de la Bibliothèque...\tDELETE", ids::MainWindow,
     {Key(Qt::Key_Delete)}},
    // In the automix list, Delete means its own entries, never the library rows selected earlier.
    {Command::RemoveAutomixEntries, RemoveSelectedAutomixEntries, nullptr, ids::MainWindow, {Key(Qt::Key_Delete)},
     ids::AutomixList, true, "Retirer les morceaux choisis de la liste Automix"},
    {Command::DeletePlaylist, DeletePlaylistCommand, "&Supprimer une playlist...\tCTRL+DELETE", ids::MainWindow,
     {Key(Qt::Key_Delete, kCtrl)}},
    {Command::AddToPlaylist, AddSelectionToPlaylist, nullptr, ids::MainWindow, {Key(Qt::Key_A, kAlt)}, 0, false,
     "Ajouter les morceaux choisis à une playlist"},
    {Command::AddToAutomix, AddSelectionToAutomix, nullptr, ids::MainWindow, {Key(Qt::Key_J, kCtrl)}, 0, true,
     "Ajouter les morceaux choisis à la liste Automix"},
    // Affichage
    {Command::SortByArtist, [] { SortLibraryCommand(QStringLiteral("artist")); }, "&Trier par artiste...."},
    {Command::SortByTitle, [] { SortLibraryCommand(QStringLiteral("title")); }, "&Trier par Titre...."},
    {Command::SortByAlbum, [] { SortLibraryCommand(QStringLiteral("album")); }, "&Trier par Album...."},
    {Command::SortByDuration, [] { SortLibraryCommand(QStringLiteral("duration")); }, "&Trier par Durée...."},
    // Zoom and contrast, for every window. "+" comes with Maj on many keyboards, "0" on French ones.
    {Command::ZoomIn, ZoomInCommand, "&Zoom avant\tCtrl++", ids::MainWindow,
     {Key(Qt::Key_Plus, kCtrl), Key(Qt::Key_Plus, kCtrlShift), Key(Qt::Key_Equal, kCtrl)}},
    {Command::ZoomOut, ZoomOutCommand, "Zoom a&rrière\tCtrl+-", ids::MainWindow, {Key(Qt::Key_Minus, kCtrl)}},
    {Command::ZoomReset, ZoomResetCommand, "Taille &normale (100 %)\tCtrl+0", ids::MainWindow,
     {Key(Qt::Key_0, kCtrl), Key(Qt::Key_0, kCtrlShift)}},
    {Command::HighContrast, ToggleHighContrastCommand, "Contraste &élevé"},
    {Command::ReverseContrast, ToggleReverseContrastCommand, "Contraste élevé &inversé"},
    // From the search field the arrows, Home and End walk the library list; a list or a
    // selector answers them itself.
    {Command::SelectPrevious, [] { NavigateCommand(Command::SelectPrevious); }, nullptr, ids::MainWindow,
     {Key(Qt::Key_Up)}, 0, false, "Ligne précédente de la liste"},
    {Command::SelectNext, [] { NavigateCommand(Command::SelectNext); }, nullptr, ids::MainWindow, {Key(Qt::Key_Down)},
     0, false, "Ligne suivante de la liste"},
    {Command::SelectFirst, [] { NavigateCommand(Command::SelectFirst); }, nullptr, ids::MainWindow, {Key(Qt::Key_Home)},
     0, false, "Première ligne de la liste"},
    {Command::SelectLast, [] { NavigateCommand(Command::SelectLast); }, nullptr, ids::MainWindow, {Key(Qt::Key_End)},
     0, false, "Dernière ligne de la liste"},
    {Command::WordSearch, WordSearchCommand, nullptr, ids::MainWindow, {Key(Qt::Key_F, kCtrl)}, 0, false,
     "Chercher les mots du champ Recherche dans les artistes, titres et albums"},
    {Command::WholeList, WholeListCommand, nullptr, ids::MainWindow, {Key(Qt::Key_F, kCtrlShift)}, 0, false,
     "Revenir à la liste complète après une recherche"},
    // Lecture
    {Command::Play, PlaySelectedCommand, "&Lancer la lecture simple :\tEnter...", ids::MainWindow,
     {Key(Qt::Key_Return)}, 0, true},
    {Command::StartAutomix, StartAutomixCommand, "&Lancer la lecture avec crossfader...\tMaj+Enter...",
     ids::MainWindow, {Key(Qt::Key_Return, Qt::ShiftModifier)}, 0, true},
    {Command::CrossfadeNext, CrossfadeNextCommand, "&Crossfade vers le morceau suivant...\tCTRL+Enter...",
     ids::MainWindow, {Key(Qt::Key_Return, kCtrl)}, 0, true},
    {Command::Stop, StopMainCommand, "&Escape : Stop la lecture en cours ...", ids::MainWindow, {Key(Qt::Key_Escape)},
     0, true},
    {Command::PauseMain, PauseMainCommand, "&Pause ou reprise de la lecture en cours...\tCtrl+Espace",
     ids::MainWindow, {Key(Qt::Key_Space, kCtrl)}, 0, true},
    {Command::SeekBack, [] { SeekMain(-5.0); },
     "&Reculer de 5 Secondes dans le morceau En cours...\tAlt+Flèche Gauche", ids::MainWindow,
     {Key(Qt::Key_Left, kAlt)}, 0, true},
    {Command::SeekForward, [] { SeekMain(+5.0); },
     "&Avancer de 5 Secondes dans le morceau en cours...\tAlt+Flèche Droite", ids::MainWindow,
     {Key(Qt::Key_Right, kAlt)}, 0, true},
    {Command::VolumeUp, [] { ChangeMasterVolume(+0.05f); },
     "&Haugmenter le volume principal de 5  Pourcent...\tAlt+Flèche Haut", ids::MainWindow, {Key(Qt::Key_Up, kAlt)},
     0, true},
    {Command::VolumeDown, [] { ChangeMasterVolume(-0.05f); },
     "&Diminuer le volume principal de5 Pourcent...\tAlt+Flèche Bas", ids::MainWindow, {Key(Qt::Key_Down, kAlt)}, 0,
     true},
    // Pré-écoute. Window managers take Alt+Shift+arrows (openbox sends the window to another
    // desktop), so each key has a second one that GNOME, KDE, Xfce and openbox leave free.
    {Command::Cue, CueSelectedCommand, "& : lance ou arrête la Préécoute...\tCtrl+P", ids::MainWindow,
     {Key(Qt::Key_P, kCtrl)}},
    {Command::CueSeekBack, [] { SeekCue(-5.0); },
     "&Reculer de 5 Secondes dans le morceau Préécoute En cours...\tAlt+Shift+Flèche Gauche", ids::MainWindow,
     {Key(Qt::Key_Left, kAltShift), Key(Qt::Key_Left, kCtrlShift)}},
    {Command::CueSeekForward, [] { SeekCue(+5.0); },
     "&Avancer de 5 Secondes dans le morceau Préécoute en cours...\tAlt+Shift+Flèche Droite", ids::MainWindow,
     {Key(Qt::Key_Right, kAltShift), Key(Qt::Key_Right, kCtrlShift)}},
    {Command::CueVolumeUp, [] { ChangeCueVolume(+0.05f); },
     "&Haugmenter le volume de la Préécoute de 5  Pourcent...\tAlt+Shift+Flèche Haut", ids::MainWindow,
     {Key(Qt::Key_Up, kAltShift), Key(Qt::Key_Up, kCtrlShift)}},
    {Command::CueVolumeDown, [] { ChangeCueVolume(-0.05f); },
     "&Diminuer le volume de la Préécoute de5 Pourcent...\tAlt+Shift+Flèche Bas", ids::MainWindow,
     {Key(Qt::Key_Down, kAltShift), Key(Qt::Key_Down, kCtrlShift)}},
    // Streaming Radio, and the radio window's own menu and keys
    {Command::OpenRadio, OpenRadioWindow, "&Ouvrir la fenêtre de la Radio."},
    {Command::PlayStation, StartStationCommand, "&Lancer la lecture du Flux...\tEnter...", ids::RadioWindow,
     {Key(Qt::Key_Return)}},
    {Command::StopRadio, StopRadioCommand, "&Escape : Stop la lecture du flux en cours ...", ids::RadioWindow,
     {Key(Qt::Key_Escape)}},
    {Command::RadioVolumeUp, [] { RadioVolumeCommand(+0.05f); },
     "&Haugmenter le volume de 5  Pourcent...\tAlt+Flèche Haut", ids::RadioWindow, {Key(Qt::Key_Up, kAlt)}},
    {Command::RadioVolumeDown, [] { RadioVolumeCommand(-0.05f); },
     "&Diminuer le volume de5 Pourcent...\tAlt+Flèche Bas", ids::RadioWindow, {Key(Qt::Key_Down, kAlt)}},
    {Command::SpeakRadio, [] { SpeakRadio(); }, "&Station et titre en cours\tF3", ids::RadioWindow,
     {Key(Qt::Key_F3)}},
    {Command::OpenFavouritesManager, OpenFavouritesManagerCommand, nullptr, ids::RadioWindow, {Key(Qt::Key_F2)}, 0,
     false, "Gérer les favoris"},
    {Command::CloseRadio, CloseRadioWindowCommand, nullptr, ids::RadioWindow, {Key(Qt::Key_W, kCtrl)}, 0, false,
     "Fermer la fenêtre Radio"},
    {Command::CloseFavouritesManager, CloseFavouritesManager, nullptr, ids::FavouritesWindow,
     {Key(Qt::Key_Escape), Key(Qt::Key_W, kCtrl)}, 0, false, "Fermer la gestion des favoris"},
    {Command::RemoveFavourite, RemoveChosenFavourite, nullptr, ids::FavouritesWindow, {Key(Qt::Key_Delete)},
     ids::FavouritesEditorList, false, "Supprimer le favori choisi"},
    // Annonces: questions answered aloud, without moving the focus, and what is said unasked.
    {Command::SpeakMainRemaining, [] { SpeakMainRemaining(); }, "&Temps restant du morceau en cours\tF3",
     ids::MainWindow, {Key(Qt::Key_F3)}},
    {Command::SpeakCueRemaining, [] { SpeakCueRemaining(); }, "Temps restant de la &Préécoute\tF4", ids::MainWindow,
     {Key(Qt::Key_F4)}},
    {Command::SpeakNowAndNext, [] { SpeakNowAndNext(); }, "&Morceau en cours et suivant\tF5", ids::MainWindow,
     {Key(Qt::Key_F5)}},
    {Command::SpeakClock, [] { SpeakClock(); }, "&Heure\tF6", ids::MainWindow, {Key(Qt::Key_F6)}},
    {Command::SpeakQueue, [] { SpeakQueue(); }, "Durée restante de la &file Automix\tF7", ids::MainWindow,
     {Key(Qt::Key_F7)}},
    {Command::EndWarningOff, [] { ChooseEndWarning(0); }, "&Désactivé"},
    {Command::EndWarning5, [] { ChooseEndWarning(5); }, "&5 secondes"},
    {Command::EndWarning10, [] { ChooseEndWarning(10); }, "&10 secondes"},
    {Command::EndWarning20, [] { ChooseEndWarning(20); }, "&20 secondes"},
    {Command::CrossfadeNews, ToggleCrossfadeNews, "&Annoncer chaque enchaînement Automix"},
    {Command::SkipSilences, ToggleSkipSilences, "Sauter les &silences"},
    {Command::LevelLoudness, ToggleLevelLoudness, "&Volume égalisé"},
    {Command::MeasureProgress, [] { SpeakMeasureProgress(); }, "Progression de l'&analyse"},
    {Command::KeyboardHelp, [] { OpenKeyboardHelp(KeyboardHelpLines()); }, "&Aide clavier\tF11", ids::MainWindow,
     {Key(Qt::Key_F11)}},
    {Command::CloseKeyboardHelp, CloseKeyboardHelp, nullptr, ids::KeyboardHelpWindow,
     {Key(Qt::Key_Escape), Key(Qt::Key_W, kCtrl)}, 0, false, "Fermer l'aide clavier"},
    // Gestion audio: the outputs and the volume are chosen in the main window.
    {Command::AudioSettings, [] { tk::FocusControl(ids::MainOutputSelector); }, "&Sortie audio, volume, Balance."},
    // A Propos
    {Command::About, OpenAboutWindow, "&Info et mise à jour du programme..."},
    {Command::CloseAbout, CloseAboutWindow, nullptr, ids::AboutWindow,
     {Key(Qt::Key_Escape), Key(Qt::Key_Return), Key(Qt::Key_F4, kAlt)}, 0, false, "Fermer la fenêtre À propos"},
};

// Linear search returning a pointer into the static table, which stays valid for the life of the
// program. The first matching row wins, so a command entered twice would run the first handler
// while the keys of both rows were still registered.
const CommandEntry *Find(Command command) {
    for (const CommandEntry &entry : kCommands)
        if (entry.command == command)
            return &entry;
    // Reached for a Command value that has no row; callers must test for it.
    return nullptr;
}

}  // namespace

void DispatchCommand(Command command) {
    const CommandEntry *entry = Find(command);
    // A command without a row is ignored, before anything is cancelled or run.
    if (!entry)
        return;
    // This must come before the handler, so that it works on the deck and the automix list with
    // the prepared advance already taken back. It depends on the row's flag alone, so the advance
    // is cancelled even if the handler then finds nothing to do. The preview and radio rows leave
    // the flag false and do not disturb the automix.
    if (entry->mainDeck)
        CancelAutomixAdvance();
    entry->run();
}

void InstallCommands() {
    for (const CommandEntry &entry : kCommands) {
        // Commands reached by keys alone, such as the word search, have no text to register.
        if (entry.menuText)
            tk::SetCommandText(int(entry.command), QString::fromUtf8(entry.menuText));
        // A row with several keys registers them all under the same number: Escape and Ctrl+W both
        // raise CloseFavouritesManager.
        for (QKeyCombination key : entry.keys) {
            // With a control set, the shortcut is tied to that control and the row's window is not
            // passed on; the window then serves just to place the line in the keyboard help. This
            // is how Delete can be both DeleteTracks for the main window and RemoveAutomixEntries
            // for the automix list.
            if (entry.control)
                tk::AddControlShortcut(entry.control, key, int(entry.command));
            else
                tk::AddShortcut(entry.window, key, int(entry.command));
        }
    }
}

namespace {

// "&Lancer la lecture simple :\tEnter..." reads "Lancer la lecture simple".
QString HelpLabel(const CommandEntry &entry) {
    // The menu text takes precedence: help is read just for rows that have none.
    if (!entry.menuText)
        return QString::fromUtf8(entry.help);
    // Keeps what precedes the first tab, or the whole text when there is no tab, then drops the
    // ampersands that mark the menu's access keys, wherever they stand: "Zoom a&rrière\tCtrl+-"
    // becomes "Zoom arrière".
    QString label = QString::fromUtf8(entry.menuText).section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    const auto trimmable = [](QChar c) { return c.isSpace() || c == QLatin1Char('.') || c == QLatin1Char(':'); };
    // The emptiness test must come first, since back() and front() may not be called on an empty
    // string. Only the ends are trimmed, so the colon inside "Escape : Stop la lecture en cours"
    // stays.
    while (!label.isEmpty() && trimmable(label.back()))
        label.chop(1);
    // Needed where the ampersand stood before punctuation: "& : lance ou arrête la Préécoute..."
    // is " : lance ou arrête la Préécoute" by now, and ends as "lance ou arrête la Préécoute".
    while (!label.isEmpty() && trimmable(label.front()))
        label.remove(0, 1);
    return label;
}

}  // namespace

// Goes through the whole table once per window, so the lines are grouped by window whatever the
// order of the rows. The result is rebuilt at each call and belongs to the caller.
QStringList KeyboardHelpLines() {
    // The windows covered, in the order they are read out. A row whose window is not listed here
    // gets no help line, so a new window with shortcuts needs an entry too.
    const struct {
        int window;
        const char *heading;
    } windows[] = {{ids::MainWindow, "Fenêtre principale"},
                   {ids::RadioWindow, "Fenêtre Radio"},
                   {ids::FavouritesWindow, "Gestion des favoris"},
                   {ids::KeyboardHelpWindow, "Aide clavier"},
                   {ids::AboutWindow, "À propos"}};
    QStringList lines;
    for (const auto &w : windows) {
        // An empty line separates one window's part from the next; none is put before the first.
        if (!lines.isEmpty())
            lines << QString();
        lines << QString::fromUtf8(w.heading) + QStringLiteral(" :");
        for (const CommandEntry &entry : kCommands) {
            // Keys tied to a control are listed under their window like the others, so Delete
            // appears twice for the main window, and the label alone tells the two uses apart.
            if (entry.window != w.window || entry.keys.isEmpty())
                continue;
            QStringList names;
            for (QKeyCombination key : entry.keys)
                names << KeyName(key);
            // For CloseKeyboardHelp this gives the names of Escape and Ctrl+W joined by " ou ",
            // then " : Fermer l'aide clavier".
            lines << names.join(QStringLiteral(" ou ")) + QStringLiteral(" : ") + HelpLabel(entry);
        }
    }
    return lines;
}
