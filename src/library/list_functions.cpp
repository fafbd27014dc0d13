#include "library/list_functions.h"

#include "base/french_order.h"
#include "base/search_fold.h"

#include <QString>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

int FrenchCollation(void *, int aBytes, const void *a, int bBytes, const void *b) {
    return base::CompareFrench(QByteArrayView(static_cast<const char *>(a), aBytes),
                               QByteArrayView(static_cast<const char *>(b), bBytes));
}

QByteArrayView TextOf(sqlite3_value *value) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QByteArrayView(text, text ? sqlite3_value_bytes(value) : 0);
}

void DropWords(void *words) { delete static_cast<std::vector<std::u32string> *>(words); }

// words_match(search, cell...): 1 when each word of the search begins a word of one of the
// cells. The search's words are folded once per statement and kept with it.
void WordsMatch(sqlite3_context *context, int argc, sqlite3_value **argv) {
    std::vector<std::u32string> folded;
    const auto *words = static_cast<const std::vector<std::u32string> *>(sqlite3_get_auxdata(context, 0));
    if (!words) {
        folded = base::SearchWords(QString::fromUtf8(TextOf(argv[0])));
        words = &folded;
        // SQLite keeps the copy for the statement's next rows, or drops it at once.
        sqlite3_set_auxdata(context, 0, new std::vector<std::u32string>(folded), DropWords);
    }
    for (const std::u32string &word : *words) {
        bool found = false;
        for (int cell = 1; cell < argc && !found; ++cell)
            found = base::HasWordStartingWith(TextOf(argv[cell]), word);
        if (!found) {
            sqlite3_result_int(context, 0);
            return;
        }
    }
    sqlite3_result_int(context, 1);
}

}  // namespace

bool RegisterListFunctions(sqlite3 *db) {
    return sqlite3_create_collation_v2(db, "french", SQLITE_UTF8, nullptr, FrenchCollation, nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db, "words_match", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, WordsMatch,
                                      nullptr, nullptr, nullptr) == SQLITE_OK;
}
