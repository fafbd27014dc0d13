#include "library/tag_library.h"

#include "library/mpeg_frames.h"

#include "base/os_services.h"

#include <QByteArrayView>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The binding's handles are opaque.
using TagLib_File = void;
using TagLib_Tag = void;
using TagLib_AudioProperties = void;

// Signatures of the C binding's functions; its strings are UTF-8 once
// taglib_set_strings_unicode(1) has been called.
struct TagFunctions {
    void (*setStringsUnicode)(int) = nullptr;
    TagLib_File *(*fileNew)(const char *) = nullptr;
    TagLib_Tag *(*fileTag)(const TagLib_File *) = nullptr;
    char *(*tagTitle)(const TagLib_Tag *) = nullptr;
    char *(*tagArtist)(const TagLib_Tag *) = nullptr;
    char *(*tagAlbum)(const TagLib_Tag *) = nullptr;
    int (*fileIsValid)(const TagLib_File *) = nullptr;
    void (*fileFree)(TagLib_File *) = nullptr;
    void (*free)(void *) = nullptr;
    void (*setStringManagement)(int) = nullptr;
    const TagLib_AudioProperties *(*audioProperties)(const TagLib_File *) = nullptr;
    int (*length)(const TagLib_AudioProperties *) = nullptr;
};

// Written once by LoadTagLibrary on the UI thread, before any import starts the read-ahead
// workers, which only read them.
TagFunctions gTag;
bool gLoaded = false;
// Counted by whichever thread opens a file.
std::atomic<long> gOpened{0};

template <typename F>
bool Resolve(void *library, const char *name, F &target) {
    target = reinterpret_cast<F>(base::LibraryFunction(library, name));
    return target != nullptr;
}

// The binding reads an .mp3 as MPEG audio and scans all of it for a frame: a file
// without frames near its start (zero-filled, random bytes, another format renamed)
// is not opened, and is stored without tags like any file the binding cannot read.
// `fd` is a descriptor of the file, or -1 to open it here.
bool LooksLikeAudio(const QString &path, const QByteArray &native, int fd) {
    if (!IsMp3Name(path))
        return true;
    const bool own = fd < 0;
    if (own)
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    auto readAt = [fd](qint64 at, qint64 size) {
        QByteArray bytes(size, Qt::Uninitialized);
        const ssize_t got = ::pread(fd, bytes.data(), size_t(size), at);
        bytes.truncate(got < 0 ? 0 : got);
        return bytes;
    };
    // Frames found in the first few kilobytes after the tags are found in the whole
    // window, which is read only when they are not.
    constexpr qint64 kFirst = 4096, kWindow = 128 * 1024;
    // One read holds the tags and the first kilobytes of audio of most files; the
    // checks look at it in place.
    char first[2 * kFirst];
    const ssize_t got = ::pread(fd, first, sizeof first, 0);
    const qint64 held = got < 0 ? 0 : got;
    auto bytesAt = [&](qint64 at, qint64 size) {
        if (at + size <= held || held < qint64(sizeof first)) {
            const qint64 from = std::min(at, held);
            return QByteArray::fromRawData(first + from, std::min(size, held - from));
        }
        return readAt(at, size);
    };
    // Some taggers leave a second tag after the first.
    qint64 audio = 0;
    for (int tag = 0; tag < 4; ++tag) {
        const qint64 size = Id3v2TagSize(bytesAt(audio, 10));
        if (size == 0)
            break;
        audio += size;
    }
    const bool audible = HoldsMpegFrames(bytesAt(audio, kFirst)) || HoldsMpegFrames(readAt(audio, kWindow));
    if (own)
        ::close(fd);
    return audible;
}

}  // namespace

bool LoadTagLibrary() {
    if (gLoaded)
        return true;
    void *library = nullptr;
    for (const char *name : {"libtag_c.so.0", "libtag_c.so.2", "libtag_c.so.1", "libtag_c.so"}) {
        library = base::LoadLibrary(QString::fromLatin1(name));
        if (library)
            break;
    }
    if (!library)
        return false;
    TagFunctions f;
    bool ok = Resolve(library, "taglib_set_strings_unicode", f.setStringsUnicode) &&
              Resolve(library, "taglib_file_new", f.fileNew) &&
              Resolve(library, "taglib_file_tag", f.fileTag) &&
              Resolve(library, "taglib_tag_title", f.tagTitle) &&
              Resolve(library, "taglib_tag_artist", f.tagArtist) &&
              Resolve(library, "taglib_tag_album", f.tagAlbum) &&
              Resolve(library, "taglib_file_is_valid", f.fileIsValid) &&
              Resolve(library, "taglib_file_free", f.fileFree) &&
              Resolve(library, "taglib_free", f.free) &&
              Resolve(library, "taglib_set_string_management_enabled", f.setStringManagement) &&
              Resolve(library, "taglib_file_audioproperties", f.audioProperties) &&
              Resolve(library, "taglib_audioproperties_length", f.length);
    if (!ok) {
        base::FreeLibrary(library);
        return false;
    }
    f.setStringsUnicode(1);
    // taglib_tag_free_strings frees every string of every thread at once; with the
    // binding's bookkeeping off each caller frees its own, so reads may run in parallel.
    f.setStringManagement(0);
    gTag = f;
    gLoaded = true;
    return true;
}

long TagFilesOpened() {
    return gOpened.load();
}

bool IsMp3Name(const QString &path) {
    return path.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive);
}

FileTags ReadFileTags(const QString &path) {
    FileTags tags;
    if (!gLoaded)
        return tags;
    const QByteArray native = QFile::encodeName(path);
    // The binding opens whatever the name leads to and would wait for ever on a pipe
    // (or read a folder): a file swapped for one since the walk saw it is skipped.
    struct stat seen {};
    if (stat(native.constData(), &seen) != 0 || !S_ISREG(seen.st_mode))
        return tags;
    return ReadRegularFileTags(path, native);
}

FileTags ReadRegularFileTags(const QString &path, const QByteArray &native, int fd) {
    FileTags tags;
    if (!gLoaded || !LooksLikeAudio(path, native, fd))
        return tags;
    gOpened.fetch_add(1);
    TagLib_File *file = gTag.fileNew(native.constData());
    if (!file)
        return tags;
    if (!gTag.fileIsValid(file)) {
        gTag.fileFree(file);
        return tags;
    }
    tags.opened = true;
    if (const TagLib_Tag *tag = gTag.fileTag(file)) {
        auto take = [](char *text, bool &has, QByteArray &into) {
            if (!text)
                return;
            has = true;
            into = QByteArray(text);
            // Kept as a trip through QString leaves it: valid UTF-8 without a byte order mark.
            if (into.startsWith("\xEF\xBB\xBF") || !QByteArrayView(into).isValidUtf8())
                into = QString::fromUtf8(into).toUtf8();
            gTag.free(text);
        };
        take(gTag.tagTitle(tag), tags.hasTitle, tags.title);
        take(gTag.tagArtist(tag), tags.hasArtist, tags.artist);
        take(gTag.tagAlbum(tag), tags.hasAlbum, tags.album);
    }
    if (const TagLib_AudioProperties *properties = gTag.audioProperties(file))
        tags.lengthSeconds = gTag.length(properties);
    gTag.fileFree(file);
    return tags;
}
