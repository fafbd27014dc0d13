// The radio player: a third channel beside the two decks, fed by a station's stream. What
// it shows and says is left in radio() for the radio window to take.
#pragma once

#include "radio/favourites_file.h"
#include "radio/station_results.h"

#include <QString>
#include <chrono>
#include <optional>

// Starts the station's stream on the main player's device. The stream is created on a
// thread of its own; until it answers, RadioConnecting() holds. Nothing happens for a
// station the directory does not have.
void PlayStation(const QString &country, const QString &station);
// Starts a station found in the public search, as a directory station: its titles follow
// the stream. The directory is told of the click once the stream answers.
void PlayFoundStation(const FoundStation &station);
// Starts a favourite, on the main player's device too; nothing for one without an address.
void PlayFavourite(const Favourite &favourite);
// `say`: the status is announced (not when the window closes with it).
void StopRadio(bool say);
// A start asked with Enter waits for its stream; once it answers, the radio applies its
// volume and shows its title, as after a start that needed no connection.
bool RadioConnecting();
// Returns what to say: the new volume.
QString ChangeRadioVolume(float step);
void ApplyRadioVolume();
// Shows the channel's title now, from its metadata or its headers.
void UpdateStreamTitle();
// Every turn of the main loop: a connection that answered, a title the stream sent. After a
// sound-server outage the station is opened again once it sounds, so that it is heard
// where it would have been rather than late by the outage; nothing more is said of it.
void AdvanceRadio();
// True while a stream plays or connects: AdvanceRadio has work each turn.
bool RadioNeedsTurns();
// Every second while the radio window is open: a stream that ended or dropped is said so,
// and connected again a few times before the player gives up.
void CheckRadioStream();
// The station or favourite the radio plays, from a start that answered until a stop or
// giving up (also while it connects again after a drop).
struct OnAir {
    QString name;
    QString url;
};
std::optional<OnAir> PlayingStation();
// The status line as it should read when the window opens.
QString RadioStatusText();
// Tests' seam: how long a second of the pauses between reconnections lasts. The pauses are
// said as 2, 4 and 8 seconds whatever it is; 1 s unless set.
void SetReconnectionSecond(std::chrono::milliseconds second);
