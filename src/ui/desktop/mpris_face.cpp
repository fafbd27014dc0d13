/*
 * Puts the player on the session bus as an MPRIS object and turns the calls it receives into
 * player commands. Property reads are answered on the spot; methods and volume changes are
 * checked, put in `face.pending`, and run later by RunMprisCalls, which then sends their replies.
 * UpdateMprisFace compares the player's present facts with those last kept in `face` and signals
 * the differences. StartMprisFace comes first: until it succeeds, `face.bus` is empty and the
 * update returns at once.
 */
#include "ui/desktop/mpris_face.h"

#include "audio/automix.h"
#include "audio/deck.h"
#include "audio/main_player.h"
#include "audio/player_state.h"
#include "toolkit/events.h"
#include "toolkit/windows.h"
#include "ui/shell/command.h"
#include "ui/shell/commands.h"
#include "ui/decks/deck_commands.h"
#include "ui/shell/ids.h"
#include "ui/desktop/mpris_metadata.h"
#include "ui/desktop/mpris_view.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.ondelys");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// SetVolume has no row in kMethods: it comes from a write of the Volume property, through
// HandleProperties.
enum class Call { Raise, Quit, Play, Pause, PlayPause, Stop, Next, Previous, Seek, SetPosition, OpenUri, SetVolume };

struct Method {
    const char *name;
    const QString &interface;
    // The D-Bus type codes the arguments must match exactly: "x" a 64-bit integer, "o" an object
    // path, "s" a string, empty for no argument. Run indexes the arguments without checking again,
    // relying on this.
    const char *signature;
    Call call;
};

const Method kMethods[] = {
    {"Raise", kRoot, "", Call::Raise},          {"Quit", kRoot, "", Call::Quit},
    {"Play", kPlayer, "", Call::Play},          {"Pause", kPlayer, "", Call::Pause},
    {"PlayPause", kPlayer, "", Call::PlayPause}, {"Stop", kPlayer, "", Call::Stop},
    {"Next", kPlayer, "", Call::Next},          {"Previous", kPlayer, "", Call::Previous},
    {"Seek", kPlayer, "x", Call::Seek},         {"SetPosition", kPlayer, "ox", Call::SetPosition},
    {"OpenUri", kPlayer, "s", Call::OpenUri},
};

// A call waiting for its turn; its answer is sent once it ran.
struct Pending {
    Call call;
    // Kept whole, since Run reads the arguments from it and the reply has to be made from it.
    QDBusMessage message;
};

class MprisObject : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;
};

// UI thread only: the bus delivers its calls to the object's thread.
struct Face {
    // Set last in StartMprisFace. Answer and Tell dereference it without a test, so they may run
    // only once it is set.
    std::optional<QDBusConnection> bus;
    MprisObject *object = nullptr;  // registered for the process's life
    std::deque<Pending> pending;
    // What the desktop was last told.
    bool told = false;
    // The facts as of the last update, and below them the map built from them, kept so that single
    // values can be compared.
    PlayerFacts facts;
    QVariantMap properties;
    // The main deck's seek counter as last seen; another value means that a seek took place since.
    uint32_t seeks = 0;
} face;

void Answer(const QDBusMessage &reply) { face.bus->send(reply); }

void Refuse(const QDBusMessage &call, const QString &error, const QString &text) {
    Answer(call.createErrorReply(error, text));
}

void Queue(Call call, const QDBusMessage &message) {
    // Marks the reply as coming later: RunMprisCalls sends it once the call has run.
    message.setDelayedReply(true);
    face.pending.push_back({call, message});
    // Wakes a loop that waits for the user.
    tk::PostEvent({});
}

std::optional<QVariantMap> PropertiesOf(const QString &interface) {
    if (interface == kRoot)
        return RootProperties();
    // The facts are read anew for each request, so a client asking for Position gets the present
    // one.
    if (interface == kPlayer)
        return AllPlayerProperties(ReadPlayerFacts());
    return std::nullopt;
}

