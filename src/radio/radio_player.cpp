#include "radio_player.h"

#include "audio/audio_api.h"
#include "audio/deck.h"
#include "audio/output_devices.h"
#include "audio/volume_steps.h"
#include "radio/favourites.h"
#include "radio/radio_directory.h"
#include "radio/radio_state.h"
#include "radio/stream_error.h"
#include "radio/stream_opening.h"
#include "radio/stream_title.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "ui/ids.h"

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

// What the radio plays or connects to, kept to connect again when the stream drops.
struct Source {
    QString url;
    QString name;
    bool station;  // a directory station: its titles follow the stream
};

std::optional<Source> playing;       // from a start that answered until a stop or giving up
std::optional<Source> connecting;    // the source of `opening`
std::unique_ptr<StreamOpening> opening;
bool openedByUser = false;
int failedAttempts = 0;
std::optional<Clock::time_point> nextAttempt;
QString status = QStringLiteral("Prêt");

// The newest title text the stream sent, handed from the engine's notification thread.
struct TitleMailbox {
    std::mutex mutex;
    uint32_t channel = 0;
    QByteArray raw;
    bool fresh = false;
} mailbox;

void SetStatus(const QString &text, bool say = true) {
    status = text;
    tk::SetControlText(ids::RadioStatus, text);
    if (say)
        tk::Announce(text);
}

void FreeChannel() {
    if (radio().channel)
        audio().StreamFree(radio().channel);
    radio().channel = 0;
}

// The first text of the channel's metadata, else of its headers.
std::optional<QByteArray> RawTags(uint32_t channel) {
    const char *text = audio().ChannelGetTags(channel, AUDIO_TAG_META);
    if (!text)
        text = audio().ChannelGetTags(channel, AUDIO_TAG_ICY);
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
        tk::SetControlText(ids::StreamTitleField, title);
    }
    if (std::optional<QString> spaced = SpacedStreamTitle(raw); spaced && *spaced != r.lastTitle)
        r.lastTitle = *spaced;
}

// Runs on the engine's notification thread: only copies the text for the interface thread.
void TitleSync(uint32_t, uint32_t channel, uint32_t, void *) {
    std::optional<QByteArray> raw = RawTags(channel);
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

void Connect(const Source &source, bool byUser, const QString &news) {
    opening.reset();
    SetStatus(news);
    audio().SetConfig(AUDIO_CONFIG_BUFFER, 0);
    // A favourite goes where stations go: the main player's output.
    SelectDeckDevice(DeckId::Main);
    opening = std::make_unique<StreamOpening>(source.url.toUtf8(),
                                              source.station ? kStationFlags : kFavouriteFlags, AudioCurrentDevice());
    connecting = source;
    openedByUser = byUser;
}

void Started(uint32_t handle, const Source &source) {
    RadioState &r = radio();
    r.channel = handle;
    if (source.station) {
        // Kept as a pair, so the add-to-favourites button never mixes two stations.
        r.stationName = source.name;
        r.stationAddress = source.url;
        audio().ChannelSetSync(handle, AUDIO_SYNC_META, 0, TitleSync, nullptr);
        audio().ChannelSetSync(handle, AUDIO_SYNC_OGG_CHANGE, 0, TitleSync, nullptr);
    }
    // At the radio's volume from its first sample.
    ApplyRadioVolume();
    audio().ChannelPlay(handle, 0);
    SetStatus(QStringLiteral("Lecture en cours"));
    if (!source.station)
        tk::SetControlText(ids::StreamTitleField, source.name);
    playing = source;
    failedAttempts = 0;
    UpdateStreamTitle();
}

// The stream and all that would bring it back: a connection under way, a planned attempt.
void LeaveCurrentStream() {
    opening.reset();
    connecting.reset();
    playing.reset();
    nextAttempt.reset();
    FreeChannel();
}

// After a drop: the next attempt after a pause that grows, or the end.
void PlanReconnection() {
    if (failedAttempts == kReconnectAttempts) {
        playing.reset();
        SetStatus(QStringLiteral("Flux arrêté : la station ne répond plus."));
        return;
    }
    const int pause = 2 << failedAttempts;
    nextAttempt = Clock::now() + std::chrono::seconds(pause);
    SetStatus(QStringLiteral("Flux interrompu : nouvelle tentative dans %1 secondes (%2 sur %3).")
                  .arg(pause)
                  .arg(failedAttempts + 1)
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

void PlayFavourite() {
    std::optional<Favourite> favourite = GetFavourite(tk::ListSelectedIndex(ids::FavouritesList));
    if (!favourite || favourite->url.isEmpty())
        return;
    LeaveCurrentStream();
    Connect({favourite->url, favourite->name, false}, true, QStringLiteral("Connexion..."));
}

void StopRadio(bool say) {
    LeaveCurrentStream();
    SetStatus(QStringLiteral("Arrêt"), say);
    tk::SetControlText(ids::StreamTitleField, QString());
}

bool RadioConnecting() { return opening && openedByUser; }

void ChangeRadioVolume(float step) {
    radio().volume = StepVolume(radio().volume, step);
    ApplyRadioVolume();
    tk::Announce(QStringLiteral("Volume radio ") + VolumePercent(radio().volume));
}

void ApplyRadioVolume() {
    if (radio().channel)
        audio().ChannelSetAttribute(radio().channel, AUDIO_ATTRIB_VOL, AudibleVolume(radio().volume));
}

void UpdateStreamTitle() {
    if (!radio().channel)
        return;
    if (std::optional<QByteArray> raw = RawTags(radio().channel))
        ShowTitle(*raw);
}

void AdvanceRadio() {
    DeliverTitle();
    if (!opening || !opening->finished())
        return;
    const uint32_t handle = opening->take();
    const int error = opening->error();
    opening.reset();
    const Source source = *std::exchange(connecting, std::nullopt);
    if (handle) {
        Started(handle, source);
    } else if (openedByUser) {
        tk::MessageBox(QStringLiteral("Erreur"), StreamErrorText(error));
    } else {
        ++failedAttempts;
        PlanReconnection();
    }
}

bool RadioNeedsTurns() {
    return opening || ChannelActive(radio().channel);
}

void WatchRadioStream() {
    if (!playing || opening)
        return;
    if (nextAttempt) {
        if (Clock::now() < *nextAttempt)
            return;
        nextAttempt.reset();
        Connect(*playing, false,
                QStringLiteral("Reconnexion (essai %1 sur %2)...").arg(failedAttempts + 1).arg(kReconnectAttempts));
        return;
    }
    const uint32_t active = radio().channel ? audio().ChannelIsActive(radio().channel) : AUDIO_ACTIVE_STOPPED;
    if (active != AUDIO_ACTIVE_STOPPED)
        return;
    // Ended by itself or dropped for good: the engine has freed it.
    FreeChannel();
    failedAttempts = 0;
    PlanReconnection();
}

QString RadioStatusText() { return playing || opening ? status : QStringLiteral("Prêt"); }
