/*
 * Gathers the state of the radio and the main deck into one PlayerFacts and makes from it the
 * property maps shown to the desktop. ReadPlayerFacts takes the snapshot, in which a sounding
 * station goes before the deck; the map builders then work from it. PositionUs is the exception
 * and asks the deck again at each call. Metadata passes through a cache of one track, shared by
 * all readers.
 */
#include "ui/desktop/mpris_view.h"

#include "audio/automix.h"
#include "audio/deck.h"
#include "audio/main_player.h"
#include "audio/player_state.h"
#include "library/statements.h"
#include "library/track_import.h"
#include "radio/radio_player.h"
#include "radio/radio_state.h"
#include "ui/desktop/mpris_metadata.h"

#include <QStringList>
#include <QUrl>
#include <cmath>

namespace {

// The metadata of the facts last asked for: reading the library row once per track.
// UI thread only.
struct MetadataCache {
    PlayerFacts facts;
    QVariantMap metadata;
    // Needed because the facts of an empty deck could equal the untouched ones above while no map
    // has been built.
    bool filled = false;
} cache;

TrackFacts DeckTrack(const PlayerFacts &facts) {
    TrackFacts t;
    t.trackId = CurrentTrackId(facts);
    // Nothing loaded: only the "no track" id goes out, with the length left at -1.
    if (facts.path.isEmpty())
        return t;
    t.lengthUs = facts.lengthUs;
    // Percent-encoded to make a valid URI: a space in the file name becomes %20.
    t.url = QUrl::fromLocalFile(facts.path).toString(QUrl::FullyEncoded);
    if (const std::optional<StoredTrack> row = SelectTrack(facts.path)) {
        t.title = row->title;
        t.artist = row->artist;
        t.album = row->album;
        t.albumArtist = QString::fromUtf8(row->extra.albumArtist);
        t.genre = QString::fromUtf8(row->extra.genre);
        t.trackNumber = row->extra.trackNumber;
        t.discNumber = row->extra.discNumber;
        t.year = row->extra.year;
    }
    // Covers both a file without a library row and a row without a title.
    if (t.title.isEmpty())
        t.title = FileNamePart(facts.path);
    return t;
}

TrackFacts StationTrack(const PlayerFacts &facts) {
    TrackFacts t;
    t.trackId = CurrentTrackId(facts);
    // Until the stream gives a title, the station's name serves as both title and artist. The
    // length stays at -1, so none is sent.
    t.title = facts.stationTitle.isEmpty() ? facts.stationName : facts.stationTitle;
    t.artist = facts.stationName;
    t.url = facts.path;
    return t;
}

// Compares just what the metadata is made from. Status and volume are left out, or each volume
// step would read the library row again.
bool SameTrack(const PlayerFacts &a, const PlayerFacts &b) {
    return a.station == b.station && a.track == b.track && a.path == b.path && a.lengthUs == b.lengthUs &&
           a.stationName == b.stationName && a.stationTitle == b.stationTitle;
}

// The reference points into the cache: the next call for another track changes what it shows, so
// callers copy it.
const QVariantMap &Metadata(const PlayerFacts &facts) {
    if (!cache.filled || !SameTrack(cache.facts, facts)) {
        cache.metadata = MetadataOf(facts.station ? StationTrack(facts) : DeckTrack(facts));
        cache.facts = facts;
        cache.filled = true;
    }
    return cache.metadata;
}

}  // namespace

