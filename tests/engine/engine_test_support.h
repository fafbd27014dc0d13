// Helpers shared by the engine tests: fixtures, reference decodes by the
// ffmpeg CLI, and reading what the capture backend wrote.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace engine_test {

// Polls `done` until it holds or `timeout` passes.
inline bool wait_until(const std::function<bool()> &done, std::chrono::milliseconds timeout,
                       std::chrono::milliseconds step = std::chrono::milliseconds(5))
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

inline std::string fixture(const std::string &name) { return std::string(ENGINE_FIXTURES_DIR) + "/" + name; }

// Interleaved stereo floats at 44.1 kHz, as the ffmpeg CLI decodes the file.
inline std::vector<float> reference_decode(const std::string &path)
{
    const std::string cmd = "ffmpeg -nostdin -v error -i '" + path + "' -f f32le -ar 44100 -ac 2 -";
    std::vector<float> out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        float buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, sizeof(float), 4096, p)) > 0) out.insert(out.end(), buf, buf + n);
        pclose(p);
    }
    return out;
}

// The samples of a capture WAV as its header describes them at this moment.
inline std::vector<float> read_capture(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 36, "data", 4) != 0) return {};
    uint32_t data = 0;
    std::memcpy(&data, bytes.data() + 40, 4);
    if (data > bytes.size() - 44) return {};
    std::vector<float> out(data / sizeof(float));
    std::memcpy(out.data(), bytes.data() + 44, out.size() * sizeof(float));
    return out;
}

// Index of the first frame (not sample) with a non-zero channel, from `from`.
inline std::size_t first_sound(const std::vector<float> &s, std::size_t from = 0)
{
    for (std::size_t i = from * 2; i < s.size(); ++i)
        if (s[i] != 0.0f) return i / 2;
    return std::string::npos;
}

inline std::filesystem::path make_temp_dir(const std::string &stem)
{
    std::string templ = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    return mkdtemp(templ.data());
}

} // namespace engine_test
