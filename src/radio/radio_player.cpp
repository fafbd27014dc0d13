#include "radio_player.h"

#include "audio/audio_api.h"
#include "audio/deck.h"
#include "audio/output_devices.h"
#include "audio/volume_steps.h"
#include "radio/radio_directory.h"
#include "radio/radio_state.h"
#include "radio/stream_error.h"
#include "radio/stream_opening.h"
#include "radio/station_search.h"
#include "radio/stream_title.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kStationFlags = AUDIO_SAMPLE_FLOAT | AUDIO_STREAM_AUTOFREE | AUDIO_STREAM_BLOCK;
constexpr uint32_t kFavouriteFlags = AUDIO_SAMPLE_FLOAT | AUDIO_STREAM_AUTOFREE;
constexpr int kReconnectAttempts = 3;
// A second of the pauses between reconnections: tests shorten it. UI thread only.
std::chrono::milliseconds reconnectionSecond{1000};

// What the radio plays or connects to, kept to connect again when the stream drops.
struct Source {
    QString url;
    QString name;
    bool station;  // a directory station: its titles follow the stream
    QString codec = {};
    QString id = {};  // the public directory's: its click is counted at the start
};

// The stream played and the connection under way. UI thread only.
struct Stream {
    std::optional<Source> playing;     // from a start that answered until a stop or giving up
    std::optional<Source> connecting;  // the source of `opening`
    std::unique_ptr<StreamOpening> opening;
    bool openedByUser = false;
    // Opened again after a sound-server outage: said by the decks' "Son rétabli" alone, and
    // the late channel plays on until the live one answers.
    bool catchingUp = false;
    int failedAttempts = 0;
    std::optional<Clock::time_point> nextAttempt;
    uint32_t outages = 0;  // the sound server's, as counted when the channel last started
    // Where the late channel stood when the server came back: it is opened again once it
    // plays on from there, so that the live one meets a server that plays at once.
    std::optional<uint64_t> backAt;
} stream;

// The newest title text the stream sent: written by the engine's notification thread,
// read by the UI thread, under its mutex.
struct TitleMailbox {
    std::mutex mutex;
    uint32_t channel = 0;
    QByteArray raw;
    bool fresh = false;
} mailbox;

void SetStatus(const QString &text, bool say = true) {
    RadioState &r = radio();
    r.status.set(text);
    if (say)
        r.news << text;
}

void SetTitle(const QString &text) {
    radio().title.set(text);
}

void FreeChannel() {
    if (radio().channel)
        audio().StreamFree(radio().channel);
    radio().channel = 0;
}

// The first text of the channel's metadata, else of its headers, as `get` gives them.
std::optional<QByteArray> RawTags(uint32_t channel, decltype(&BASS_ChannelGetTags) get) {
    const char *text = get(channel, AUDIO_TAG_META);
    if (!text)
        text = get(channel, AUDIO_TAG_ICY);
    if (!text)
        return std::nullopt;
    return QByteArray(text, qsizetype(strnlen(text, 1000)));
}

void ShowTitle(const QByteArray &bytes) {
    const QString raw = DecodeTitleBytes(bytes);
    RadioState &r = radio();
    const QString title = ExtractStreamTitle(raw);
    if (!title.isEmpty() && title != r.lastTitle) {
        r.lastTitle = title;
        SetTitle(title);
    }
    if (std::optional<QString> spaced = SpacedStreamTitle(raw); spaced && *spaced != r.lastTitle)
        r.lastTitle = *spaced;
}

// Runs on the engine's notification thread: only copies the text for the interface thread.
// The text comes with the notification, so this never waits for the engine's lock.
void TitleSync(uint32_t, uint32_t channel, uint32_t, void *) {
    std::optional<QByteArray> raw = RawTags(channel, audio().ChannelGetSyncTags);
    if (!raw)
        return;
    std::lock_guard lock(mailbox.mutex);
    mailbox.channel = channel;
    mailbox.raw = *raw;
    mailbox.fresh = true;
}

