/*
 * Builds the main window's menus from constant tables that list items, separators and sub-menu
 * bounds in display order. One walker turns each table into toolkit calls, keeping track of
 * whether entries go to the menu or to its open sub-menu. The tables come in two sets because the
 * last menus are added later in start-up; once the first set is built, the choices in force are
 * shown on it.
 */
#include "ui/shell/main_window.h"

#include "toolkit/windows.h"
#include "ui/shell/command.h"
#include "ui/shell/display_commands.h"
#include "ui/shell/ids.h"
#include "ui/decks/automix_choices.h"
#include "ui/decks/speaking_keys.h"

#include <vector>

namespace {

// A menu item, a separator, or the start or end of a sub-menu.
struct Entry {
    // The kind decides which other field counts: `command` for Item, `subMenuTitle` for SubMenu,
    // neither for the two others.
    enum Kind { Item, Separator, SubMenu, SubMenuEnd } kind;
    Command command = {};
    const char *subMenuTitle = nullptr;
};

constexpr Entry Item(Command command) { return {Entry::Item, command}; }
constexpr Entry kSeparator{Entry::Separator};
// The title is kept as a bare pointer, so it must outlive the tables; string literals do.
constexpr Entry SubMenu(const char *title) { return {Entry::SubMenu, {}, title}; }
constexpr Entry kSubMenuEnd{Entry::SubMenuEnd};

struct Menu {
    const char *title;
    std::vector<Entry> entries;
};

// Each SubMenu needs its kSubMenuEnd: without it, the entries after it, up to the end of that
// menu, would land in the sub-menu.
const std::vector<Menu> kMenus = {
    {"Fichier",
     {Item(Command::EmptyLibrary), Item(Command::OpenLibrary), Item(Command::ImportFolder), Item(Command::ImportFiles),
      kSeparator, SubMenu("Playlists..."), Item(Command::NewPlaylist), Item(Command::ImportM3u),
      Item(Command::ExportM3u), kSubMenuEnd, Item(Command::BackupLibrary), Item(Command::FollowedFolders),
      Item(Command::Quit), kSeparator}},
    {"édition",
     {Item(Command::PasteFiles), Item(Command::TakeAutomixEntry), Item(Command::PutAutomixEntry),
      Item(Command::DeleteTracks), Item(Command::DeletePlaylist), kSeparator}},
    {"Affichage",
     {Item(Command::SortByArtist), Item(Command::SortByTitle), Item(Command::SortByAlbum),
      Item(Command::SortByDuration), kSeparator, Item(Command::ZoomIn), Item(Command::ZoomOut),
      Item(Command::ZoomReset), Item(Command::HighContrast),
      Item(Command::ReverseContrast), kSeparator}},
    {"Lecture",
     {Item(Command::Play), Item(Command::StartAutomix), Item(Command::CrossfadeNext), Item(Command::Stop),
      Item(Command::PauseMain), Item(Command::SeekBack), Item(Command::SeekForward), Item(Command::VolumeUp),
      Item(Command::VolumeDown),
      kSeparator, SubMenu("Pré-écoute..."), Item(Command::Cue), Item(Command::CueSeekBack),
      Item(Command::CueSeekForward), Item(Command::CueVolumeUp), Item(Command::CueVolumeDown), kSubMenuEnd,
      kSeparator, Item(Command::SkipSilences), Item(Command::LevelLoudness), Item(Command::MeasureProgress),
      kSeparator}},
    {"Streaming Radio", {Item(Command::OpenRadio), kSeparator}},
    {"Annonces",
     {Item(Command::SpeakMainRemaining), Item(Command::SpeakCueRemaining), Item(Command::SpeakNowAndNext),
      Item(Command::SpeakClock), Item(Command::SpeakQueue), kSeparator, SubMenu("Avertissement de fin de morceau..."),
      Item(Command::EndWarningOff), Item(Command::EndWarning5), Item(Command::EndWarning10),
      Item(Command::EndWarning20), kSubMenuEnd, Item(Command::CrossfadeNews), kSeparator, Item(Command::KeyboardHelp),
      kSeparator}},
};

const std::vector<Menu> kLateMenus = {
    {"Gestion  audio", {Item(Command::AudioSettings), kSeparator}},
    {"A Propos", {Item(Command::About)}},
};

void AddMenus(const std::vector<Menu> &menus) {
    for (const Menu &m : menus) {
        int top = tk::AddMenu(ids::MainWindow, QString::fromUtf8(m.title));
        // `current` is where entries go, `top` the menu itself. In "Fichier", NewPlaylist to
        // ExportM3u go into "Playlists...", then the end mark sets `current` back and
        // BackupLibrary joins "Fichier" again. Both start afresh with each menu.
        int current = top;
        for (const Entry &e : m.entries) {
            switch (e.kind) {
            case Entry::Item:
                // Only the command's number is passed; RunOneTurn casts the number of a command
                // event back to Command.
                tk::AddMenuItem(current, int(e.command));
                break;
            case Entry::Separator:
                tk::AddMenuSeparator(current);
                break;
            case Entry::SubMenu:
                // Hung from `top`, not `current`: sub-menus go one level deep, and one opened
                // inside another would become its neighbour.
                current = tk::AddSubMenu(top, QString::fromUtf8(e.subMenuTitle));
                break;
            case Entry::SubMenuEnd:
                current = top;
                break;
            }
        }
    }
}

}  // namespace

// The items are made before the choices are shown on them. ShowDisplayChoices reads the contrast
// in force, so ApplyDisplayChoices has to run earlier for the marks to be right.
void CreateMainMenus() {
    AddMenus(kMenus);
    ShowSpeechChoices();
    ShowAutomixChoices();
    ShowDisplayChoices();
}

void AppendLateMenus() { AddMenus(kLateMenus); }
