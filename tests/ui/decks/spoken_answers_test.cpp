// The speaking keys' answers as texts, the clock they read put in by the test, and the
// end-of-track warning's turns.
#include "ui/decks/end_warning.h"
#include "ui/shell/key_names.h"
#include "ui/decks/speaking_keys.h"
#include "ui/decks/spoken_answers.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// At namespace scope so that the lambda given to SetSpeakingClock can read it without a capture;
// each case sets it just before pressing the key.
QTime fixedTime;

// The wait is counted to the second: at 9:05:01, 60:00 less 5:01 leaves 54 minutes 59 seconds.
// "Pile" needs zero seconds as well as zero minutes, so 12:00:59 is still "12 h" with 59 minutes 1
// second to go.
TEST(SpokenAnswers, TheClockAndTheTopOfTheHourAtTheTimeGiven) {
    const struct {
        QTime now;
        const char *answer;
    } cases[] = {{QTime(14, 55), "14 h 55, l'heure pile dans 5 minutes"},
                 {QTime(14, 59, 30), "14 h 59, l'heure pile dans 30 secondes"},
                 {QTime(23, 58), "23 h 58, l'heure pile dans 2 minutes"},
                 {QTime(0, 0), "0 h pile"},
                 {QTime(9, 5, 1), "9 h 05, l'heure pile dans 54 minutes 59 secondes"},
                 {QTime(12, 0, 59), "12 h, l'heure pile dans 59 minutes 1 seconde"}};
    // Only the time of day is supplied; the press timer stays null, so SpeakClock has to answer
    // without one from the test.
    SetSpeakingClock({[] { return fixedTime; }, nullptr});
    for (const auto &c : cases) {
        EXPECT_EQ(ClockAnswer(c.now).toStdString(), c.answer);
        fixedTime = c.now;
        EXPECT_EQ(SpeakClock().toStdString(), c.answer) << "through the key, the clock put in";
    }
    // The clock outlives the test: left in place, it would have later tests in the same process
    // read fixedTime.
    SetSpeakingClock({});
}

// DeckTimes holds the elapsed time, then the total; the second argument asks for the details, the
// optional third marks a pause.
TEST(SpokenAnswers, RemainingTimeBrieflyThenInFull) {
    EXPECT_EQ(MainRemainingAnswer(std::nullopt, false), QStringLiteral("Aucune lecture"));
    EXPECT_EQ(MainRemainingAnswer(std::nullopt, true), QStringLiteral("Aucune lecture"));
    // 195.3 - 70.2 = 125.1 s left, said as 2 minutes 5 seconds: fractions are dropped.
    EXPECT_EQ(MainRemainingAnswer(DeckTimes{70.2, 195.3}, false), QStringLiteral("Reste 2 minutes 5 secondes"));
    EXPECT_EQ(MainRemainingAnswer(DeckTimes{70.2, 195.3}, true),
              QStringLiteral("Reste 2 minutes 5 secondes, écoulé 1 minute 10 secondes, "
                             "durée totale 3 minutes 15 secondes"));
    // 0.3 s left must not come out as zero seconds while the track still plays.
    EXPECT_EQ(MainRemainingAnswer(DeckTimes{199.7, 200.0}, false), QStringLiteral("Reste moins d'une seconde"));
    EXPECT_EQ(MainRemainingAnswer(DeckTimes{70.2, 195.3}, false, true), QStringLiteral("En pause, reste 2 minutes 5 secondes"));
    EXPECT_EQ(MainRemainingAnswer(DeckTimes{70.2, 195.3}, true, true),
              QStringLiteral("En pause, reste 2 minutes 5 secondes, écoulé 1 minute 10 secondes, "
                             "durée totale 3 minutes 15 secondes"));
    // The cue's answer opens with its own name, so that it can't be taken for the main player's,
    // and puts the title after the time.
    EXPECT_EQ(CueAnswer(std::nullopt, QString()), QStringLiteral("Préécoute : aucune lecture"));
    EXPECT_EQ(CueAnswer(DeckTimes{15, 60}, QStringLiteral("Aline – Un")),
              QStringLiteral("Préécoute : reste 45 secondes, Aline – Un"));
}

