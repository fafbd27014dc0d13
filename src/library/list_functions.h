// What the list's statements call on the reading connection: the French collation
// ("ORDER BY artist COLLATE french") and the word search ("words_match(?, artist, title, album)").
// Neither is stored in the file: no index or view names them, so any SQLite can still open it.
#pragma once

struct sqlite3;

// False when SQLite refused one of them.
bool RegisterListFunctions(sqlite3 *db);
