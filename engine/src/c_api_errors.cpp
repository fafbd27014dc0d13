/*
 * Keeps one error code per thread; a write in one leaves others unchanged.
 */
namespace ondelys::audio {
thread_local int last_error = 0;
}
