#include "library/tag_read_ahead.h"

#include "library/tag_library.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Results held ready: enough for the workers to go on through a commit that waits for the
// disk (a checkpoint's sync took up to 0.1 s here), a few thousand files.
constexpr int kRing = 8192;
// On a single core each wake-up of the UI thread is a switch of threads: when it has
// caught up it sleeps until this many results wait, not until the next one.
constexpr int kRun = 32;
// Workers a whole ring ahead sleep until the UI thread has taken this many more.
constexpr int kWakeWorkersEvery = 128;

int CoresAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::clamp(CPU_COUNT(&set), 1, 16);
}

// base::FileStamp's clock: seconds since 1970 as read on the local clock.
int64_t LocalStamp(time_t modified) {
    struct tm local {};
    localtime_r(&modified, &local);
    return int64_t(modified) + local.tm_gmtoff;
}

// What ApplyTags gives a fresh entry, with the texts left in UTF-8 as the row stores them.
void FillRow(const FileTags &tags, TrackRow &row) {
    if (!tags.opened)
        return;
    row.title = tags.title;
    row.artist = tags.artist;
    row.album = tags.album;
    row.extra = tags.extra;
    row.seconds = tags.lengthSeconds;
    if (row.title.isEmpty())
        row.title = row.path.mid(row.path.lastIndexOf('/') + 1);
}

void WaitFor(std::atomic<int> &holds, int file) {
    for (int seen = holds.load(); seen != file + 1; seen = holds.load())
        holds.wait(seen);
}

}  // namespace

PreparedFile PrepareFile(const QString &path, const StoredStamps &stored) {
    PreparedFile prepared;
    const QByteArray native = QFile::encodeName(path);
    // Qt's names for the system are UTF-8 on this platform: the stored path is the same bytes.
    QByteArray utf8 = native;
    const auto found = stored.constFind(utf8);
    // A new file is opened at once: the stamp, the frame check and the tags come through
    // the one descriptor. Without blocking, as the name may be a pipe by now; anything else
    // than a regular file is closed unread.
    int fd = -1;
    if (found == stored.constEnd())
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat seen {};
    const bool regular = (fd >= 0 ? fstat(fd, &seen) : stat(native.constData(), &seen)) == 0 &&
                         S_ISREG(seen.st_mode) && seen.st_size >= 1;
    if (!regular) {
        if (fd >= 0)
            ::close(fd);
        return prepared;
    }
    const int64_t stamp = LocalStamp(seen.st_mtime);
    if (found != stored.constEnd() && *found == stamp) {
        prepared.kind = PreparedFile::Unchanged;
        return prepared;
    }
    // A stored file whose stamp moved is opened only now that it is to be read.
    const FileTags tags = ReadRegularFileTags(path, native, fd);
    if (fd >= 0)
        ::close(fd);
    prepared.kind = PreparedFile::ToStore;
    prepared.row.path = std::move(utf8);
    prepared.row.stamp = stamp;
    FillRow(tags, prepared.row);
    return prepared;
}

TagReadAhead::TagReadAhead(const QStringList &files, const StoredStamps &stored)
    : files_(files), stored_(stored), slots_(new Slot[kRing]) {
    const int count = std::min<qsizetype>(CoresAvailable(), files.size());
    for (int i = 0; i < count; ++i)
        workers_.emplace_back([this] { work(); });
}

TagReadAhead::~TagReadAhead() {
    stop_ = true;
    // Lets any worker waiting for room see the stop.
    taken_ = int(files_.size());
    taken_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
}

void TagReadAhead::work() {
    for (;;) {
        const int i = next_.fetch_add(1);
        if (i >= files_.size())
            return;
        for (int taken = taken_.load(); i >= taken + kRing; taken = taken_.load())
            taken_.wait(taken);
        if (stop_)
            return;
        Slot &slot = slots_[i % kRing];
        slot.file = PrepareFile(files_[i], stored_);
        slot.holds = i + 1;
        slot.holds.notify_all();
    }
}

PreparedFile TagReadAhead::take(int i) {
    Slot &slot = slots_[i % kRing];
    if (slot.holds.load() != i + 1) {
        const int last = std::min(i + kRun, int(files_.size())) - 1;
        WaitFor(slots_[last % kRing].holds, last);
        WaitFor(slot.holds, i);
    }
    PreparedFile file = std::move(slot.file);
    taken_ = i + 1;
    if ((i + 1) % kWakeWorkersEvery == 0)
        taken_.notify_all();
    return file;
}
