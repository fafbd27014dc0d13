#include "audio/output_devices.h"

#include "audio/audio_api.h"
#include "audio/crossfade.h"
#include "audio/deck.h"
#include "audio/effects.h"

#include <utility>

namespace {

struct WalkedDevice {
    QString name;
    uint32_t flags;
    bool listed() const { return !name.isEmpty() && (flags & AUDIO_DEVICE_ENABLED); }
};
using Walk = std::vector<WalkedDevice>;

// The last walk compared, and how many times it changed; UI thread only.
struct Walks {
    QString signature;
    base::ChangeCount changes;
    base::Shown heldLooked;  // the walk a held main player last looked for a card in
} walks;

// The sound server's outages as last told, and the outputs' news; UI thread only.
struct OutputNews {
    uint32_t outages = 0;
    bool toldAway = false;
    QStringList news;
} outputNews;

QString CardLostText(DeckId id) {
    return id == DeckId::Main ? QStringLiteral("Carte son principal perdue") : QStringLiteral("Carte de préécoute perdue");
}

QString CardBackText(DeckId id, const QString &name) {
    return (id == DeckId::Main ? QStringLiteral("Carte son principal rétablie : ")
                               : QStringLiteral("Carte de préécoute rétablie : ")) +
           name;
}

// The default output's card in this walk, for the decks' fallback.
void NoteDefaultCard(const Walk &walk) {
    player().defaultCard.clear();
    for (std::size_t n = 1; n < walk.size(); ++n)
        if (walk[n].listed() && (walk[n].flags & AUDIO_DEVICE_DEFAULT))
            player().defaultCard = walk[n].name;
}

Walk TakeWalk() {
    Walk walk;
    AudioDeviceInfo info{};
    for (int device = 0; audio().GetDeviceInfo && audio().GetDeviceInfo(device, &info); ++device)
        walk.push_back({QString::fromUtf8(info.name ? info.name : ""), info.flags});
    return walk;
}

QString SignatureOf(const Walk &walk) {
    QString text;
    for (const WalkedDevice &d : walk)
        text += d.name + ':' + QString::number(d.flags) + '|';
    return text;
}

// A number set from elsewhere (start-up, the settings) names the card it has in this walk.
void TakeCardName(DeckState &d, const Walk &walk) {
    if (d.device == d.card.takenFor)
        return;
    d.card.name = d.device > 0 && d.device < int(walk.size()) && walk[std::size_t(d.device)].listed()
                      ? walk[std::size_t(d.device)].name
                      : QString();
    d.card.missing = false;
    d.card.away = false;
    d.card.takenFor = d.device;
}

void FollowCard(DeckId id, const Walk &walk) {
    DeckState &d = deck(id);
    TakeCardName(d, walk);
    if (d.card.name.isEmpty())
        return;
    int found = -1;
    for (int n = 0; n < int(walk.size()) && found < 0; ++n)
        if (walk[std::size_t(n)].listed() && walk[std::size_t(n)].name == d.card.name)
            found = n;
    // The main player goes on on the default output while its card is away; the cue
    // player has nowhere to go. Either takes its card back when it returns.
    d.card.missing = found < 0 && id == DeckId::Cue;
    if ((found < 0) != d.card.away) {
        d.card.away = found < 0;
        outputNews.news.push_back(d.card.away ? CardLostText(id) : CardBackText(id, d.card.name));
    }
    if (found >= 0)
        d.device = found;
    else if (id == DeckId::Main)
        d.device = -1;
    d.card.takenFor = d.device;
}

// A pre-listen on the default output does not follow the default onto the main player's
// card (set there, or its own card gone): it stops where it is, held as the main player is,
// and plays on once the default is another card. The server moves the stream before the
// walk tells us, so the audience may hear the walk's few milliseconds of it at most.
void HoldCueOffMainCard() {
    DeckState &cue = player().cue;
    const DeckState &main = player().main;
    const bool onMainCard = cue.device <= 0 && main.device > 0 && !main.card.name.isEmpty() &&
                            main.card.name == player().defaultCard;
    if (onMainCard && !cue.held && ChannelActive(cue.channel)) {
        audio().ChannelStop(cue.channel);
        cue.held = true;
        outputNews.news.push_back(CardLostText(DeckId::Cue));
    } else if (!onMainCard && cue.held) {
        cue.held = false;
        cue.playing = cue.channel && audio().ChannelPlay(cue.channel, 0);
        const QString name = player().defaultCard.isEmpty() ? QStringLiteral("Sortie par défaut") : player().defaultCard;
        outputNews.news.push_back(CardBackText(DeckId::Cue, name));
    }
}

}  // namespace

