// A station's stream created on a thread of its own: the engine may take up to its connect
// bound (about 8 s) to answer, and the decks must not wait for it. The interface thread
// starts it and polls it.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>

class StreamOpening {
public:
    // Creates the stream on engine device `device` (the thread chooses it itself, so what
    // the interface thread selects meanwhile cannot move it).
    StreamOpening(const QByteArray &url, uint32_t flags, int device);
    // Abandons the opening: the engine gives it up, and a stream that arrives all the same
    // is freed at once, never played.
    ~StreamOpening();
    StreamOpening(const StreamOpening &) = delete;
    StreamOpening &operator=(const StreamOpening &) = delete;

    bool finished() const;
    // Once finished: the handle (now the caller's), or 0 and the engine's error code.
    uint32_t take();
    int error() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    bool taken_ = false;
};

// Before the engine is freed and unloaded: gives up every opening still under way and
// joins its thread. False when one still ran after `bound` ms (a host name the resolver
// has not answered, which nothing can interrupt): the engine must then stay loaded.
// Interface thread only, like StreamOpening.
bool JoinStreamOpenings(int bound = 3000);
