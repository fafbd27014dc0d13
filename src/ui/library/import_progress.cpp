/*
 * Shows how far an import has come and paces the repaints made during it. The window is opened
 * first, rewritten by ShowImportProgress as files pass, then closed with the main window activated
 * again. ImportRepaints does not depend on that window, so an import run without it still lets the
 * other windows repaint.
 */
#include "ui/library/import_progress.h"

#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "toolkit/layouts.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"

void OpenImportProgress() {
    tk::OpenWindow(ids::ImportProgressWindow, QStringLiteral("Importation de la bibliothèque"), 550, 120,
                   tk::WindowCentered | tk::WindowCloseBox);
    tk::CreateTextLabel(ids::ImportProgressWindow, ids::ImportProgressFile, QStringLiteral("Préparation..."),
                        {}, false);
    tk::CreateTextLabel(ids::ImportProgressWindow, ids::ImportProgressCount, QStringLiteral("0 / 0 morceaux"),
                        {}, false);
    // The bar gives screen readers a value to announce while the texts change.
    tk::CreateProgressBar(ids::ImportProgressWindow, ids::ImportProgressBar, {});
    tk::SetAccessibleName(ids::ImportProgressBar, QStringLiteral("Importation de la bibliothèque"));
    // The total arrives with the first ShowImportProgress.
    tk::SetControlRange(ids::ImportProgressBar, 0, 0);
    tk::LayOut(ids::ImportProgressWindow,
               tk::Stack({ids::ImportProgressFile, ids::ImportProgressCount, ids::ImportProgressBar, tk::Stretch()}));
}

void ShowImportProgress(const QString &fileName, int done, int total) {
    tk::SetControlText(ids::ImportProgressFile, fileName);
    tk::SetControlText(ids::ImportProgressCount, QStringLiteral("%1 / %2").arg(done).arg(total));
    // The range is set before the value, which would otherwise fall outside the initial 0 to 0.
    tk::SetControlRange(ids::ImportProgressBar, 0, total);
    tk::SetControlValue(ids::ImportProgressBar, done);
}

void CloseImportProgress() {
    tk::CloseWindow(ids::ImportProgressWindow);
    // The keyboard goes back where the import was asked for.
    tk::ActivateWindow(ids::MainWindow);
}

ImportRepaints::~ImportRepaints() {
    tk::DiscardPendingEvents();
}

bool ImportRepaints::due() const {
    // The timer is invalid until the first repaint(), which makes the first file due at once.
    return !sinceLast_.isValid() || sinceLast_.elapsed() >= 20;
}

void ImportRepaints::repaint() {
    tk::DiscardPendingEvents();
    // Started after the events have run, so the 20 ms are left to the import however long the
    // painting took.
    sinceLast_.start();
}
