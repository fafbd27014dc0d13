#include "library/tag_library.h"

#include "library/mpeg_frames.h"

#include <QByteArrayView>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/infotag.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tfile.h>
#include <taglib/tag.h>
#include <taglib/tiostream.h>
#include <taglib/tpropertymap.h>

namespace {

// Counted by whichever thread opens a file.
std::atomic<long> gOpened{0};

// TagLib prints to stderr on every damaged file; an import of a damaged collection
// would flood the terminal.
class QuietListener : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String &) override {}
};

// A WAV's INFO chunk has no encoding of its own: TagLib reads it as Latin-1, but taggers
// (ffmpeg among them) write UTF-8. Texts that are valid UTF-8 are read as UTF-8.
class InfoTexts : public TagLib::RIFF::Info::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector &data) const override {
        TagLib::ByteVector bytes = data;
        while (!bytes.isEmpty() && bytes[bytes.size() - 1] == '\0')
            bytes.resize(bytes.size() - 1);
        if (QByteArrayView(bytes.data(), bytes.size()).isValidUtf8())
            return TagLib::String(bytes, TagLib::String::UTF8);
        return TagLib::String(bytes, TagLib::String::Latin1);
    }
};

// A read-only TagLib stream over a descriptor the caller holds: reads with pread at our
// own position, so the descriptor's offset is never moved, and nothing is ever written.
class DescriptorStream : public TagLib::IOStream {
public:
    DescriptorStream(int fd, const QByteArray &name) : fd_(fd), name_(name) {
        struct stat seen {};
        length_ = fstat(fd, &seen) == 0 && S_ISREG(seen.st_mode) ? long(seen.st_size) : 0;
    }
    TagLib::FileName name() const override { return name_.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override {
        if (position_ >= length_)
            return {};
        length = std::min<unsigned long>(length, (unsigned long)(length_ - position_));
        TagLib::ByteVector bytes(static_cast<unsigned int>(length), '\0');
        ssize_t got;
        do
            got = ::pread(fd_, bytes.data(), length, position_);
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return {};
        bytes.resize(static_cast<unsigned int>(got));
        position_ += got;
        return bytes;
    }
    void writeBlock(const TagLib::ByteVector &) override {}
    void insert(const TagLib::ByteVector &, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return fd_ >= 0; }
    void seek(long offset, Position from) override {
        const long base = from == Beginning ? 0 : from == Current ? position_ : length_;
        position_ = std::max(0L, base + offset);
    }
    long tell() const override { return position_; }
    long length() override { return length_; }
    void truncate(long) override {}

private:
    int fd_;
    QByteArray name_;
    long length_ = 0;
    long position_ = 0;
};

// The binding of old read an .mp3 as MPEG audio and scanned all of it for a frame, and so
// does TagLib's C++ reader: a file without frames near its start (zero-filled, random
// bytes, another format renamed) is not handed to it, and is stored without tags like
// any file TagLib cannot read.
bool LooksLikeAudio(const QString &path, int fd) {
    if (!IsMp3Name(path))
        return true;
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
    return HoldsMpegFrames(bytesAt(audio, kFirst)) || HoldsMpegFrames(readAt(audio, kWindow));
}

// Kept as a trip through QString leaves it: valid UTF-8 without a byte order mark.
QByteArray CleanUtf8(const TagLib::String &text) {
    QByteArray bytes = QByteArray::fromStdString(text.to8Bit(true));
    if (bytes.startsWith("\xEF\xBB\xBF") || !QByteArrayView(bytes).isValidUtf8())
        bytes = QString::fromUtf8(bytes).toUtf8();
    return bytes;
}

// The tags the library keeps, by their names in TagLib's property map. APE taggers'
// spellings of the album artist are kept as TagLib leaves them.
enum class Field { Title, Artist, Album, AlbumArtist, AlbumArtistOther, Genre, Track, Disc, Date,
                   TrackGain, TrackPeak, AlbumGain, AlbumPeak, R128Track, R128Album };
const struct {
    const char *name;
    Field field;
} kFields[] = {
    {"TITLE", Field::Title}, {"ARTIST", Field::Artist}, {"ALBUM", Field::Album},
    {"ALBUMARTIST", Field::AlbumArtist}, {"ALBUM ARTIST", Field::AlbumArtistOther},
    {"ALBUM_ARTIST", Field::AlbumArtistOther}, {"GENRE", Field::Genre}, {"TRACKNUMBER", Field::Track},
    {"DISCNUMBER", Field::Disc}, {"DATE", Field::Date}, {"REPLAYGAIN_TRACK_GAIN", Field::TrackGain},
    {"REPLAYGAIN_TRACK_PEAK", Field::TrackPeak}, {"REPLAYGAIN_ALBUM_GAIN", Field::AlbumGain},
    {"REPLAYGAIN_ALBUM_PEAK", Field::AlbumPeak}, {"R128_TRACK_GAIN", Field::R128Track},
    {"R128_ALBUM_GAIN", Field::R128Album},
};

// Opus's gains: Q7.8 dB against -23 LUFS, on top of the header's gain, which the decoder
// applies already; 5 dB more reach ReplayGain's -18 LUFS. NaN when not a number.
double R128Gain(const QByteArray &text) {
    bool number = false;
    const int q78 = text.trimmed().toInt(&number);
    return number ? q78 / 256.0 + 5.0 : NAN;
}

// One pass over the map, comparing names in place: looking each name up would make a
// TagLib string of it for every file.
void ReadProperties(const TagLib::PropertyMap &properties, FileTags &tags) {
    ExtraTags &extra = tags.extra;
    QByteArray otherAlbumArtist;
    double r128Track = NAN, r128Album = NAN;
    for (const auto &[key, values] : properties) {
        if (values.isEmpty())
            continue;
        for (const auto &known : kFields) {
            if (key != known.name)
                continue;
            const QByteArray text = CleanUtf8(values.front());
            switch (known.field) {
            case Field::Title: tags.title = text; tags.hasTitle = true; break;
            case Field::Artist: tags.artist = text; tags.hasArtist = true; break;
            case Field::Album: tags.album = text; tags.hasAlbum = true; break;
            case Field::AlbumArtist: extra.albumArtist = text; break;
            case Field::AlbumArtistOther: otherAlbumArtist = text; break;
            case Field::Genre: extra.genre = text; break;
            case Field::Track: extra.trackNumber = LeadingNumber(text); break;
            case Field::Disc: extra.discNumber = LeadingNumber(text); break;
            case Field::Date: extra.year = LeadingNumber(text); break;
            case Field::TrackGain: extra.trackGain = GainNumber(text); break;
            case Field::TrackPeak: extra.trackPeak = GainNumber(text); break;
            case Field::AlbumGain: extra.albumGain = GainNumber(text); break;
            case Field::AlbumPeak: extra.albumPeak = GainNumber(text); break;
            case Field::R128Track: r128Track = R128Gain(text); break;
            case Field::R128Album: r128Album = R128Gain(text); break;
            }
            break;
        }
    }
    if (extra.albumArtist.isEmpty())
        extra.albumArtist = otherAlbumArtist;
    // ReplayGain's own tags come first where a file has both.
    if (std::isnan(extra.trackGain))
        extra.trackGain = r128Track;
    if (std::isnan(extra.albumGain))
        extra.albumGain = r128Album;
}

}  // namespace