void DeliverTitle() {
    std::optional<QByteArray> raw;
    {
        std::unique_lock lock(mailbox.mutex, std::try_to_lock);
        if (!lock.owns_lock() || !mailbox.fresh)
            return;
        mailbox.fresh = false;
        if (mailbox.channel == radio().channel && radio().channel)
            raw = std::move(mailbox.raw);
    }
    if (raw)
        ShowTitle(*raw);
}

void Connect(const Source &source, bool byUser, const QString &news, bool catchUp = false) {
    stream.opening.reset();
    if (!catchUp)
        SetStatus(news);
    audio().SetConfig(AUDIO_CONFIG_BUFFER, 0);
    // A favourite goes where stations go: the main player's output.
    SelectDeckDevice(DeckId::Main);
    stream.opening = std::make_unique<StreamOpening>(
        source.url.toUtf8(), source.station ? kStationFlags : kFavouriteFlags, AudioCurrentDevice());
    stream.connecting = source;
    stream.openedByUser = byUser;
    stream.catchingUp = catchUp;
}

void Started(uint32_t handle, const Source &source, bool say) {
    FreeChannel();  // a late channel kept while its live one connected
    RadioState &r = radio();
    r.channel = handle;
    stream.outages = AudioServerState().outages;
    if (source.station) {
        // Kept as a pair, so the add-to-favourites button never mixes two stations.
        r.stationName = source.name;
        r.stationAddress = source.url;
        r.stationCodec = source.codec;
        r.stationId = source.id;
        audio().ChannelSetSync(handle, AUDIO_SYNC_META, 0, TitleSync, nullptr);
        audio().ChannelSetSync(handle, AUDIO_SYNC_OGG_CHANGE, 0, TitleSync, nullptr);
    }
    // At the radio's volume from its first sample.
    ApplyRadioVolume();
    audio().ChannelPlay(handle, 0);
    // Opened again after an outage, it reads as it did: nothing shown or said anew.
    if (say)
        SetStatus(QStringLiteral("Lecture en cours"));
    if (!source.station && say)
        SetTitle(source.name);
    stream.playing = source;
    stream.failedAttempts = 0;
    UpdateStreamTitle();
}

// The stream and all that would bring it back: a connection under way, a planned attempt.
void LeaveCurrentStream() {
    stream.opening.reset();
    stream.connecting.reset();
    stream.playing.reset();
    stream.nextAttempt.reset();
    FreeChannel();
}

// The engine holds a station with the decks while the sound server is away, and it would
// play on from there, late by the outage: once the server is back it is opened again, to
// be heard where it would have been.
void CatchUpAfterOutage() {
    if (!stream.playing || stream.opening || stream.nextAttempt || !radio().channel) {
        stream.backAt.reset();
        return;
    }
    if (!stream.backAt) {
        const ServerState server = AudioServerState();
        if (server.away || server.outages == stream.outages)
            return;
        stream.outages = server.outages;
        stream.backAt = audio().ChannelGetPosition(radio().channel, AUDIO_POS_BYTE);
        return;
    }
    if (audio().ChannelGetPosition(radio().channel, AUDIO_POS_BYTE) == *stream.backAt)
        return;
    stream.backAt.reset();
    Connect(*stream.playing, false, QString(), true);
}

// After a drop: the next attempt after a pause that grows, or the end.
void PlanReconnection() {
    if (stream.failedAttempts == kReconnectAttempts) {
        stream.playing.reset();
        SetStatus(QStringLiteral("Flux arrêté : la station ne répond plus."));
        return;
    }
    const int pause = 2 << stream.failedAttempts;
    stream.nextAttempt = Clock::now() + pause * reconnectionSecond;
    SetStatus(QStringLiteral("Flux interrompu : nouvelle tentative dans %1 secondes (%2 sur %3).")
                  .arg(pause)
                  .arg(stream.failedAttempts + 1)
                  .arg(kReconnectAttempts));
}

}  // namespace