void HandleProperties(const QDBusMessage &message) {
    const QList<QVariant> args = message.arguments();
    const QString member = message.member();
    const QString signature = message.signature();
    // The signature is compared before any argument is touched: it is what guarantees that args[0]
    // to args[2] exist in the branches below.
    if (member == QLatin1String("GetAll") && signature == QLatin1String("s")) {
        if (const std::optional<QVariantMap> all = PropertiesOf(args[0].toString()))
            return Answer(message.createReply(QVariant::fromValue(*all)));
        return Refuse(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"), args[0].toString());
    }
    if (member == QLatin1String("Get") && signature == QLatin1String("ss")) {
        const std::optional<QVariantMap> all = PropertiesOf(args[0].toString());
        if (!all || !all->contains(args[1].toString()))
            return Refuse(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), args[1].toString());
        return Answer(message.createReply(QVariant::fromValue(QDBusVariant(all->value(args[1].toString())))));
    }
    if (member == QLatin1String("Set") && signature == QLatin1String("ssv")) {
        const QString interface = args[0].toString(), name = args[1].toString();
        // The value travels inside a D-Bus variant, so it is unwrapped once more to reach the real
        // type.
        const QVariant value = args[2].value<QDBusVariant>().variant();
        const std::optional<QVariantMap> all = PropertiesOf(interface);
        if (!all || !all->contains(name))
            return Refuse(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), name);
        // The type itself is compared, because QVariant would gladly convert: an integer 1 or a
        // text "1" is refused.
        const bool isDouble = value.metaType() == QMetaType::fromType<double>();
        if (interface == kPlayer && name == QLatin1String("Volume")) {
            if (!isDouble || !std::isfinite(value.toDouble()))
                return Refuse(message, kInvalidArgs, QStringLiteral("Volume: a finite double"));
            // Queued like a method, so a volume change keeps its place among the other calls and
            // is answered after it is applied.
            return Queue(Call::SetVolume, message);
        }
        // Only one speed exists: writing 1.0 succeeds and changes nothing, writing 0.5 is refused.
        if (interface == kPlayer && name == QLatin1String("Rate")) {
            if (!isDouble || value.toDouble() != 1.0)
                return Refuse(message, kInvalidArgs, QStringLiteral("Rate: only 1.0"));
            return Answer(message.createReply());
        }
        // Reached by properties that exist but cannot be written, such as Metadata; unknown names
        // were refused above.
        return Refuse(message, QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"), name);
    }
    // A known member with the wrong arguments is told apart from an unknown one; the text shows
    // what was received, as in "Get(s)".
    const bool known = member == QLatin1String("Get") || member == QLatin1String("GetAll") ||
                       member == QLatin1String("Set");
    Refuse(message, known ? kInvalidArgs : QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
           member + QLatin1Char('(') + signature + QLatin1Char(')'));
}

// Returning true means the message was dealt with here, by a reply or by a place in the queue;
// false leaves it to QtDBus.
bool MprisObject::handleMessage(const QDBusMessage &message, const QDBusConnection &) {
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString interface = message.interface();
    if (interface == kProperties) {
        HandleProperties(message);
        return true;
    }
    for (const Method &m : kMethods) {
        // D-Bus lets a caller leave the interface out; the name alone then decides, which works as
        // long as no two rows of kMethods share a name.
        if (message.member() != QLatin1String(m.name) || (!interface.isEmpty() && interface != m.interface))
            continue;
        if (message.signature() != QLatin1String(m.signature))
            Refuse(message, kInvalidArgs, QStringLiteral("%1 takes (%2)").arg(m.name, m.signature));
        else
            Queue(m.call, message);
        return true;
    }
    // Interfaces other than these are not ours to refuse. A wrong member of our own two, or one
    // without an interface, gets the error below.
    if (!interface.isEmpty() && interface != kRoot && interface != kPlayer)
        return false;
    Refuse(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member());
    return true;
}