TEST(SpokenAnswers, WhatPlaysAndWhatComesNext) {
    const struct {
        const char *playing;
        // In order: title, start time, album, and whether the entry starts outright (true) or
        // fades in (false). A field left unset adds no words, and an entry with no title means
        // that nothing follows.
        NextEntry next;
        const char *answer;
    } cases[] = {
        {"Aline – Un", {QStringLiteral("Berger – Deux"), QTime(14, 32)},
         "En cours : Aline – Un. Ensuite : Berger – Deux, à 14 h 32"},
        {"Aline – Un", {QStringLiteral("Berger – Deux"), std::nullopt},
         "En cours : Aline – Un. Ensuite : Berger – Deux"},
        {"Aline – Un", {QStringLiteral("Berger – Deux"), QTime(14, 32), QStringLiteral("Été 東京")},
         "En cours : Aline – Un. Ensuite : Berger – Deux, album Été 東京, à 14 h 32"},
        {"Aline – Un", {}, "En cours : Aline – Un. Aucun morceau ensuite"},
        {"", {QStringLiteral("Berger – Deux"), std::nullopt}, "Aucune lecture. Ensuite : Berger – Deux"},
        {"", {}, "Aucune lecture. Aucun morceau ensuite"},
        // Measured: how it comes in.
        {"Aline – Un", {QStringLiteral("Berger – Deux"), QTime(14, 32), {}, true},
         "En cours : Aline – Un. Ensuite : Berger – Deux, à 14 h 32, départ franc"},
        {"Aline – Un", {QStringLiteral("Berger – Deux"), QTime(14, 32), {}, false},
         "En cours : Aline – Un. Ensuite : Berger – Deux, à 14 h 32, en fondu"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NowAndNextAnswer(QString::fromUtf8(c.playing), c.next).toStdString(), c.answer);
    EXPECT_EQ(NowAndNextAnswer(QStringLiteral("Aline – Un"), {QStringLiteral("Berger – Deux"), std::nullopt}, true),
              QStringLiteral("En pause : Aline – Un. Ensuite : Berger – Deux"));
    // The start on the clock the crossfade will show: the minute it falls in, past midnight too.
    EXPECT_EQ(ClockAfter(QTime(14, 30, 10), 125.9), QTime(14, 32, 15));
    // 23:59:00 plus 90 s wraps round to 0:00:30. In the case above, the fraction of 125.9 s is
    // dropped: 14:30:10 plus 125 s.
    EXPECT_EQ(ClockAfter(QTime(23, 59), 90), QTime(0, 0, 30));
    // A crossfade already due gives the present time, never one in the past.
    EXPECT_EQ(ClockAfter(QTime(10, 0), -3), QTime(10, 0));
}

// Each entry that follows another overlaps it by the 6 s passed below, so 03:00 and 02:00 after a
// playing track add 174 and 114. With nothing playing, the first entry has nothing to overlap and
// counts its whole 180 s.
TEST(SpokenAnswers, TheQueueFromThePlayingPositionWithItsHandovers) {
    const struct {
        std::optional<double> playing;
        // Texts as minutes:seconds, where minutes may pass 59: 100:05 is 6005 s, less 6 for the
        // overlap. An empty or unreadable duration adds nothing and takes no overlap off either.
        QStringList durations;
        double seconds;
    } cases[] = {
        {std::nullopt, {}, 0},
        {30.5, {}, 30.5},
        {30.0, {QStringLiteral("03:00"), QStringLiteral("02:00")}, 30 + 174 + 114},
        {std::nullopt, {QStringLiteral("03:00"), QStringLiteral("02:00")}, 180 + 114},
        {10.0, {QStringLiteral("100:05"), QStringLiteral(""), QStringLiteral("junk")}, 10 + 5999},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(QueueSeconds(c.playing, c.durations, 6.0), c.seconds) << c.durations.join(',').toStdString();
    EXPECT_EQ(QueueAnswer(47 * 60 + 20, 12), QStringLiteral("File d'attente : 47 minutes 20 secondes, 12 morceaux"));
    // Zero seconds go unsaid after whole minutes, and a single track takes the singular.
    EXPECT_EQ(QueueAnswer(47 * 60, 1), QStringLiteral("File d'attente : 47 minutes, 1 morceau"));
    EXPECT_EQ(QueueAnswer(0, 0), QStringLiteral("File d'attente vide"));
}

TEST(SpokenAnswers, TheRadiosStationAndTitle) {
    EXPECT_EQ(RadioAnswer(QStringLiteral("Station test"), QStringLiteral("Artiste - Chanson"), false),
              QStringLiteral("Radio : Station test, titre : Artiste - Chanson"));
    // A title that merely repeats the station's name is said once.
    EXPECT_EQ(RadioAnswer(QStringLiteral("Mon favori"), QStringLiteral("Mon favori"), false),
              QStringLiteral("Radio : Mon favori"));
    EXPECT_EQ(RadioAnswer(QString(), QString(), false), QStringLiteral("Radio : aucune station"));
    // The last argument tells a connection still being made from no station at all.
    EXPECT_EQ(RadioAnswer(QString(), QString(), true), QStringLiteral("Radio : connexion en cours"));
}

// The expected names put Maj after Ctrl or Alt, and the key itself last.
TEST(KeyNames, InFrenchWithTheirModifiers) {
    const struct {
        QKeyCombination key;
        const char *name;
    } cases[] = {{QKeyCombination(Qt::Key_F3), "F3"},
                 {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V), "Ctrl+Maj+V"},
                 {QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Left), "Alt+Maj+Flèche gauche"},
                 {QKeyCombination(Qt::ShiftModifier, Qt::Key_Return), "Maj+Entrée"},
                 {QKeyCombination(Qt::Key_Escape), "Échap"},
                 {QKeyCombination(Qt::ControlModifier, Qt::Key_Delete), "Ctrl+Suppr"}};
    for (const auto &c : cases)
        EXPECT_EQ(KeyName(c.key).toStdString(), c.name);
}

