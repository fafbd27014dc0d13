// A 44.1 kHz stereo 32-bit float WAV file whose header is rewritten after
// every append, so readers may open it at any time while it grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ondelys::audio {

class WavFile {
public:
    ~WavFile();
    bool open(const std::string &path); // truncates
    void append(const float *frames, std::size_t count);

private:
    void write_header();
    int fd_ = -1;
    uint64_t data_bytes_ = 0;
};

} // namespace ondelys::audio
