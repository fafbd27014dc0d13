// What the library's commands say once they are done, briefly and without moving the focus.
#pragma once

#include <QString>

// "1 morceau importé", "12 morceaux importés"; with entries passed over for a missing file,
// ", 1 fichier introuvable" or ", 2 fichiers introuvables" after it.
QString ImportedNews(int imported, int missing = 0);
// "Trié par titre": `column` is "artist", "title", "album" or "duration", as LoadLibraryView takes it.
QString SortedNews(const QString &column);
// "Playlist Matinale créée".
QString PlaylistCreatedNews(const QString &name);
// The selector's entry chosen and what it lists: "Matinale, 12 morceaux".
QString PlaylistChosenNews(const QString &name, int tracks);
