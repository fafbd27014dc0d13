// Every command of the player, and the one table that gives each its menu text, its keys
// and what it does: the menus, the shortcuts and the dispatch all read that table.
#pragma once

#include <QString>

enum class Command : int {
    OpenRadio = 1,
    CloseRadio = 2,
    EmptyLibrary = 11,
    NewPlaylist = 12,
    OpenLibrary = 13,
    BackupLibrary = 14,
    ImportM3u = 15,
    ImportFiles = 16,
    ImportFolder = 17,
    ExportM3u = 19,
    AudioSettings = 25,
    Quit = 27,
    SelectPrevious = 31,
    SelectNext = 32,
    SelectFirst = 33,
    SelectLast = 34,
    DeleteTracks = 35,
    DeletePlaylist = 36,
    Play = 40,
    StartAutomix = 41,
    CrossfadeNext = 42,
    Cue = 43,
    Stop = 44,
    SeekBack = 45,
    SeekForward = 46,
    VolumeUp = 47,
    VolumeDown = 48,
    CueSeekBack = 49,
    CueSeekForward = 50,
    CueVolumeUp = 51,
    CueVolumeDown = 52,
    AddToAutomix = 53,
    PasteFiles = 59,
    TakeAutomixEntry = 60,
    PutAutomixEntry = 61,
    SortByArtist = 70,
    SortByTitle = 71,
    SortByAlbum = 72,
    SortByDuration = 73,
    PlayStation = 80,
    RadioVolumeUp = 81,
    RadioVolumeDown = 82,
    StopRadio = 85,
    OpenFavouritesManager = 88,
    CloseFavouritesManager = 95,
    RemoveFavourite = 96,
    AddToPlaylist = 3000,
    About = 7053,
};

// Runs the command's handler; a command that may change what the main deck plays or which
// automix entry comes next first takes back an advance prepared ahead and not yet heard.
void DispatchCommand(Command command);
// The text of the command's menu item, its shortcut shown after a tab.
QString CommandMenuText(Command command);
// Installs the shortcuts of every command that belongs to `window`.
void AddCommandShortcuts(int window);
// A menu item of `menu` for the command.
void AddCommandMenuItem(int menu, Command command);
