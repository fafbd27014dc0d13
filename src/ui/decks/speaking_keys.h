// The keys that answer a question aloud (the time left, what comes next, the time of day),
// and the menu's choices of what the player says by itself. Each answer is announced
// without moving the focus.
#pragma once

#include <QString>
#include <QTime>

// Where the answers take the time of day and the time between two presses; tests put
// their own. nullptr: the system's clock.
struct SpeakingClock {
    QTime (*timeOfDay)() = nullptr;
    qint64 (*steadyMs)() = nullptr;
};
void SetSpeakingClock(SpeakingClock clock);

// Each returns what it announced.
QString SpeakMainRemaining();  // twice within a moment: with the elapsed and whole times
QString SpeakCueRemaining();
QString SpeakNowAndNext();
QString SpeakClock();
QString SpeakQueue();
QString SpeakRadio();

// The "Annonces" menu's choices: kept in the speech options, said, and checked in the menu.
void ChooseEndWarning(int seconds);
void ToggleCrossfadeNews();
// The menu's check marks as the options stand (after the menus are built).
void ShowSpeechChoices();
