// Records the import progress window's texts each time an import lets the windows repaint.
#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>

class ProgressWatcher {
public:
    ProgressWatcher();
    QStringList counts;   // second line, each change once
    QStringList files;    // first line, each change once
    QString title;
    int barValue = -1;

private:
    QTimer timer_;
};
