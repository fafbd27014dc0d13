/*
 * Writes the decks' texts to two window controls. The now-playing text is compared with the
 * control itself, the time with a copy kept here, so every time text has to pass through SetTime
 * for that copy to stay true.
 */
#include "audio/deck_display.h"

#include "audio/audio_api.h"
#include "audio/format_min_sec.h"
#include "toolkit/controls.h"
#include "ui/ids.h"

#include <cmath>

namespace {

QString shownTime;
// The whole second "Temps restant" shows, or -1 when the display shows anything else.
long long shownRemaining = -1;

void SetTime(const QString &text) {
    if (text == shownTime)
        return;
    shownTime = text;
    tk::SetControlText(ids::TimeDisplay, text);
}

}  // namespace

void SetNowPlayingQuietly(const QString &text) {
    if (tk::ControlText(ids::NowPlayingField) != text)
        tk::SetControlText(ids::NowPlayingField, text);
}

void ShowTime(const QString &text) {
    // Without this, going back to the same remaining second would leave the other text on display.
    shownRemaining = -1;
    SetTime(text);
}

void ShowTrackLength(uint32_t channel) {
    const double seconds =
        audio().ChannelBytes2Seconds(channel, audio().ChannelGetLength(channel, AUDIO_POS_BYTE));
    ShowTime(FormatMinSec(std::nearbyint(seconds)));
}

// 9.7 shows as 9; zero, negative and NaN show as 0.
void ShowRemaining(double seconds) {
    // The text depends on the whole second only.
    const long long whole = seconds > 0 ? (long long)seconds : 0;
    if (whole == shownRemaining)
        return;
    SetTime(QStringLiteral("Temps restant : ") + FormatMinSec(double(whole)));
    shownRemaining = whole;
}
