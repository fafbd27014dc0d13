#include "output.h"

#include "decoder.h"
#include "mixer.h"
#include "wav_file.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace ondelys::audio {

namespace {

// A pretend sound card for tests without one: a thread that renders the mix
// in blocks at the pace of the clock and appends them to a WAV file.
class CaptureOutput final : public Output {
public:
    CaptureOutput(Mixer &mixer) : mixer_(mixer), block_(kBlock * 2) {}

    ~CaptureOutput() override
    {
        {
            std::lock_guard lock(wake_mutex_);
            stop_ = true;
        }
        wakeup_.notify_one();
        thread_.join();
    }

    void wake() override
    {
        {
            std::lock_guard lock(wake_mutex_);
            woken_ = true;
        }
        wakeup_.notify_one();
    }

    bool start(const std::string &path)
    {
        if (!wav_.open(path)) return false;
        thread_ = std::thread([this] { run(); });
        return true;
    }

private:
    // 200 ms: the thread wakes five times a second, which is what a pretend card
    // costs; a stream that starts wakes it at once, so it sounds without waiting
    // for the next block (Play has a cushion decoded ahead for that block).
    static constexpr std::size_t kBlock = kRate / 5;

    void run()
    {
        pthread_setname_np(pthread_self(), "ondelys-capture");
        using clock = std::chrono::steady_clock;
        const auto period = std::chrono::microseconds(1000000 * kBlock / kRate);
        auto next = clock::now();
        std::unique_lock lock(wake_mutex_);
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
            wakeup_.wait_until(lock, next, [this] { return stop_ || woken_; });
            if (woken_) {
                // The block rendered early keeps the file at real-time pace from here.
                woken_ = false;
                next = clock::now();
            }
        }
    }

    Mixer &mixer_;
    WavFile wav_;                 // capture thread only
    std::vector<float> block_;    // capture thread only
    std::mutex wake_mutex_;       // guards stop_ and woken_; never held while rendering
    std::condition_variable wakeup_;
    bool stop_ = false;
    bool woken_ = false;
    std::thread thread_;
};

} // namespace

std::unique_ptr<Output> open_capture_output(const std::string &path, Mixer &mixer)
{
    auto out = std::make_unique<CaptureOutput>(mixer);
    if (!out->start(path)) return nullptr;
    return out;
}

} // namespace ondelys::audio
