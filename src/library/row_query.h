// What the library list shows: the statement that lists its rows.
#pragma once

#include <QByteArray>
#include <optional>

// Columns artist, title, album, duration and path, with the playlist's id bound as ?1 when it
// names one, and the searched words after it when there are any.
struct RowQuery {
    const char *sql = nullptr;  // nullptr: no rows
    std::optional<int> playlistId;
    QByteArray words;  // UTF-8
};