// Written by hand, so it has to follow kMethods and the maps of RootProperties and
// AllPlayerProperties: a method added only to the table would run, but tools that read this
// description would not show it.
QString MprisObject::introspect(const QString &) const {
    return QStringLiteral(R"(<interface name="org.mpris.MediaPlayer2">
  <method name="Raise"/>
  <method name="Quit"/>
  <property name="CanQuit" type="b" access="read"/>
  <property name="CanRaise" type="b" access="read"/>
  <property name="HasTrackList" type="b" access="read"/>
  <property name="Identity" type="s" access="read"/>
  <property name="DesktopEntry" type="s" access="read"/>
  <property name="SupportedUriSchemes" type="as" access="read"/>
  <property name="SupportedMimeTypes" type="as" access="read"/>
</interface>
<interface name="org.mpris.MediaPlayer2.Player">
  <method name="Next"/>
  <method name="Previous"/>
  <method name="Pause"/>
  <method name="PlayPause"/>
  <method name="Stop"/>
  <method name="Play"/>
  <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
  <method name="SetPosition"><arg direction="in" name="TrackId" type="o"/><arg direction="in" name="Position" type="x"/></method>
  <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
  <signal name="Seeked"><arg name="Position" type="x"/></signal>
  <property name="PlaybackStatus" type="s" access="read"/>
  <property name="Rate" type="d" access="readwrite"/>
  <property name="Metadata" type="a{sv}" access="read"/>
  <property name="Volume" type="d" access="readwrite"/>
  <property name="Position" type="x" access="read"/>
  <property name="MinimumRate" type="d" access="read"/>
  <property name="MaximumRate" type="d" access="read"/>
  <property name="CanGoNext" type="b" access="read"/>
  <property name="CanGoPrevious" type="b" access="read"/>
  <property name="CanPlay" type="b" access="read"/>
  <property name="CanPause" type="b" access="read"/>
  <property name="CanSeek" type="b" access="read"/>
  <property name="CanControl" type="b" access="read"/>
</interface>
<interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="out" type="v"/></method>
  <method name="GetAll"><arg direction="in" type="s"/><arg direction="out" type="a{sv}"/></method>
  <method name="Set"><arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="in" type="v"/></method>
  <signal name="PropertiesChanged"><arg type="s"/><arg type="a{sv}"/><arg type="as"/></signal>
</interface>
)");
}

bool MainSounds() { return ChannelActive(player().main.channel); }

void Play(const PlayerFacts &facts) {
    // A station on air or a deck that already sounds is left as it is, and the call still
    // succeeds.
    if (facts.station || MainSounds())
        return;
    if (MainPaused())
        DispatchCommand(Command::PauseMain);  // plays on from the pause
    else
        PlaySelectedRow();
}

// A station cannot wait paused: pausing it stops it.
void Pause(const PlayerFacts &facts) {
    // PauseMain also plays on from a pause, as Play uses it. It is therefore sent only while the
    // deck sounds: a second Pause must not start the music again.
    if (facts.station)
        DispatchCommand(Command::StopRadio);
    else if (MainSounds())
        DispatchCommand(Command::PauseMain);
}

// Runs a call; returns the error to answer with, none when it went through.
std::optional<QString> Run(const Pending &p) {
    // Read for each call, not once for the queue, since the call before may have changed the
    // track.
    const PlayerFacts facts = ReadPlayerFacts();
    const QList<QVariant> args = p.message.arguments();
    switch (p.call) {
    case Call::Raise:
        tk::ActivateWindow(ids::MainWindow);
        break;
    case Call::Quit:
        break;  // after the answer: quitting may end the process
    case Call::Play:
        Play(facts);
        break;
    case Call::Pause:
        Pause(facts);
        break;
    case Call::PlayPause:
        if (facts.station || MainSounds())
            Pause(facts);
        else
            Play(facts);
        break;
    case Call::Stop:
        // The deck is tested for a channel, not for sound as in MainSounds, so a silent deck that
        // still holds one is stopped too.
        if (facts.station)
            DispatchCommand(Command::StopRadio);
        else if (player().main.channel)
            DispatchCommand(Command::Stop);
        break;
    case Call::Next:
        if (!facts.station)
            DispatchCommand(Command::CrossfadeNext);
        break;
    case Call::Previous:
        // Goes back to the start of the current track, not to an earlier entry.
        if (facts.canGoPrevious)
            SeekMainTo(0.0);
        break;
    case Call::Seek: {
        if (!facts.canSeek)
            break;
        // Past the end is the next entry's turn; before the start is the start.
        const double target = (double(PositionUs(facts)) + double(args[0].toLongLong())) / 1e6;
        if (target > facts.lengthUs / 1e6)
            DispatchCommand(Command::CrossfadeNext);
        else
            SeekMainTo(std::max(target, 0.0));
        break;
    }
    case Call::SetPosition: {
        const int64_t position = args[1].toLongLong();
        // The client names the track it believes is playing. If another has started meanwhile, the
        // ids differ and the request is dropped without an error, rather than moving the wrong
        // track.
        if (facts.station || args[0].value<QDBusObjectPath>().path() != CurrentTrackId(facts))
            break;
        // Both ends are allowed: 0 and exactly the length pass.
        if (position < 0 || position > facts.lengthUs)
            return QStringLiteral("Position outside the track");
        SeekMainTo(position / 1e6);
        break;
    }
    case Call::OpenUri: {
        const QUrl url(args[0].toString());
        // Any address that is not a local file becomes an empty path, which fails the test below
        // and gets the same error.
        const QFileInfo file(url.isLocalFile() ? url.toLocalFile() : QString());
        // Only a regular file: opening a pipe or a device could hold the player.
        if (!file.isFile() || !file.isReadable() || file.size() < 1)
            return QStringLiteral("Not a local file: %1").arg(args[0].toString());
        if (!PlayFileFromOutside(file.absoluteFilePath()))
            return QStringLiteral("Cannot be played: %1").arg(args[0].toString());
        break;
    }
    case Call::SetVolume:
        // The message is the Set call itself, its arguments being interface, name and value, hence
        // args[2]. HandleProperties has already made sure that it is a finite double.
        SetMasterVolume(float(args[2].value<QDBusVariant>().variant().toDouble()));
        break;
    }
    // Calls that found nothing to do end here too and are answered as successes.
    return std::nullopt;
}

