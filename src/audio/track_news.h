// What the screen reader says when a deck starts a track.
#pragma once

#include <QString>

// "Artiste – Titre" when both are known; the title alone when only it is (an untagged
// track's title is its file name); else the file name of `path`.
QString TrackNews(const QString &artist, const QString &title, const QString &path);
