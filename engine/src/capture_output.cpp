#include "output.h"

#include "decoder.h"
#include "mixer.h"
#include "mutex.h"
#include "wav_file.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <pthread.h>
#include <thread>
#include <vector>

namespace ondelys::audio {

namespace {

// 200 ms: the real-time thread wakes five times a second, which is what a pretend card
// costs; a stream that starts wakes it at once, so it sounds without waiting for the next
// block (Play has a cushion decoded ahead for that block). The stepped clock renders in
// the same blocks, so positions move in the same steps.
constexpr std::size_t kBlock = kRate / 5;

// A source that gives nothing for this long is rendered as it stands (stalled), so a
// test whose stream died fails on what it hears rather than hanging.
constexpr auto kDecoderWait = std::chrono::seconds(10);

class CaptureOutput;

// The tests' clock: the capture outputs opened stepped, which render only when it is
// advanced, all together.
class SteppedClock {
public:
    void add(CaptureOutput *output)
    {
        MutexLock lock(mutex_);
        outputs_.push_back(output);
    }
    // Returns once no advance renders `output` any more.
    void remove(CaptureOutput *output)
    {
        MutexLock lock(mutex_);
        std::erase(outputs_, output);
    }
    bool advance(uint64_t frames) EXCLUDES(mutex_);

private:
    // Held through a whole advance, so advances run one at a time and an output goes away
    // only between two. Taken under the engine's lock (an output closing), never the other
    // way round.
    Mutex mutex_;
    std::vector<CaptureOutput *> outputs_ GUARDED_BY(mutex_);
};

SteppedClock &stepped_clock()
{
    static SteppedClock clock;
    return clock;
}

// A pretend sound card for tests without one: renders the mix in blocks and appends them
// to a WAV file, either on a thread of its own at the pace of the clock, or stepped, on the
// thread that advances the stepped clock.
class CaptureOutput final : public Output {
public:
    CaptureOutput(Mixer &mixer, bool stepped) : mixer_(mixer), block_(kBlock * 2), stepped_(stepped) {}

    ~CaptureOutput() override
    {
        if (stepped_) {
            stepped_clock().remove(this);
            return;
        }
        {
            MutexLock lock(wake_mutex_);
            stop_ = true;
        }
        wakeup_.notify_one();
        thread_.join();
    }

    void wake() override
    {
        if (stepped_) return; // it renders when the test says
        {
            MutexLock lock(wake_mutex_);
            woken_ = true;
        }
        wakeup_.notify_one();
    }

    bool start(const std::string &path)
    {
        if (!wav_.open(path)) return false;
        if (stepped_)
            stepped_clock().add(this);
        else
            thread_ = std::thread([this] { run(); });
        return true;
    }

    // Stepped, the advancing thread under the clock's lock: waits until the decoders hold
    // what `frames` (at most a block) take from them, then renders and writes them.
    void step(std::size_t frames)
    {
        const auto give_up = std::chrono::steady_clock::now() + kDecoderWait;
        while (!mixer_.decoded_for(frames) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        mixer_.render(block_.data(), frames);
        wav_.append(block_.data(), frames);
    }

private:
    void run()
    {
        pthread_setname_np(pthread_self(), "ondelys-capture");
        using clock = std::chrono::steady_clock;
        const auto period = std::chrono::microseconds(1000000 * kBlock / kRate);
        auto next = clock::now();
        MutexLock lock(wake_mutex_);
        while (!stop_) {
            lock.unlock();
            mixer_.render(block_.data(), kBlock);
            wav_.append(block_.data(), kBlock);
            lock.lock();
            next += period;
            const auto now = clock::now();
            // After a long stall (a loaded machine) resume from now rather
            // than racing to catch up with seconds of backlog.
            if (now - next > std::chrono::milliseconds(200)) next = now;
            wakeup_.wait_until(lock.native(), next, [this]() REQUIRES(wake_mutex_) { return stop_ || woken_; });
            if (woken_) {
                // The block rendered early keeps the file at real-time pace from here.
                woken_ = false;
                next = clock::now();
            }
        }
    }

    Mixer &mixer_;
    WavFile wav_;                 // the rendering thread only (stepped: under the clock's lock)
    std::vector<float> block_;    // the rendering thread only
    const bool stepped_;
    Mutex wake_mutex_;            // never held while rendering
    std::condition_variable wakeup_;
    bool stop_ GUARDED_BY(wake_mutex_) = false;
    bool woken_ GUARDED_BY(wake_mutex_) = false;
    std::thread thread_;
};

bool SteppedClock::advance(uint64_t frames)
{
    MutexLock lock(mutex_);
    if (outputs_.empty()) return false;
    // Block by block on every device in turn, so the devices stay together as cards would.
    while (frames > 0) {
        const std::size_t n = std::size_t(std::min<uint64_t>(frames, kBlock));
        for (CaptureOutput *output : outputs_) output->step(n);
        frames -= n;
    }
    return true;
}

} // namespace

std::unique_ptr<Output> open_capture_output(const std::string &path, Mixer &mixer, bool stepped)
{
    auto out = std::make_unique<CaptureOutput>(mixer, stepped);
    if (!out->start(path)) return nullptr;
    return out;
}

bool advance_stepped_captures(uint64_t frames) { return stepped_clock().advance(frames); }

} // namespace ondelys::audio
