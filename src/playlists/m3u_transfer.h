// M3U files on disk: a playlist or the whole library written out, a list read back in.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// How an export ended; `error` holds what to tell the user when writing failed
// ("Enregistrement impossible : disque plein"); the earlier file is then left whole.
struct M3uExport {
    enum Outcome { Exported, CannotCreate, PlaylistNotFound, WriteFailed } outcome = Exported;
    QString error;
};
// Writes the playlist of that name, or the whole library when there is no name, to `file`.
// A playlist not found leaves a list without tracks.
M3uExport WriteM3uFile(const std::optional<QString> &playlistName, const QString &file);

// The file's path lines; nothing when it cannot be read.
std::optional<QStringList> ReadM3uFile(const QString &file);
// Path lines of the file; 0 when it cannot be read.
int CountM3uEntries(const QString &file);

// An M3U list's paths brought into the library one step at a time, each also added to
// `playlist` when one is given. A path the library does not hold and whose file is missing
// (no file of a byte or more) is passed over: its row would be blank. A path the library
// holds is taken whatever its file, so that a list exported and imported again comes back
// whole while some of its files are out of reach. UI thread only.
class M3uImport {
public:
    M3uImport(QStringList paths, std::optional<int> playlist) : paths_(std::move(paths)), playlist_(playlist) {}

    bool finished() const { return next_ == paths_.size(); }
    // Imports the next path unless the library holds it; gives the database's text when
    // its membership could not be stored.
    std::optional<QString> step();
    // Paths stepped over.
    int done() const { return int(next_); }
    // Paths taken into the library (and the playlist), and paths passed over for a missing file.
    int imported() const { return imported_; }
    int missing() const { return missing_; }
    // The file name of the last path stepped over.
    QString lastFileName() const;

private:
    QStringList paths_;
    std::optional<int> playlist_;
    qsizetype next_ = 0;
    int imported_ = 0;
    int missing_ = 0;
};
