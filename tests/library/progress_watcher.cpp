/*
 * Samples the import progress window from a zero-interval timer, which fires whenever events are
 * processed; texts are added only when they change, while the title and bar value keep the last
 * reading after the window closes.
 */
#include "progress_watcher.h"

#include "toolkit/controls.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"

ProgressWatcher::ProgressWatcher() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (!tk::IsWindowOpen(ids::ImportProgressWindow))
            return;
        const QString count = tk::ControlText(ids::ImportProgressCount);
        if (counts.isEmpty() || counts.back() != count)
            counts << count;
        const QString file = tk::ControlText(ids::ImportProgressFile);
        if (files.isEmpty() || files.back() != file)
            files << file;
        title = tk::WindowTitle(ids::ImportProgressWindow);
        barValue = tk::ControlValue(ids::ImportProgressBar);
    });
    timer_.start();
}
