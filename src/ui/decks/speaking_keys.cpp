/*
 * Answers the keys that ask where things stand: time left, what plays and what follows, the clock,
 * the queue and the radio. Each answer gathers the players' state, lets a text function word it,
 * speaks it and returns the same text. The clock is held in replaceable functions, so both the
 * time of day and the gap between key presses can be supplied from outside. The speech options are
 * changed here too, and the menu's check marks are then set from the stored values.
 */
#include "ui/decks/speaking_keys.h"

#include "app/speech_options.h"
#include "audio/automix.h"
#include "audio/deck.h"
#include "audio/main_player.h"
#include "audio/player_state.h"
#include "audio/track_news.h"
#include "library/duration_text.h"
#include "library/track_import.h"
#include "radio/radio_player.h"
#include "radio/radio_state.h"
#include "toolkit/announce.h"
#include "toolkit/windows.h"
#include "ui/shell/command.h"
#include "ui/decks/spoken_answers.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

// Two presses of the remaining-time key this close together ask for the details.
constexpr qint64 kSecondPressMs = 600;

QTime SystemTimeOfDay() { return QTime::currentTime(); }

// Counts from its own first call, which can answer 0. Only differences between two answers mean
// anything.
qint64 SystemSteadyMs() {
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// UI thread only.
SpeakingClock speakingClock{SystemTimeOfDay, SystemSteadyMs};
// -1 means no first press is waiting; 0 is a real time.
qint64 lastMainPress = -1;

QString Say(const QString &text) {
    tk::Announce(text);
    return text;
}

// Who and what a deck plays: the automix entry's tags when it is that entry, the
// library's when it knows the file, else its name.
QString TrackOf(const QString &path) {
    // The path is compared because the deck may play a file other than the entry at the queue's
    // position; that entry's tags would then be wrong.
    const AutomixList &queue = AutomixEntries();
    const int position = AutomixPosition();
    if (position >= 0 && position < queue.size() && queue.at(position).path == path)
        return TrackNews(queue.at(position).artist, queue.at(position).title, path);
    TrackEntry entry;
    // Tags are used only when the lookup answers 1; any other answer falls back on the path alone.
    if (LookupTrack(path, entry) == 1)
        return TrackNews(entry.artist, entry.title, path);
    return TrackNews(QString(), QString(), path);
}

// Where the main player's track is, while it plays or is paused.
std::optional<DeckTimes> MainTimes() {
    // A paused deck is asked through TimesOf instead, and a length of zero or less counts as no
    // track.
    if (!MainPaused())
        return DeckPlayTimes(DeckId::Main);
    const std::optional<DeckTimes> times = TimesOf(DeckId::Main);
    return times && times->length > 0 ? times : std::nullopt;
}

}  // namespace

// A function left empty falls back on the system's own.
void SetSpeakingClock(SpeakingClock c) {
    speakingClock.timeOfDay = c.timeOfDay ? c.timeOfDay : SystemTimeOfDay;
    speakingClock.steadyMs = c.steadyMs ? c.steadyMs : SystemSteadyMs;
    // A press timed by the former clock cannot be compared with the new one.
    lastMainPress = -1;
}

QString SpeakMainRemaining() {
    const qint64 now = speakingClock.steadyMs();
    // Presses at 1000, 1500 and 1900 ms: the second comes 500 ms after the first and gets the
    // details; the third is brief again, because the second cleared the time. A gap of exactly 600
    // ms still counts.
    const bool second = lastMainPress >= 0 && now - lastMainPress <= kSecondPressMs;
    // A third press starts over: brief again.
    lastMainPress = second ? -1 : now;
    return Say(MainRemainingAnswer(MainTimes(), second, MainPaused()));
}

QString SpeakCueRemaining() {
    const std::optional<DeckTimes> times = DeckPlayTimes(DeckId::Cue);
    return Say(CueAnswer(times, times ? TrackOf(player().cue.trackPath) : QString()));
}

