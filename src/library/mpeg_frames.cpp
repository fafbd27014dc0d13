/*
 * Recognises MPEG audio from its bytes alone. ReadHeader checks a possible frame header and
 * computes the frame's length; HoldsMpegFrames tries it at successive offsets and follows that
 * length to a second header that must agree. Id3v2TagSize separately measures a leading tag, so
 * that a caller can find where the audio starts.
 */
#include "library/mpeg_frames.h"

#include <optional>

namespace {

struct FrameHeader {
    int version;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    int layer;    // 3: layer I, 2: layer II, 1: layer III
    int sampleRate;
    int length;   // bytes, header included
};

std::optional<FrameHeader> ReadHeader(const unsigned char *h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;
    const int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    // Refuses reserved values, and the free-format bitrate index 0, which gives no length. This
    // also keeps the indexes into both tables below within bounds.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    // kbit/s by bitrate index: MPEG-1 layers I, II, III, then MPEG-2/2.5 layer I, layers II and III.
    static const short kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    };
    static const int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    // MPEG-1 layer III has layer bits 1, giving table 3 - 1 = 2.
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const int bitrate = kBitrates[table][bitrateIndex] * 1000;
    // Lower versions halve or quarter the rate: 44100 becomes 22050 for MPEG-2 and 11025 for
    // MPEG-2.5.
    const int sampleRate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    int length;
    if (layer == 3)
        length = (12 * bitrate / sampleRate + padding) * 4;
    else
        length = (layer == 1 && !mpeg1 ? 72 : 144) * bitrate / sampleRate + padding;
    return FrameHeader{version, layer, sampleRate, length};
}

}  // namespace

qint64 Id3v2TagSize(const QByteArray &head) {
    if (head.size() < 10 || !head.startsWith("ID3"))
        return 0;
    qint64 size = 0;
    // Each size byte carries seven bits: 00 00 02 01 gives 2 * 128 + 1 = 257, so 267 bytes with
    // the ten-byte header.
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (head[i] & 0x7F);
    const bool footer = head[5] & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

bool HoldsMpegFrames(const QByteArray &bytes) {
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype at = 0; at + 4 <= size; ++at) {
        const std::optional<FrameHeader> first = ReadHeader(data + at);
        // The second header must fit too, so a lone frame at the end of the bytes does not count.
        if (!first || at + first->length + 4 > size)
            continue;
        const std::optional<FrameHeader> second = ReadHeader(data + at + first->length);
        // Bitrate and padding are not compared, as they may change between frames of one stream.
        if (second && second->version == first->version && second->layer == first->layer &&
            second->sampleRate == first->sampleRate)
            return true;
    }
    return false;
}
