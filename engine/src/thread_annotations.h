// Clang's thread-safety attributes: which mutex guards a field, which a function needs
// held or taken. Checked with -Wthread-safety (the ONDELYS_THREAD_SAFETY build); other
// compilers see nothing.
#pragma once

#if defined(__clang__)
#define ONDELYS_TSA(x) __attribute__((x))
#else
#define ONDELYS_TSA(x)
#endif

#define CAPABILITY(x) ONDELYS_TSA(capability(x))
#define SCOPED_CAPABILITY ONDELYS_TSA(scoped_lockable)
#define GUARDED_BY(x) ONDELYS_TSA(guarded_by(x))
#define PT_GUARDED_BY(x) ONDELYS_TSA(pt_guarded_by(x))
#define REQUIRES(...) ONDELYS_TSA(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) ONDELYS_TSA(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) ONDELYS_TSA(acquire_capability(__VA_ARGS__))
#define RELEASE(...) ONDELYS_TSA(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) ONDELYS_TSA(try_acquire_capability(__VA_ARGS__))
#define RETURN_CAPABILITY(x) ONDELYS_TSA(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS ONDELYS_TSA(no_thread_safety_analysis)
