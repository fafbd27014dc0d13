/*
 * Holds the one set of speech choices, created on first use.
 */
#include "app/speech_options.h"

SpeechOptions &speechOptions() {
    static SpeechOptions options;
    return options;
}

// 10 stays 10, while 7 gives 0.
int EndWarningChoice(int seconds) { return seconds == 5 || seconds == 10 || seconds == 20 ? seconds : 0; }
