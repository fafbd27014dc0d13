// A folder import: the walk that finds the audio files, then the files brought in one
// step at a time, so that whoever runs it can show how far it is and keep the loop alive.
#pragma once

#include "library/import_statements.h"
#include "library/tag_read_ahead.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Whether folder walks descend into sub-folders; the last folder import's answer.
bool RecurseSubfolders();
void SetRecurseSubfolders(bool recurse);

// The audio files of a folder walk in the order the walk meets them (depth first),
// and the folders it went through.
struct FolderWalk {
    QStringList files, folders;
};
FolderWalk WalkFolder(const QString &folder);
// The same with its own answer about sub-folders: any thread (it reads only the disk).
FolderWalk WalkFolder(const QString &folder, bool subfolders);

// Imports the files of a walk in order, each as ImportFile does: the read-ahead workers
// read the files, step() stores what they found. UI thread only; the workers are joined
// and the last rows committed when the import ends or is destroyed.
class FolderImport {
public:
    // Adds every imported file to `playlist` when one is given.
    FolderImport(FolderWalk walk, std::optional<int> playlist);
    FolderImport(const FolderImport &) = delete;
    FolderImport &operator=(const FolderImport &) = delete;

    bool finished() const { return done_ == int(walk_.files.size()); }
    // Imports the next file. Gives the database's text when its membership could not be stored.
    std::optional<QString> step();
    // Makes what was stored so far durable and visible (what a progress display counts).
    void commit() { batch_.commit(); }

    int done() const { return done_; }
    int total() const { return int(walk_.files.size()); }
    // Files stepped over that are in the library now: all but those without a byte.
    int imported() const { return imported_; }
    // Of them, those whose row was written (new, or changed since the library read them).
    int stored() const { return written_; }
    // The file name of the last file stepped over.
    QString lastFileName() const;

private:
    FolderWalk walk_;
    std::optional<int> playlist_;
    StoredStamps stored_;
    int done_ = 0;
    int imported_ = 0;
    int written_ = 0;
    TrackBatch batch_;
    // Declared last, so destroyed first: its workers are joined while the walk and the
    // stamps they read are still there.
    std::unique_ptr<TagReadAhead> readAhead_;
};