void Tell(const QString &interface, const QString &member, const QList<QVariant> &args) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, interface, member);
    signal.setArguments(args);
    face.bus->send(signal);
}

}  // namespace

void StartMprisFace() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The object is registered before the name is asked for, so whoever sees the name appear finds
    // something answering behind it. Until `face` takes it over, each failure has to delete it
    // here.
    auto *object = new MprisObject;
    if (!bus.registerVirtualObject(kPath, object, QDBusConnection::SingleNode)) {
        delete object;
        return;
    }
    // Never queued for the name nor taking it from its owner: a second face would only
    // mislead the desktop.
    if (bus.interface()->registerService(kService, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement) !=
        QDBusConnectionInterface::ServiceRegistered) {
        // Taken off the bus before it is deleted, or the bus would keep a path to a dead object.
        bus.unregisterObject(kPath);
        delete object;
        return;
    }
    // Filled only once everything has succeeded, so after a failure UpdateMprisFace stays silent.
    face.bus = bus;
    face.object = object;
}

void RunMprisCalls() {
    while (!face.pending.empty()) {
        // Copied and removed before it runs, so the queue may grow meanwhile; what is added is run
        // by this same loop, in order of arrival.
        const Pending p = face.pending.front();
        face.pending.pop_front();
        CancelAutomixAdvance();
        const std::optional<QString> error = Run(p);
        Answer(error ? p.message.createErrorReply(kInvalidArgs, *error) : p.message.createReply());
        // Run does nothing for Quit. The reply is already sent at this point, so the caller has it
        // even if the command ends the process.
        if (p.call == Call::Quit) {
            tk::ActivateWindow(ids::MainWindow);
            DispatchCommand(Command::Quit);
        }
        // After each call rather than once for all, so that the changes of two calls are not
        // merged: two seeks in one turn give two signals.
        UpdateMprisFace();
    }
}

void UpdateMprisFace() {
    if (!face.bus)
        return;
    const PlayerFacts facts = ReadPlayerFacts();
    // Stores the new count and keeps the old one for the test at the end; done before the
    // first-time return, so that earlier seeks are not reported later.
    const uint32_t seeksBefore = std::exchange(face.seeks, player().main.seeks);
    // The first time only records where things stand; there is nothing to compare with yet.
    if (!face.told) {
        face.told = true;
        face.facts = facts;
        face.properties = ChangingPlayerProperties(facts);
        return;
    }
    // Worked out before `face.facts` is replaced below, after which the two would always match.
    const bool sameTrack = !facts.station && !face.facts.station && facts.track == face.facts.track;
    if (!(facts == face.facts)) {
        // The map is built only when some fact differs. Pausing a sounding track, for example,
        // leaves PlaybackStatus as the one entry to send.
        const QVariantMap now = ChangingPlayerProperties(facts);
        QVariantMap changed;
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (face.properties.value(it.key()) != it.value())
                changed.insert(it.key(), it.value());
        // One signal, its names in order: Metadata comes before PlaybackStatus.
        if (!changed.isEmpty())
            Tell(kProperties, QStringLiteral("PropertiesChanged"),
                 {kPlayer, QVariant::fromValue(changed), QStringList()});
        face.facts = facts;
        face.properties = now;
    }
    // A seek counts only within one track: after a change of track the new metadata already tells
    // clients to start over.
    if (seeksBefore != face.seeks && sameTrack)
        Tell(kPlayer, QStringLiteral("Seeked"), {QVariant::fromValue(qlonglong(PositionUs(facts)))});
}
