/*
 * Turns the outcome of opening the library into message boxes and, when the file is damaged, finds
 * another library to use. TellLibraryOpening calls Recover at most once, then its switch explains
 * whatever came of that, so a backup that opens read-only gets its own box as well. Callers must
 * go on with the returned opening, as the one passed in may have been replaced.
 */
#include "ui/library/library_recovery.h"

#include "library/library_files.h"
#include "toolkit/dialogs.h"

#include <QFileInfo>

namespace {

const QString kTitle = QStringLiteral("Bibliothèque");

QString KeptText(const LibraryOpening &damaged) {
    // Both values go in with one arg() call: a "%2" inside the reason is then not taken for a
    // marker. Only the kept file's name is shown, without its folder.
    return QStringLiteral("La bibliothèque ne peut pas être lue : %1.\r\nElle est gardée sous le nom « %2 ».")
        .arg(damaged.reason, QFileInfo(damaged.keptAs).fileName());
}

// The backup when the user chooses it and it opens; else a new empty library.
LibraryOpening Recover(const LibraryOpening &damaged) {
    if (LibraryBackupExists()) {
        const tk::Answer answer = tk::dialogs().askYesNo(
            QStringLiteral("Bibliothèque endommagée"),
            KeptText(damaged) + QStringLiteral("\r\nCharger la sauvegarde (bibliotheque.backup) ?\r\n"
                                               "Oui : charger la sauvegarde. Non : commencer une bibliothèque vide."));
        // Any other answer skips to the new empty library at the end.
        if (answer == tk::Answer::Yes) {
            LibraryOpening backup = LoadLibraryBackup();
            // ReadOnly passes this test and counts as loaded; the caller's switch then says that
            // changes will not be stored.
            if (backup.outcome != LibraryOpening::Damaged && backup.outcome != LibraryOpening::Unusable) {
                tk::MessageBox(kTitle, QStringLiteral("Sauvegarde chargée"));
                return backup;
            }
            // The box announces the empty library, and control falls through to the opening below.
            tk::MessageBox(QStringLiteral("Erreur"),
                           QStringLiteral("La sauvegarde ne peut pas être chargée : %1.\r\n"
                                          "Une bibliothèque vide est commencée.")
                               .arg(backup.reason),
                           tk::Icon::Error);
        }
    } else {
        tk::MessageBox(QStringLiteral("Bibliothèque endommagée"),
                       KeptText(damaged) + QStringLiteral("\r\nUne bibliothèque vide est commencée."), tk::Icon::Error);
    }
    // The damaged file and a damaged backup's copy are out of the way: this one is new.
    return OpenLibraryDatabase();
}

}  // namespace

LibraryOpening TellLibraryOpening(LibraryOpening opening) {
    // Not a loop: if what Recover gives is damaged again, the switch reports it as an error.
    if (opening.outcome == LibraryOpening::Damaged)
        opening = Recover(opening);
    switch (opening.outcome) {
    case LibraryOpening::Opened:
        break;
    case LibraryOpening::ReadOnly:
        tk::MessageBox(kTitle,
                       QStringLiteral("La bibliothèque est ouverte en lecture seule (%1) : elle se lit et se joue, "
                                      "mais aucune modification n'y sera enregistrée.")
                           .arg(opening.reason));
        break;
    case LibraryOpening::Damaged:
    // Damaged reaches this point only when the recovery itself ended so; both outcomes leave the
    // user without a library to store in.
    case LibraryOpening::Unusable:
        tk::MessageBox(QStringLiteral("Erreur"),
                       QStringLiteral("Impossible d'ouvrir la bibliothèque : %1.\r\n"
                                      "La liste reste vide et rien n'y sera enregistré.")
                           .arg(opening.reason),
                       tk::Icon::Error);
        break;
    }
    return opening;
}
