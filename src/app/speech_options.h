// What the player says by itself, as the user chose it in the "Annonces" menu; the
// settings file keeps it. The answers to the speaking keys are always said.
#pragma once

struct SpeechOptions {
    // "Fin dans N secondes" this many seconds before the main track ends or hands over;
    // 0: no warning. One of 0, 5, 10, 20.
    int endWarningSeconds = 0;
    // The automix's news of each crossfade (who and what starts).
    bool crossfadeNews = true;
};

// UI thread only.
SpeechOptions &speechOptions();
// 5, 10 and 20 are the warnings offered; anything else is none.
int EndWarningChoice(int seconds);
