#include "heard_news.h"

#include "library/row_loading.h"
#include "toolkit/announce.h"
#include "ui/library/library_view.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <utility>

namespace {

QStringList heard;  // UI thread only

void Hear(const QString &text) {
    // News waits for the list: told while rows arrive, it would be cut by the row read next.
    EXPECT_FALSE(listing().load.running()) << text.toStdString();
    heard << text;
}

}  // namespace

HeardNews::HeardNews() {
    heard.clear();
    tk::SetAnnouncementWitness(Hear);
}

HeardNews::~HeardNews() { tk::SetAnnouncementWitness(nullptr); }

QStringList HeardNews::told() {
    QElapsedTimer since;
    since.start();
    do {
        QCoreApplication::processEvents();
        AdvanceLibraryLoad();
        if (LibraryLoading())
            QThread::msleep(1);
    } while (LibraryLoading() && since.elapsed() < 5000);
    return std::exchange(heard, {});
}
