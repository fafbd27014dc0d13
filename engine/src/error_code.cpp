/*
 * Keeps one error code per thread, zero until first set.
 */
#include "error_code.h"

namespace ondelys::audio {

namespace {
thread_local int code = 0;
}

int last_error() { return code; }
void set_last_error(int value) { code = value; }

} // namespace ondelys::audio
