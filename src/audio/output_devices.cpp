#include "audio/output_devices.h"

#include "audio/audio_api.h"
#include "audio/crossfade.h"
#include "audio/effects.h"
#include "audio/player_state.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "ui/ids.h"

#include <climits>
#include <vector>

namespace {

struct WalkedDevice {
    QString name;
    uint32_t flags;
    bool listed() const { return !name.isEmpty() && (flags & AUDIO_DEVICE_ENABLED); }
};
using Walk = std::vector<WalkedDevice>;

// What a deck follows: the name of its card ("" for none to follow: the default output,
// or a number no device had), and whether the cue player is left without it.
struct Card {
    QString name;
    bool missing = false;
    int takenFor = INT_MIN;  // the device number the name was read for
};

struct Selector {
    int control;
    DeckId deck;
    Card card;
    std::vector<int> rowDevice;  // the device number behind each row
};

Selector selectors[] = {{ids::MainOutputSelector, DeckId::Main, {}, {}},
                        {ids::CueOutputSelector, DeckId::Cue, {}, {}}};
QString signature;

Selector &SelectorOf(DeckId id) { return selectors[id == DeckId::Main ? 0 : 1]; }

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

bool OpenDevice(int device) {
    return audio().SetDevice(device) || audio().Init(device, 44100, 0, nullptr, nullptr);
}

// A number set from elsewhere (start-up, the settings) names the card it has in this walk.
void TakeCardName(Selector &s, const Walk &walk) {
    const int device = DeckOf(s.deck).device;
    if (device == s.card.takenFor)
        return;
    s.card.name = device > 0 && device < int(walk.size()) && walk[std::size_t(device)].listed()
                      ? walk[std::size_t(device)].name
                      : QString();
    s.card.missing = false;
    s.card.takenFor = device;
}

void FollowCard(Selector &s, const Walk &walk) {
    TakeCardName(s, walk);
    if (s.card.name.isEmpty())
        return;
    int &device = DeckOf(s.deck).device;
    int found = -1;
    for (int n = 0; n < int(walk.size()) && found < 0; ++n)
        if (walk[std::size_t(n)].listed() && walk[std::size_t(n)].name == s.card.name)
            found = n;
    // The main player goes on on the default output while its card is away; the cue
    // player has nowhere to go. Either takes its card back when it returns.
    s.card.missing = found < 0 && s.deck == DeckId::Cue;
    if (found >= 0)
        device = found;
    else if (s.deck == DeckId::Main)
        device = -1;
    s.card.takenFor = device;
}

void ShowDeckDevice(const Selector &s) {
    const int device = DeckOf(s.deck).device;
    int row = -1;
    if (!s.card.missing) {
        const int wanted = device < 0 ? 0 : device;  // -1 is the default output, device 0
        for (int r = 0; r < int(s.rowDevice.size()) && row < 0; ++r)
            if (s.rowDevice[std::size_t(r)] == wanted)
                row = r;
    }
    tk::ListSelect(s.control, row);
}

void Fill(Selector &s, const Walk &walk) {
    TakeCardName(s, walk);
    tk::ListClear(s.control);
    s.rowDevice.clear();
    for (int n = 0; n < int(walk.size()); ++n) {
        if (!walk[std::size_t(n)].listed())
            continue;
        tk::ListAddRow(s.control, {walk[std::size_t(n)].name});
        s.rowDevice.push_back(n);
    }
    ShowDeckDevice(s);
}

void SwitchOutput(DeckId id) {
    Selector &s = SelectorOf(id);
    const int row = tk::ListSelectedIndex(s.control);
    if (row < 0 || row >= int(s.rowDevice.size()))
        return;
    const int device = s.rowDevice[std::size_t(row)];
    // The deck stays where it is until the new card is known to open.
    if (!OpenDevice(device)) {
        tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Impossible d'initialiser BASS sur la nouvelle carte"));
        ShowDeckDevice(s);
        return;
    }
    Deck deck = DeckOf(id);
    deck.device = device;
    s.card = {tk::ListText(s.control, row), false, device};
    // A closed selector changed from the keyboard tells the screen reader nothing itself.
    tk::Announce(s.card.name);
    if (id == DeckId::Main)
        ReleaseFadingChannels();
    if (!deck.channel)
        return;
    // A main player stopped short by its card going away plays on; a pre-listen whose card
    // went away stays stopped, whatever card is chosen next.
    const bool play = id == DeckId::Main ? DeckWasPlaying(deck) : ChannelActive(deck.channel);
    const uint64_t position = audio().ChannelGetPosition(deck.channel, AUDIO_POS_BYTE);
    RecreateDeck(id, position, play);
}

}  // namespace

QString BuildDeviceSignature() {
    signature = SignatureOf(TakeWalk());
    return signature;
}

void CheckDeviceChange() {
    const Walk walk = TakeWalk();
    QString now = SignatureOf(walk);
    if (now == signature)
        return;
    signature = std::move(now);
    for (Selector &s : selectors) {
        FollowCard(s, walk);
        Fill(s, walk);
    }
}

void FillMainOutputSelector() { Fill(SelectorOf(DeckId::Main), TakeWalk()); }
void FillCueOutputSelector() { Fill(SelectorOf(DeckId::Cue), TakeWalk()); }

void SwitchMainOutput() { SwitchOutput(DeckId::Main); }
void SwitchCueOutput() { SwitchOutput(DeckId::Cue); }

bool SelectDeckDevice(DeckId id) {
    const PlayerState &p = player();
    if (id == DeckId::Cue)
        return !SelectorOf(DeckId::Cue).card.missing && OpenDevice(p.cueDevice);
    return OpenDevice(p.mainDevice) || OpenDevice(-1);
}

bool CueCardPresent() { return !SelectorOf(DeckId::Cue).card.missing; }

void FollowLostMainCard() {
    PlayerState &p = player();
    if (!p.mainPlaying || ChannelActive(p.mainChannel))
        return;
    if (!DeckWasPlaying(DeckOf(DeckId::Main))) {
        p.mainPlaying = false;  // it ended by itself
        return;
    }
    const uint64_t position = audio().ChannelGetPosition(p.mainChannel, AUDIO_POS_BYTE);
    CheckDeviceChange();
    // Its effects went with the lost channel: the boxes say so.
    RemoveAllEffects();
    RecreateDeck(DeckId::Main, position, true);
}
