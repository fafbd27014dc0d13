#include "ui/decks/deck_view.h"

#include "app/speech_options.h"
#include "audio/format_min_sec.h"
#include "audio/main_player.h"
#include "audio/player_state.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "ui/decks/automix_view.h"
#include "ui/decks/effects_panel.h"
#include "ui/shell/ids.h"
#include "ui/decks/output_selectors.h"

namespace {

// What the time display shows. UI thread only.
struct ShownTime {
    QString text;
    // The whole second "Temps restant" shows, or -1 when the display shows anything else.
    long long remaining = -1;
    base::Shown clock;  // the decks' clock settings
} shown;

void SetTime(const QString &text) {
    if (text == shown.text)
        return;
    shown.text = text;
    tk::SetControlText(ids::TimeDisplay, text);
}

void ShowRemaining(double seconds) {
    // The text depends on the whole second only.
    const long long whole = seconds > 0 ? (long long)seconds : 0;
    if (whole == shown.remaining)
        return;
    SetTime(QStringLiteral("Temps restant : ") + FormatMinSec(double(whole)));
    shown.remaining = whole;
}

void ShowDisplay(const QStringList &news) {
    const DeckDisplay &d = player().display;
    if (tk::ControlText(ids::NowPlayingField) != d.nowPlaying)
        tk::SetControlText(ids::NowPlayingField, d.nowPlaying);
    for (const QString &text : news)
        tk::Announce(text);
    if (shown.clock.changed(d.clock)) {
        shown.remaining = -1;
        SetTime(d.clock.value());
    }
}

}  // namespace

void ShowDeckDisplay(const QString &news) { ShowDisplay(news.isEmpty() ? QStringList() : QStringList{news}); }

void UpdateTimeDisplay() {
    if (const std::optional<double> remaining = MainRemainingSeconds())
        ShowRemaining(*remaining);
}

void UpdateDeckViews() {
    ShowDeviceChanges();
    ShowEffectChanges();
    ShowAutomixChanges();
    QStringList news = TakeDeckNews();
    // The user may have asked to hear no crossfade news; the display still follows.
    if (!speechOptions().crossfadeNews)
        news.clear();
    news += TakeDeckAlerts();
    ShowDisplay(news);
    UpdateTimeDisplay();
}
