// The playlist selector (control 9) and the playlist commands over the playlist store.
#pragma once

#include <QString>
#include <optional>

// "Toutes les musiques" then every playlist name in name order; nothing selected.
void RefreshPlaylistSelector();
// The text of the playlist selector's selected entry; nothing when none is selected.
std::optional<QString> SelectedPlaylistName();
// Strips surrounding spaces; false for a blank name or a failed insert ("Erreur SQL").
bool CreatePlaylist(const QString &name);
// Shows "SQL" with the database's text when the insert fails, and returns false.
bool AddTrackToPlaylist(const QString &path, int id);
// The choose-playlist dialog: the chosen playlist's id, or -1; `name` receives its name.
int ChoosePlaylist(QString *name = nullptr);

// Commands.
void AddSelectionToPlaylist();
void NewPlaylistCommand();
void DeletePlaylistCommand();
// Any event of the playlist selector.
void PlaylistSelectorEvent();
