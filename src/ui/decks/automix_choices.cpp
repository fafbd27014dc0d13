/*
 * Flips the automix choices in the settings that automixChoices() hands out, then brings the
 * menu's check marks in line and speaks the new state. The measuring's progress is spoken on
 * demand, its counts grouped by FrenchCount. The check marks are read from the stored choices, so
 * a choice must be changed before ShowAutomixChoices runs.
 */
#include "ui/decks/automix_choices.h"

#include "analysis/track_measures.h"
#include "audio/track_marks.h"
#include "toolkit/announce.h"
#include "toolkit/windows.h"
#include "ui/shell/command.h"

namespace {

QString Said(const QString &text) {
    tk::Announce(text);
    return text;
}

}  // namespace

QString FrenchCount(int n) {
    QString digits = QString::number(n < 0 ? -n : n);
    // Works from the right, so places still to come do not shift: 1234567 gets a space at 4, then
    // at 1, and reads 1 234 567.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return n < 0 ? QStringLiteral("-") + digits : digits;
}

void ToggleSkipSilences() {
    bool &on = automixChoices().skipSilences;
    on = !on;
    ShowAutomixChoices();
    Said(on ? QStringLiteral("Sauter les silences activé") : QStringLiteral("Sauter les silences désactivé"));
}

void ToggleLevelLoudness() {
    // From the next track on: the one on air keeps its level, so nothing jumps.
    bool &on = automixChoices().levelLoudness;
    on = !on;
    ShowAutomixChoices();
    Said(on ? QStringLiteral("Volume égalisé activé") : QStringLiteral("Volume égalisé désactivé"));
}

QString SpeakMeasureProgress() {
    const analysis::MeasureProgress p = analysis::TrackMeasureProgress();
    return Said(QStringLiteral("Analyse : %1 %2 sur %3")
                    .arg(FrenchCount(p.measured), p.measured > 1 ? QStringLiteral("morceaux") : QStringLiteral("morceau"),
                         FrenchCount(p.tracks)));
}

void ShowAutomixChoices() {
    tk::SetCommandChecked(int(Command::SkipSilences), automixChoices().skipSilences);
    tk::SetCommandChecked(int(Command::LevelLoudness), automixChoices().levelLoudness);
}