QString BuildDeviceSignature() {
    const Walk walk = TakeWalk();
    NoteDefaultCard(walk);
    walks.signature = SignatureOf(walk);
    return walks.signature;
}

std::vector<ListedOutput> ListOutputs(DeckId id) {
    const Walk walk = TakeWalk();
    NoteDefaultCard(walk);
    TakeCardName(deck(id), walk);
    std::vector<ListedOutput> listed;
    for (int n = 0; n < int(walk.size()); ++n)
        if (walk[std::size_t(n)].listed())
            listed.push_back({n, walk[std::size_t(n)].name});
    return listed;
}

int ShownOutput(DeckId id) {
    const DeckState &d = deck(id);
    if (d.card.missing)
        return -1;
    return d.device < 0 ? 0 : d.device;  // -1 is the default output, device 0
}

bool FollowDeviceChange() {
    const Walk walk = TakeWalk();
    QString now = SignatureOf(walk);
    if (now == walks.signature)
        return false;
    walks.signature = std::move(now);
    walks.changes.note();
    NoteDefaultCard(walk);
    for (DeckId id : {DeckId::Main, DeckId::Cue})
        FollowCard(id, walk);
    HoldCueOffMainCard();
    return true;
}

const base::ChangeCount &DeviceWalkChanges() { return walks.changes; }

OutputSwitch SwitchDeckOutput(DeckId id, int device, const QString &cardName) {
    // The deck stays where it is until the new card is known to open.
    if (!OpenDevice(device))
        return OutputSwitch::Refused;
    DeckState &d = deck(id);
    d.device = device;
    d.card = {cardName, false, device};
    if (id == DeckId::Main)
        ReleaseFadingChannels();
    if (!d.channel)
        return OutputSwitch::Done;
    // A main player stopped short by its card going away plays on; a pre-listen whose card
    // went away stays stopped, whatever card is chosen next.
    // A pre-listen held off the main player's card plays on on the card chosen.
    const bool play = id == DeckId::Main ? DeckWasPlaying(id) : ChannelActive(d.channel) || d.held;
    const uint64_t position = audio().ChannelGetPosition(d.channel, AUDIO_POS_BYTE);
    RecreateDeck(id, position, play);
    return OutputSwitch::Done;
}

void FollowLostMainCard() {
    DeckState &main = player().main;
    if (!main.playing || ChannelActive(main.channel))
        return;
    if (!DeckWasPlaying(DeckId::Main)) {
        main.playing = false;  // it ended by itself
        main.held = false;
        return;
    }
    // Held for want of a card: looked at again when the walk changes.
    if (main.held && !walks.heldLooked.changed(DeviceWalkChanges()))
        return;
    const uint64_t position = audio().ChannelGetPosition(main.channel, AUDIO_POS_BYTE);
    FollowDeviceChange();
    walks.heldLooked.catchUp(DeviceWalkChanges());
    // Its effects went with the lost channel: the switches say so.
    if (!main.held)
        SwitchOffAllEffects();
    // No card it may play on: it keeps its stopped channel, and so its place.
    main.held = !SelectDeckDevice(DeckId::Main);
    if (!main.held)
        RecreateDeck(DeckId::Main, position, true);
}

void FollowCueOnDefault() {
    const DeckState &cue = player().cue;
    const bool onDefault = cue.device <= 0 && ChannelActive(cue.channel);
    if ((onDefault || cue.held) && player().main.device > 0)
        FollowDeviceChange();
}

void FollowSoundServer() {
    const ServerState state = AudioServerState();
    if (state.outages != outputNews.outages) {
        outputNews.outages = state.outages;
        if (!outputNews.toldAway)
            outputNews.news.push_back(QStringLiteral("Serveur de son perdu"));
        outputNews.toldAway = true;
    }
    if (!state.away && outputNews.toldAway) {
        outputNews.news.push_back(QStringLiteral("Son rétabli"));
        outputNews.toldAway = false;
    }
}

QStringList TakeOutputNews() { return std::exchange(outputNews.news, {}); }
