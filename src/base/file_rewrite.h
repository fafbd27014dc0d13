// Small files read whole, and files rewritten so that a write that cannot complete leaves
// the old file whole: a full disk, a read-only folder, an I/O error at the flush.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace base {

// Nothing when the file cannot be opened.
std::optional<QByteArray> ReadWholeFile(const QString &path);

enum class Rewrite {
    Beside,  // only through a new file beside it
    // Also in place when the folder refuses a new file but the file itself may be written:
    // the room for the new bytes is reserved first, so a full disk still leaves it whole.
    InPlaceWhenFolderLocked,
};
// Writes a new file beside `path`, flushes it to the disk and renames it over the old one,
// so a kill or a failure at any step leaves the old file whole. Nothing once the file is
// safely on disk, else why not, in French words ("disque plein").
std::optional<QString> ReplaceFile(const QString &path, const QByteArray &content,
                                   Rewrite how = Rewrite::Beside);
// The same for a copy of `from` (read whole) at `to`.
std::optional<QString> ReplaceFileWithCopy(const QString &from, const QString &to);
// A system error (errno) in French words, as ReplaceFile gives it.
QString WriteFailureReason(int error);
// What the user is told of a failed save: "Enregistrement impossible : disque plein", or with
// what was saved, "Enregistrement des réglages impossible : disque plein".
QString SaveFailureText(const QString &reason, const QString &what = {});

// ReplaceFile only when the bytes differ, the folder made when missing. A file unchanged since the last call costs one
// stat. A failure is given back and the next call tries again. UI thread only.
std::optional<QString> WriteIfChanged(const QString &path, const QByteArray &content);

}  // namespace base
