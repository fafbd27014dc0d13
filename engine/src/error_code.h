// The per-thread code of the last failing call, read by BASS_ErrorGetCode.
#pragma once

namespace ondelys::audio {

// Each thread sees only its own code, so the player's thread and the
// notification thread never overwrite each other's.
int last_error();
void set_last_error(int code);

} // namespace ondelys::audio
