// The engine's device walk and each deck's output device. A deck follows its card by
// name, since numbers move when a card is unplugged.
#pragma once

#include "audio/player_state.h"
#include "base/counted.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// An enabled, named device of a walk: what an output selector lists.
struct ListedOutput {
    int device;
    QString name;
};

// Takes the walk that later ones are compared with.
QString BuildDeviceSignature();
// The listed devices of a fresh walk, in its order; the deck's card is named from it
// when its number was set from elsewhere (start-up, the settings).
std::vector<ListedOutput> ListOutputs(DeckId id);
// The device the deck's selector shows: its own (0 for the default output), or -1 while
// its card is away.
int ShownOutput(DeckId id);
// When the walk changed since the last one compared, each deck follows its card, and a
// pre-listen on the default output is held while that is the main player's card; true then.
bool FollowDeviceChange();
// Counts the walks that changed, those taken for a lost main card included: the selectors
// are filled again after each.
const base::ChangeCount &DeviceWalkChanges();

// The result of moving a deck to another card.
enum class OutputSwitch { Done, Refused };
// Moves the deck to `device`, the card named `cardName`, with its own track playing or
// waiting as it was. Refused: the card cannot be opened, and the deck stays where it was.
OutputSwitch SwitchDeckOutput(DeckId id, int device, const QString &cardName);

// Every turn: a main player stopped short of its end by its card going away goes on
// from there, on the default output unless its card is back; its effects are switched off.
// The default output is no fallback when it is the cue player's card: the main player
// then waits, held where it stopped, until its card or another default comes.
void FollowLostMainCard();
// Every turn while the pre-listen plays or is held on the default output: the walk is
// followed at once rather than at the device timer, so that the pre-listen is held as soon
// as the default moves onto the main player's card.
void FollowCueOnDefault();
// Every turn: the sound server's outages, said once each ("Serveur de son perdu" as it
// goes, "Son rétabli" once every output reaches it again). The engine holds the decks
// where they were heard meanwhile and plays them on from there.
void FollowSoundServer();
// What the screen reader is to hear of the outputs (the sound server, a deck's card gone
// or back), oldest first; the view takes it.
QStringList TakeOutputNews();
