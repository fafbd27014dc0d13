// The folder walk's statements: a folder's stored stamps, rows written in batches.
#include "library_test_fixture.h"

#include "library/database.h"
#include "library/import_statements.h"
#include "library/statements.h"
#include "library/track_import.h"
#include "scripted_dialogs.h"
#include "ui/library/import_commands.h"

#include <map>
#include <sqlite3.h>

namespace {

// Artist, album and duration are the same in each row, so the expected strings below differ only
// by path, title and stamp.
TrackRow Row(const char *path, const char *title, int64_t stamp) {
    TrackRow row{path, "Artiste", title, "Album", 3};
    row.stamp = stamp;
    return row;
}

}  // namespace

using ImportStatementsTest = LibraryTest;

// A folder's own files are those directly inside it: "/m/a/b/z.mp3" counts for "/m/a/b" but not
// for "/m/a". The neighbours "/m/a b", "/m/a-c" and "/m/a0" are there because space and '-' sort
// just before '/' and '0' just after it, where a loose range or prefix test would let them in. The
// file stored as "/m/a" itself belongs to "/m".
TEST_F(ImportStatementsTest, AFoldersStampsAreThoseOfItsOwnFiles) {
    const std::map<QString, int64_t> stored = {
        {"/m/a/x.mp3", 1},   {"/m/a/y.ogg", 2},  {"/m/a/b/z.mp3", 3}, {"/m/a b/w.mp3", 4}, {"/m/a0/v.mp3", 5},
        {"/m/a-c/u.mp3", 6}, {"/m/ab.mp3", 7},   {"/m/a", 8},         {"/m/é/t.mp3", 9},   {"/n/a/x.mp3", 10},
    };
    for (const auto &[path, stamp] : stored) {
        TrackEntry entry;
        entry.path = path;
        ASSERT_TRUE(UpsertTrack(entry, stamp));
    }
    const struct {
        const char *folder;
        std::map<QByteArray, int64_t> stamps;
    } cases[] = {
        {"/m/a", {{"/m/a/x.mp3", 1}, {"/m/a/y.ogg", 2}}},
        {"/m/a/", {{"/m/a/x.mp3", 1}, {"/m/a/y.ogg", 2}}},
        {"/m/a/b", {{"/m/a/b/z.mp3", 3}}},
        {"/m", {{"/m/ab.mp3", 7}, {"/m/a", 8}}},
        {"/m/é", {{"/m/é/t.mp3", 9}}},
        {"/m/none", {}},
    };
    for (const auto &c : cases) {
        StoredStamps stamps;
        SelectFolderStamps(QString::fromUtf8(c.folder), stamps);
        // Comparing whole maps makes a stamp too many fail as surely as one missing.
        const std::map<QByteArray, int64_t> found(stamps.keyValueBegin(), stamps.keyValueEnd());
        EXPECT_EQ(found, c.stamps) << c.folder;
    }
}

TEST_F(ImportStatementsTest, BatchedRowsAreStoredInOrderAndSeenOnceCommitted) {
    const QString kStored = QStringLiteral("SELECT path, artist, title, album, duration, modified FROM tracks ORDER BY rowid");
    TrackBatch batch;
    batch.store(Row("/m/2.mp3", "Deux", 20));
    batch.store(Row("/m/1.mp3", "Un", 10));
    // Rows stored but not yet committed must not show in a query.
    EXPECT_TRUE(Query(kStored).isEmpty());
    batch.commit();
    // The same batch takes rows again after a commit, and the quotes in the title must come back
    // unchanged.
    batch.store(Row("/m/3.mp3", "Trois 'é'", 30));
    batch.commit();
    EXPECT_EQ(Query(kStored), (QStringList{"/m/2.mp3|Artiste|Deux|Album|3|20", "/m/1.mp3|Artiste|Un|Album|3|10",
                                           "/m/3.mp3|Artiste|Trois 'é'|Album|3|30"}));
}

// A transaction the database gives up at its commit loses no row: each is written
// again by itself, and none is reported as lost.
TEST_F(ImportStatementsTest, ATransactionLostAtItsCommitIsWrittenAgainRowByRow) {
    // A non-zero return from the hook makes SQLite roll the commit back. The first commit finds 1
    // and is refused, leaving 0; later ones pass and take the count below zero, which proves that
    // something was committed after the refusal.
    int refusals = 1;
    sqlite3_commit_hook(
        Connection(UpsertConnection), [](void *left) { return (*static_cast<int *>(left))-- > 0 ? 1 : 0; },
        &refusals);
    ForgetStoreFailures();
    {
        test::DialogScript noBox;
        TrackBatch batch;
        for (const char *path : {"/m/c.mp3", "/m/a.mp3", "/m/b.mp3"})
            batch.store(Row(path, "T", 1));
        batch.commit();
        ReportStoreFailures();
    }
    // The hook points at a local of this test, so it is taken off before that local goes.
    sqlite3_commit_hook(Connection(UpsertConnection), nullptr, nullptr);
    EXPECT_LT(refusals, 0);
    EXPECT_EQ(Query(QStringLiteral("SELECT path FROM tracks ORDER BY rowid")),
              (QStringList{"/m/c.mp3", "/m/a.mp3", "/m/b.mp3"}));
}

// After a row fails, the batch keeps what it had and goes on one statement a row,
// each failure counted for the one box at the end.
TEST_F(ImportStatementsTest, ARowThatFailsKeepsTheRowsBeforeAndAfterIt) {
    sqlite3 *upsert = Connection(UpsertConnection);
    ForgetStoreFailures();
    {
        TrackBatch batch;
        batch.store(Row("/m/1.mp3", "Un", 1));
        batch.commit();
        // This row is still uncommitted when the connection turns read-only, yet it must survive
        // the failure of the next one.
        batch.store(Row("/m/2.mp3", "Deux", 1));
        ASSERT_EQ(sqlite3_exec(upsert, "PRAGMA query_only=1", nullptr, nullptr, nullptr), SQLITE_OK);
        batch.store(Row("/m/3.mp3", "Trois", 1));
        batch.store(Row("/m/4.mp3", "Quatre", 1));
        ASSERT_EQ(sqlite3_exec(upsert, "PRAGMA query_only=0", nullptr, nullptr, nullptr), SQLITE_OK);
        batch.store(Row("/m/5.mp3", "Cinq", 1));
        // Row 5 is seen without a commit, since after a failure each row is written at once.
        EXPECT_EQ(Query(QStringLiteral("SELECT path FROM tracks ORDER BY rowid")),
                  (QStringList{"/m/1.mp3", "/m/2.mp3", "/m/5.mp3"}));
    }
    test::DialogScript script;
    // Rows 3 and 4 both failed, but a single message is expected.
    script.message(QStringLiteral("Erreur"), QStringLiteral("La bibliothèque est en lecture seule : la modification n'est pas enregistrée (attempt to write a readonly database)"));
    ReportStoreFailures();
}