PlayerFacts ReadPlayerFacts() {
    PlayerFacts f;
    const std::optional<OnAir> onAir = PlayingStation();
    // Both are required: a station whose channel is not active leaves the deck to be shown.
    if (onAir && ChannelActive(radio().channel)) {
        f.station = true;
        f.track = radio().channel;
        f.path = onAir->url;
        f.stationName = onAir->name;
        f.stationTitle = radio().title.value();
        f.status = "Playing";
        f.canPause = true;
    } else {
        const DeckState &main = player().main;
        const std::optional<DeckTimes> times = TimesOf(DeckId::Main);
        if (times) {
            // The count of starts numbers the track, not its path, so the same file started again
            // is a new track to clients.
            f.track = main.starts;
            f.path = main.trackPath;
            f.lengthUs = Microseconds(times->length);
        }
        const bool sounds = ChannelActive(main.channel);
        const bool paused = MainPaused();
        f.status = sounds ? "Playing" : paused ? "Paused" : "Stopped";
        f.canPause = sounds || paused;
        // Without a track, or with a length of 0, there is nowhere to seek to.
        f.canSeek = f.lengthUs > 0;
        f.canGoPrevious = times.has_value();
        f.canGoNext = AutomixPosition() < AutomixEntries().size() - 1;
    }
    // A volume shown to six places, as the settings file keeps it, rather than a float's tail.
    f.volume = std::round(double(player().main.volume) * 1e6) / 1e6;
    return f;
}

// Position is not among these: it moves constantly and would cause a signal at every turn. Jumps
// are told by Seeked instead.
QVariantMap ChangingPlayerProperties(const PlayerFacts &f) {
    return {
        {QStringLiteral("PlaybackStatus"), QString::fromLatin1(f.status)},
        {QStringLiteral("Metadata"), Metadata(f)},
        {QStringLiteral("Volume"), f.volume},
        {QStringLiteral("CanGoNext"), f.canGoNext},
        {QStringLiteral("CanGoPrevious"), f.canGoPrevious},
        {QStringLiteral("CanPause"), f.canPause},
        {QStringLiteral("CanSeek"), f.canSeek},
    };
}

QVariantMap AllPlayerProperties(const PlayerFacts &f) {
    QVariantMap all = ChangingPlayerProperties(f);
    // Cast because QtDBus sends qlonglong as type "x", while int64_t may be a plain long, which it
    // does not know.
    all.insert(QStringLiteral("Position"), QVariant::fromValue(qlonglong(PositionUs(f))));
    all.insert(QStringLiteral("Rate"), 1.0);
    all.insert(QStringLiteral("MinimumRate"), 1.0);
    all.insert(QStringLiteral("MaximumRate"), 1.0);
    all.insert(QStringLiteral("CanPlay"), true);
    all.insert(QStringLiteral("CanControl"), true);
    return all;
}

// Fixed values. The single scheme, "file", agrees with OpenUri, which refuses anything but local
// files.
QVariantMap RootProperties() {
    return {
        {QStringLiteral("CanQuit"), true},
        {QStringLiteral("CanRaise"), true},
        {QStringLiteral("HasTrackList"), false},
        {QStringLiteral("Identity"), QStringLiteral("Ondelys")},
        {QStringLiteral("DesktopEntry"), kDesktopEntry},
        {QStringLiteral("SupportedUriSchemes"), QStringList{QStringLiteral("file")}},
        {QStringLiteral("SupportedMimeTypes"),
         QStringList{QStringLiteral("audio/mpeg"), QStringLiteral("audio/mp4"), QStringLiteral("audio/x-m4a"),
                     QStringLiteral("audio/aac"), QStringLiteral("audio/ogg"), QStringLiteral("audio/x-vorbis+ogg"),
                     QStringLiteral("audio/wav"), QStringLiteral("audio/x-wav"), QStringLiteral("audio/flac"),
                     QStringLiteral("audio/x-flac"), QStringLiteral("audio/opus"), QStringLiteral("audio/x-opus+ogg"),
                     QStringLiteral("audio/aiff"), QStringLiteral("audio/x-aiff"), QStringLiteral("audio/x-wavpack")}},
    };
}

int64_t PositionUs(const PlayerFacts &facts) {
    if (facts.station)
        return 0;
    // Read live, so it can be slightly later than the snapshot in `facts`; 0 when nothing is
    // loaded.
    const std::optional<DeckTimes> times = TimesOf(DeckId::Main);
    return times ? Microseconds(times->position) : 0;
}

QString CurrentTrackId(const PlayerFacts &facts) {
    if (facts.station)
        return StationTrackId(facts.track);
    return facts.path.isEmpty() ? kNoTrackId : DeckTrackId(facts.track);
}
