// What the decks own: channels, volumes, devices, cards, the file each deck's channel plays,
// and what the main window is to show of them. The settings file mirrors the volumes and
// the devices.
#pragma once

#include "base/counted.h"

#include <QString>
#include <QStringList>
#include <climits>
#include <cstdint>

enum class DeckId { Main, Cue };

// What a deck follows: the name of its card ("" for none to follow: the default output,
// or a number no device had), and whether the cue player is left without it.
struct DeckCard {
    QString name;
    bool missing = false;
    int takenFor = INT_MIN;  // the device number the name was read for
    bool away = false;       // the card named is not in the last walk (said once when it goes)
};

struct DeckState {
    uint32_t channel = 0;
    float volume = 1.0f;
    // The channel's own gain under the volume (the automix's levelled loudness), set when
    // its stream is made, before it is heard; the volume stays the user's.
    float gain = 1.0f;
    int device = -1;
    // The file the channel plays: a device switch re-creates the deck's own track.
    QString trackPath;
    // Last started rather than stopped: tells a channel whose card went away (stopped
    // mid-track) from one the user stopped.
    bool playing = false;
    // Paused by the user: stopped where it was, to play on from there (main player only).
    bool paused = false;
    // Stopped short by its card going away with no other card it may play on: it plays on
    // from there once one can be had. The cue player is held so while the default output
    // it plays on is the main player's card.
    bool held = false;
    // Count the tracks started on the deck and the jumps in them (seeks), so that a second
    // view of the player can tell a new track from the same one played on.
    uint32_t starts = 0;
    uint32_t seeks = 0;
    DeckCard card;
};

// The now-playing field and the time display's set texts; the remaining time is read
// from the main deck each turn (MainRemainingSeconds).
struct DeckDisplay {
    QString nowPlaying = QStringLiteral("Aucun fichier");
    // Each setting counts, the same text again included: each ends a count of the remaining
    // time, so the next one is shown even when its second has not changed.
    base::Counted<QString> clock{QStringLiteral("00:00")};
    // What the screen reader is to hear of an automatic change, oldest first; the view
    // takes it (TakeDeckNews).
    QStringList news;
    // What it hears whatever the speech options: a track that can no longer be read.
    QStringList alerts;
};

struct PlayerState {
    DeckState main;
    DeckState cue;
    DeckDisplay display;
    // The card the default output plays on, as the last walk marked it ("" when none is
    // marked): a deck never falls back to it when it is the other deck's own.
    QString defaultCard;
};

// The decks' state. UI thread only: the engine's threads see the channels through the
// engine, never through this.
PlayerState &player();
DeckState &deck(DeckId id);

// The now-playing field's text and the time display's set text.
void SetNowPlaying(const QString &text);
void SetClock(const QString &text);
// The clock shows the channel's whole length, rounded to the nearest second (halves to even).
void SetClockToLength(uint32_t channel);
// Automatic news, said by the view at its next turn.
void SayLater(const QString &news);
QStringList TakeDeckNews();
void AlertLater(const QString &alert);
QStringList TakeDeckAlerts();