void PlayStation(const QString &country, const QString &station) {
    std::optional<QString> url = FindStationUrl(country, station);
    if (!url)
        return;
    LeaveCurrentStream();
    Connect({*url, station, true}, true, QStringLiteral("Connexion..."));
}

void PlayFoundStation(const FoundStation &station) {
    if (station.playUrl().isEmpty())
        return;
    LeaveCurrentStream();
    Connect({station.playUrl(), station.name, true, station.codec, station.id}, true, QStringLiteral("Connexion..."));
}

void PlayFavourite(const Favourite &favourite) {
    if (favourite.url.isEmpty())
        return;
    LeaveCurrentStream();
    Connect({favourite.url, favourite.name, false}, true, QStringLiteral("Connexion..."));
}

void StopRadio(bool say) {
    LeaveCurrentStream();
    SetStatus(QStringLiteral("Arrêt"), say);
    SetTitle(QString());
}

bool RadioConnecting() { return stream.opening && stream.openedByUser; }

QString ChangeRadioVolume(float step) {
    radio().volume = StepVolume(radio().volume, step);
    ApplyRadioVolume();
    return QStringLiteral("Volume radio ") + VolumePercent(radio().volume);
}

void ApplyRadioVolume() {
    if (radio().channel)
        audio().ChannelSetAttribute(radio().channel, AUDIO_ATTRIB_VOL, AudibleVolume(radio().volume));
}

void UpdateStreamTitle() {
    if (!radio().channel)
        return;
    if (std::optional<QByteArray> raw = RawTags(radio().channel, audio().ChannelGetTags))
        ShowTitle(*raw);
}

void AdvanceRadio() {
    AdvanceStationSearch();
    DeliverTitle();
    CatchUpAfterOutage();
    if (!stream.opening || !stream.opening->finished())
        return;
    const uint32_t handle = stream.opening->take();
    const int error = stream.opening->error();
    stream.opening.reset();
    const Source source = *std::exchange(stream.connecting, std::nullopt);
    if (handle) {
        // Counted once a start: not again when the stream comes back after a drop.
        if (stream.openedByUser)
            CountStationClick(source.id);
        Started(handle, source, !stream.catchingUp);
    } else if (stream.openedByUser) {
        radio().failure = StreamErrorText(error);
    } else if (stream.catchingUp && ChannelActive(radio().channel)) {
        // The station did not answer again: late is better than silent.
    } else {
        ++stream.failedAttempts;
        PlanReconnection();
    }
}

bool RadioNeedsTurns() {
    return stream.opening || ChannelActive(radio().channel) || StationSearchNeedsTurns();
}

void CheckRadioStream() {
    if (!stream.playing || stream.opening)
        return;
    if (stream.nextAttempt) {
        if (Clock::now() < *stream.nextAttempt)
            return;
        stream.nextAttempt.reset();
        const QString news =
            QStringLiteral("Reconnexion (essai %1 sur %2)...").arg(stream.failedAttempts + 1).arg(kReconnectAttempts);
        Connect(*stream.playing, false, news);
        return;
    }
    const uint32_t active = radio().channel ? audio().ChannelIsActive(radio().channel) : AUDIO_ACTIVE_STOPPED;
    if (active != AUDIO_ACTIVE_STOPPED)
        return;
    // Ended by itself or dropped for good: the engine has freed it.
    FreeChannel();
    stream.failedAttempts = 0;
    PlanReconnection();
}

void SetReconnectionSecond(std::chrono::milliseconds second) { reconnectionSecond = second; }

QString RadioStatusText() { return stream.playing || stream.opening ? radio().status.value() : QStringLiteral("Prêt"); }

std::optional<OnAir> PlayingStation() {
    if (!stream.playing)
        return std::nullopt;
    return OnAir{stream.playing->name, stream.playing->url};
}