// One turn of the warning: what the main player shows, and whether the warning is said.
struct Turn {
    // A new number means a new track, which may be warned of again.
    uint32_t channel;
    bool sounding;
    // Seconds left to the mark; negative when a late turn has overshot it.
    double untilMark;
    // A running count, not a flag: it keeps its value on the turns after a seek, and only a change
    // marks a jump.
    uint32_t seeks;
    bool warned;
};

// The warning is due when play carries untilMark from above the lead to the lead or below, with
// the same channel and seek count on both turns: 5.2 then 4.95 says it for a lead of 5, and
// exactly 5.0 counts. A first sight already below the lead, a jump across it or a mark already
// passed says nothing.
TEST(EndWarning, OncePerTrackOnTheFirstTurnAtItsTime) {
    const struct {
        const char *what;
        int lead;
        std::vector<Turn> turns;
    } cases[] = {
        {"plays through its time: said once, on the turn that reaches it",
         5,
         {{7, true, 5.3, 0, false}, {7, true, 5.2, 0, false}, {7, true, 4.95, 0, true}, {7, true, 4.8, 0, false},
          {7, true, 0.1, 0, false}}},
        {"a turn held back a little still says it", 10, {{7, true, 10.5, 0, false}, {7, true, 9.4, 0, true}}},
        {"a turn held back past the mark has nothing left to warn of",
         5,
         {{7, true, 5.2, 0, false}, {7, true, -0.2, 0, false}}},
        {"a seek past it", 5, {{7, true, 9.0, 0, false}, {7, true, 3.0, 1, false}, {7, true, 2.9, 1, false}}},
        {"a seek back before it, then played through",
         5,
         {{7, true, 4.0, 0, false}, {7, true, 8.0, 1, false}, {7, true, 5.1, 1, false}, {7, true, 5.0, 1, true}}},
        {"once only: a seek back after it was said",
         5,
         {{7, true, 5.1, 0, false}, {7, true, 4.9, 0, true}, {7, true, 9.0, 1, false}, {7, true, 5.1, 1, false},
          {7, true, 4.9, 1, false}}},
        {"a stop", 5, {{7, true, 5.3, 0, false}, {7, false, 0, 0, false}, {7, false, 0, 0, false}}},
        {"a track shorter than the warning is not warned", 20, {{7, true, 14.0, 0, false}, {7, true, 13.9, 0, false}}},
        {"the next track is warned in its turn",
         5,
         {{7, true, 5.1, 0, false}, {7, true, 4.9, 0, true}, {8, true, 20.0, 0, false}, {8, true, 5.05, 0, false},
          {8, true, 4.97, 0, true}}},
        {"no warning chosen", 0, {{7, true, 5.1, 0, false}, {7, true, 0.5, 0, false}}},
    };
    for (const auto &c : cases) {
        // A watch remembers earlier turns, so each case needs its own, fed in order.
        EndWatch watch;
        for (std::size_t i = 0; i < c.turns.size(); ++i) {
            const Turn &t = c.turns[i];
            const std::optional<QString> said = watch.turn(c.lead, {t.channel, t.sounding, t.untilMark, t.seeks});
            EXPECT_EQ(said.has_value(), t.warned) << c.what << ", turn " << i;
            if (said) {
                // The text gives the lead chosen, not the time measured: a late turn at 9.4 s
                // still says 10.
                EXPECT_EQ(*said, QStringLiteral("Fin dans %1 secondes").arg(c.lead)) << c.what;
            }
        }
    }
}

}  // namespace
