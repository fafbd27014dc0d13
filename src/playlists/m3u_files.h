// M3U files on disk: export of a playlist or the whole library, import into a playlist.
#pragma once

#include <QString>

void ExportM3u(const QString &name, const QString &file);
// Path lines of the file; 0 when it cannot be read.
int CountM3uEntries(const QString &file);
void ImportM3u(const QString &file, const QString &name, int total);

void ExportM3uCommand();
void ImportM3uCommand();