bool LoadTagLibrary() {
    static QuietListener listener;
    TagLib::setDebugListener(&listener);
    static InfoTexts infoTexts;
    TagLib::RIFF::Info::Tag::setStringHandler(&infoTexts);
    return true;
}

long TagFilesOpened() {
    return gOpened.load();
}

bool IsMp3Name(const QString &path) {
    return path.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive);
}

int LeadingNumber(const QByteArray &text) {
    int value = 0, digits = 0;
    for (char c : text.trimmed()) {
        if (c < '0' || c > '9' || digits == 9)
            break;
        value = value * 10 + (c - '0');
        ++digits;
    }
    return value;
}

double GainNumber(const QByteArray &text) {
    QByteArray number = text.trimmed();
    if (number.endsWith("dB") || number.endsWith("DB") || number.endsWith("db"))
        number.chop(2);
    bool ok = false;
    const double value = number.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : NAN;
}

FileTags ReadFileTags(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    // Without blocking, as the name may lead to a pipe, which is then closed unread.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat seen {};
    FileTags tags;
    if (fstat(fd, &seen) == 0 && S_ISREG(seen.st_mode))
        tags = ReadRegularFileTags(path, native, fd);
    ::close(fd);
    return tags;
}

FileTags ReadRegularFileTags(const QString &path, const QByteArray &native, int fd) {
    if (fd >= 0)
        return ReadTagsFrom(fd, path);
    fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    FileTags tags = ReadTagsFrom(fd, path);
    ::close(fd);
    return tags;
}

FileTags ReadTagsFrom(int fd, const QString &path) {
    FileTags tags;
    if (!LooksLikeAudio(path, fd))
        return tags;
    gOpened.fetch_add(1);
    DescriptorStream stream(fd, QFile::encodeName(path));
    TagLib::FileRef file(&stream, true, TagLib::AudioProperties::Fast);
    if (file.isNull() || !file.file()->isValid())
        return tags;
    tags.opened = true;
    const TagLib::PropertyMap properties = file.file()->properties();
    ReadProperties(properties, tags);
    // Some formats' property maps leave out a tag their plain view has (a WAV's INFO
    // chunk beside its ID3 one): the plain view fills what the map lacks.
    if (const TagLib::Tag *plain = file.tag()) {
        // Asked only for what is missing: each answer is a copy of the text.
        auto fill = [plain](TagLib::String (TagLib::Tag::*read)() const, bool &has, QByteArray &into) {
            if (has)
                return;
            const TagLib::String text = (plain->*read)();
            if (!text.isEmpty()) {
                has = true;
                into = CleanUtf8(text);
            }
        };
        fill(&TagLib::Tag::title, tags.hasTitle, tags.title);
        fill(&TagLib::Tag::artist, tags.hasArtist, tags.artist);
        fill(&TagLib::Tag::album, tags.hasAlbum, tags.album);
        bool hasGenre = !tags.extra.genre.isEmpty();
        fill(&TagLib::Tag::genre, hasGenre, tags.extra.genre);
        if (tags.extra.year == 0)
            tags.extra.year = int(std::min(plain->year(), 9999u));
        if (tags.extra.trackNumber == 0)
            tags.extra.trackNumber = int(std::min(plain->track(), 99999u));
    }
    if (const TagLib::AudioProperties *audio = file.audioProperties())
        tags.lengthSeconds = audio->lengthInSeconds();
    return tags;
}
