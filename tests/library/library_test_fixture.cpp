/*
 * Builds a small main window over an empty library for each test, and gives the tests several ways
 * to look at the result. SetUp creates the window and its controls, deletes the library files,
 * opens a new database and only then fills the selector and the list from it. ShownRows and
 * SelectorEntries read what the controls display, ListRows runs a query through the row loader,
 * and Query reads the file with plain SQLite. Comparing these shows whether a fault lies in the
 * stored data or in its display.
 */
#include "library_test_fixture.h"

#include "library/database.h"
#include "toolkit/dialogs.h"
#include "library/tag_library.h"
#include "toolkit/controls.h"
#include "toolkit/registry.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"
#include "ui/library/library_file_commands.h"
#include "ui/library/library_recovery.h"
#include "ui/library/library_view.h"
#include "ui/library/playlist_commands.h"

#include <QAbstractItemView>
#include <QFile>
#include <sqlite3.h>

void OpenLibraryDatabaseShowingErrors() { TellLibraryOpening(OpenLibraryDatabase()); }

void LibraryTest::SetUp() {
    // A fatal failure in SetUp makes GoogleTest skip the test body. The music folder is a member
    // of the fixture, so it is deleted with it after TearDown.
    ASSERT_TRUE(music_.isValid());
    ASSERT_TRUE(LoadTagLibrary());
    tk::OpenWindow(ids::MainWindow, QStringLiteral("Ondelys"), 800, 600, tk::WindowCentered | tk::WindowCloseBox);
    tk::CreateTextField(ids::MainWindow, ids::SearchField, QString(), {10, 10, 200, 25}, false);
    tk::CreatePlainList(ids::MainWindow, ids::PlaylistSelector, {10, 40, 200, 200});
    tk::CreateListView(ids::MainWindow, ids::LibraryList, {220, 40, 560, 400},
                       {{QStringLiteral("Artiste"), 25}, {QStringLiteral("Titre"), 25},
                        {QStringLiteral("Album"), 25}, {QStringLiteral("Durée"), 10}},
                       true);
    // Closing comes before the removal, so that no connection keeps using deleted files. The two
    // side files are removed with the main one because they belong to the old database.
    CloseLibraryDatabase();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(LibraryDatabasePath() + QLatin1String(suffix));
    // Tests start without a backup; those that need one make it themselves. The recovery dialogs
    // depend on this, since a backup turns the message into a question.
    QFile::remove(LibraryBackupPath());
    OpenLibraryDatabaseShowingErrors();
    // These two read the database, so they come after the opening.
    RefreshPlaylistSelector();
    LoadLibraryView(QStringLiteral("artist"));
}

void LibraryTest::TearDown() {
    CloseLibraryDatabase();
    tk::CloseWindow(ids::MainWindow);
}

std::vector<QStringList> LibraryTest::ShownRows() {
    std::vector<QStringList> rows;
    for (int row = 0; row < tk::ListCount(ids::LibraryList); ++row) {
        QStringList cells;
        // Four columns, matching the four headers given to the list in SetUp.
        for (int column = 0; column < 4; ++column)
            cells << tk::ListText(ids::LibraryList, row, column);
        rows.push_back(cells);
    }
    return rows;
}

QStringList LibraryTest::SelectorEntries() {
    QStringList entries;
    for (int row = 0; row < tk::ListCount(ids::PlaylistSelector); ++row)
        entries << tk::ListText(ids::PlaylistSelector, row);
    return entries;
}

// Works whether the program has the library open or closed, since it goes to the file by its path.
// Only committed rows are visible to it.
QStringList LibraryTest::Query(const QString &sql) {
    QStringList rows;
    sqlite3 *db = nullptr;
    // Read-only mode does not create a missing file, so a wrong path is a test failure and not an
    // empty database.
    if (sqlite3_open_v2(QFile::encodeName(LibraryDatabasePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it must still be closed.
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open the library for reading";
        return rows;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList cells;
            // A NULL column comes back as an empty text, exactly like ''. A test that must tell
            // them apart wraps the column in quote(), which gives the word NULL.
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
            rows << cells.join(QLatin1Char('|'));
        }
    }
    // The statement goes before its connection, because sqlite3_close refuses to close while one
    // is outstanding. After a failed prepare the pointer is null and finalizing it does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

ListedRows ListRows(const RowQuery &query) {
    // The load gets the path of the library file, and finish() hands over the complete result, so
    // callers need no event loop or waiting of their own.
    RowLoad load;
    load.start(LibraryDatabasePath(), query);
    return load.finish();
}

QStringList ListedPaths(const RowQuery &query) {
    return ListRows(query).paths.toStringList();
}

void ChooseLibraryRows(const std::vector<int> &rows) {
    // Called for its effect and not its result: selecting a row that has not arrived yet would
    // select nothing.
    tk::ListCount(ids::LibraryList);  // the rows still arriving are all in
    auto *view = qobject_cast<QAbstractItemView *>(tk::detail::ControlWidget(ids::LibraryList));
    ASSERT_NE(view, nullptr);
    // The old selection is cleared once. Each row is then added to the new one, and the Rows flag
    // widens the single index in column 0 to the whole row.
    view->selectionModel()->clearSelection();
    for (int row : rows)
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}
