// What the library list shows: the statement that lists its rows.
#pragma once

#include <optional>

// Columns artist, title, album, duration and path, with the playlist's id bound when it names one.
struct RowQuery {
    const char *sql = nullptr;  // nullptr: no rows
    std::optional<int> playlistId;
};
