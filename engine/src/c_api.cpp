#include "ondelys_audio.h"
namespace ondelys::audio { extern thread_local int last_error; }
extern "C" int BASS_ErrorGetCode(void) { return ondelys::audio::last_error; }
