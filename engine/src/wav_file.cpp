/*
 * Writes float samples behind a 44-byte header and keeps the byte count that both the write offset
 * and the header's sizes come from. Calls to append need an open that succeeded.
 */
#include "wav_file.h"

#include "decoder.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ondelys::audio {

namespace {

void put16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void put32(uint8_t *p, uint32_t v) { put16(p, uint16_t(v)), put16(p + 2, uint16_t(v >> 16)); }

} // namespace

WavFile::~WavFile()
{
    if (fd_ >= 0) ::close(fd_);
}

bool WavFile::open(const std::string &path)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    write_header();
    return true;
}

void WavFile::write_header()
{
    uint8_t h[44];
    // RIFF sizes are 32 bits wide; the cap keeps 36 + data from wrapping once the file outgrows
    // them.
    const uint32_t data = data_bytes_ > 0xffffffffu - 36 ? 0xffffffffu - 36 : uint32_t(data_bytes_);
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 3); // IEEE float
    put16(h + 22, 2);
    put32(h + 24, kRate);
    put32(h + 28, kRate * 8);
    put16(h + 32, 8);
    put16(h + 34, 32);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data);
    (void)!::pwrite(fd_, h, sizeof h, 0);
}

void WavFile::append(const float *frames, std::size_t count)
{
    // Samples go in before the header that counts them, so a reader is not promised bytes yet to
    // be written.
    const ssize_t n = ::pwrite(fd_, frames, count * 8, off_t(44 + data_bytes_));
    if (n > 0) data_bytes_ += uint64_t(n);
    write_header();
}

} // namespace ondelys::audio