QString SpeakNowAndNext() {
    const std::optional<DeckTimes> times = MainTimes();
    const bool paused = MainPaused();
    const QString playing = times ? TrackOf(player().main.trackPath) : QString();
    NextEntry next;
    const AutomixList &queue = AutomixEntries();
    // A position of -1 gives row 0, so the first entry is named as the next.
    const int following = AutomixPosition() + 1;
    if (following >= 0 && following < queue.size()) {
        const TrackEntry &entry = queue.at(following);
        next.track = TrackNews(entry.artist, entry.title, entry.path);
        next.album = entry.album;
        // The crossfade starts before the track's end: at 180 seconds of a 240-second track, with
        // a handover of 5, the next entry starts in 55 seconds.
        const std::optional<double> handover = AutomixHandoverSeconds();
        // After a pause the next entry waits for the track to play on: no time to give.
        if (times && handover && !paused)
            next.startAt = ClockAfter(speakingClock.timeOfDay(), times->length - times->position - *handover);
        // An entry not yet measured leaves `cold` as NextEntry set it, so no kind of start is
        // claimed.
        if (const std::optional<AutomixNext> how = AutomixNextEntry(); how && how->start != AutomixNext::Unmeasured)
            next.cold = how->start == AutomixNext::Cold;
    }
    return Say(NowAndNextAnswer(playing, next, paused));
}

QString SpeakClock() { return Say(ClockAnswer(speakingClock.timeOfDay())); }

QString SpeakQueue() {
    // A paused track plays on later: it counts with what is left of it.
    const std::optional<DeckTimes> times = MainTimes();
    const AutomixList &queue = AutomixEntries();
    QStringList durations;
    // Starts after the current entry; what is left of the main player's track is added through
    // `remaining`. At position 2 of six entries, rows 3 to 5 are counted.
    for (int i = std::max(0, AutomixPosition() + 1); i < queue.size(); ++i)
        durations << DurationCell(queue.at(i).seconds);
    std::optional<double> remaining;
    if (times)
        remaining = times->length - times->position;
    // The track on the main player counts as one more: three entries to come and one playing make
    // four.
    const int tracks = int(durations.size()) + (times ? 1 : 0);
    return Say(QueueAnswer(QueueSeconds(remaining, durations, AutomixHandoverSeconds().value_or(0.0)), tracks));
}

QString SpeakRadio() {
    const std::optional<OnAir> station = PlayingStation();
    // With no station playing the name is empty, and RadioAnswer words that case.
    return Say(RadioAnswer(station ? station->name : QString(), radio().title.value(), RadioConnecting()));
}

void ChooseEndWarning(int seconds) {
    // EndWarningChoice may settle on another value than the one asked for, so the news reads the
    // stored choice back.
    speechOptions().endWarningSeconds = EndWarningChoice(seconds);
    ShowSpeechChoices();
    const int chosen = speechOptions().endWarningSeconds;
    Say(chosen ? QStringLiteral("Avertissement de fin : %1 secondes").arg(chosen)
               : QStringLiteral("Avertissement de fin désactivé"));
}

void ToggleCrossfadeNews() {
    // A reference to the stored option: UpdateDeckViews reads it each turn and drops crossfade
    // news while it is off.
    bool &on = speechOptions().crossfadeNews;
    on = !on;
    ShowSpeechChoices();
    Say(on ? QStringLiteral("Annonces des enchaînements activées")
           : QStringLiteral("Annonces des enchaînements désactivées"));
}

void ShowSpeechChoices() {
    // At most one of the four marks is set; a value other than 0, 5, 10 or 20 would leave them all
    // clear.
    const int warning = speechOptions().endWarningSeconds;
    tk::SetCommandChecked(int(Command::EndWarningOff), warning == 0);
    tk::SetCommandChecked(int(Command::EndWarning5), warning == 5);
    tk::SetCommandChecked(int(Command::EndWarning10), warning == 10);
    tk::SetCommandChecked(int(Command::EndWarning20), warning == 20);
    tk::SetCommandChecked(int(Command::CrossfadeNews), speechOptions().crossfadeNews);
}
