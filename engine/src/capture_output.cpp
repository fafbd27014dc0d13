#include "output.h"

#include "decoder.h"
#include "mixer.h"
#include "wav_file.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace ondelys::audio {

namespace {

// A pretend sound card for tests without one: a thread that renders the mix
// in 20 ms blocks at the pace of the clock and appends them to a WAV file.
class CaptureOutput final : public Output {
public:
    CaptureOutput(Mixer &mixer) : mixer_(mixer), block_(kBlock * 2) {}

    ~CaptureOutput() override
    {
        stop_.store(true);
        thread_.join();
    }

    bool start(const std::string &path)
    {
        if (!wav_.open(path)) return false;
        thread_ = std::thread([this] { run(); });
        return true;
    }

private:
    // 20 ms: a stream starts well within 50 ms of its play, and the thread
    // wakes only 50 times a second.
    static constexpr std::size_t kBlock = kRate / 50;

    void run()
    {
        using clock = std::chrono::steady_clock;
        const auto period = std::chrono::microseconds(1000000 * kBlock / kRate);
        auto next = clock::now();
        while (!stop_.load()) {
            mixer_.render(block_.data(), kBlock);
            wav_.append(block_.data(), kBlock);
            next += period;
            const auto now = clock::now();
            // After a long stall (a loaded machine) resume from now rather
            // than racing to catch up with seconds of backlog.
            if (now - next > std::chrono::milliseconds(200)) next = now;
            std::this_thread::sleep_until(next);
        }
    }

    Mixer &mixer_;
    WavFile wav_;                 // capture thread only
    std::vector<float> block_;    // capture thread only
    std::atomic<bool> stop_{false};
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
