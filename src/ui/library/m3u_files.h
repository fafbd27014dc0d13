// The M3U commands: export of a playlist or the whole library, import into a playlist.
#pragma once

#include <QString>

// `name` is the selector's entry: a playlist's name or "Toutes les musiques".
void ExportM3u(const QString &name, const QString &file);
// Imports the file's paths, into the playlist `name` unless it is "Toutes les musiques"
// (created when missing); `total` is what the progress window counts to. Once the list shows
// them, says how many tracks came and how many entries were passed over for a missing file.
void ImportM3u(const QString &file, const QString &name, int total);

void ExportM3uCommand();
void ImportM3uCommand();
