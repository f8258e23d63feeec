/*
 * Reads the audio headers of Monkey's Audio, WavPack, Musepack, OptimFROG and True Audio files,
 * each class on top of TBaseApeFile. Each Clear resets the base first and then its own fields;
 * each ReadAudioHeader reads its header at the given offset, fills channels, rate, sample count,
 * duration and bitrate, and sets fValid only after its checks pass. Duration is samples over rate,
 * and bitrate is file bytes times 8 over the duration, with CombinedTagSize subtracted except for
 * OptimFROG and True Audio. WavPack splits into ReadV4 for block streams and ReadV3 for the
 * RIFF-wrapped old format, with ScanSubBlocks and CountSamples as helpers.
 */
#include "tags/ape_family_files.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace sonavo::tags {

// ---- Monkey's Audio ---------------------------------------------------------------------------------

void TMonkeyFile::Clear()
{
    TBaseApeFile::Clear();
    fVersion = fCompressionLevel = fBits = 0;
    fFormatFlags = 0;
    fSamples = 0;
}

void TMonkeyFile::ReadAudioHeader(TTagStream& aStream, std::int64_t aOffset)
{
    std::uint8_t d[52];
    // Only six bytes are needed to check the mark and read the version that picks the layout.
    if (!ReadAt(aStream, aOffset, d, 6) || !hasTag(d, "MAC ")) return;
    fVersion = le16(d + 4);
    std::uint32_t channels = 0, rate = 0, frames = 0, finalBlocks = 0, blocksPerFrame = 0;
    // Before 3980 the fields follow the mark directly; from 3980 on, a 52-byte descriptor is
    // followed by a separate header.
    if (fVersion < 3980) {
        if (!ReadAt(aStream, aOffset, d, 32)) return;
        fCompressionLevel = le16(d + 6);
        fFormatFlags = le16(d + 8);
        channels = le16(d + 10);
        rate = le32(d + 12);
        frames = le32(d + 24);
        finalBlocks = le32(d + 28);
        // Flag bit 1 gives 8 bits, else flag bit 8 gives 24, else 16.
        fBits = (fFormatFlags & 1) ? 8 : (fFormatFlags & 8) ? 24 : 16;
        // Example: version 3970 gives 294912 blocks per frame; 3920, or 3850 at level 4000, gives
        // 73728; 3850 at any other level gives 9216.
        if (fVersion >= 3950)
            blocksPerFrame = 294912;
        else if (fVersion >= 3900 || (fVersion >= 3800 && fCompressionLevel == 4000))
            blocksPerFrame = 73728;
        else
            blocksPerFrame = 9216;
    } else {
        std::uint8_t h[24];
        // The header is read at aOffset plus the 32-bit value at byte 8 of the descriptor.
        if (!ReadAt(aStream, aOffset, d, 52) || !ReadAt(aStream, aOffset + le32(d + 8), h, sizeof h)) return;
        fCompressionLevel = le16(h);
        fFormatFlags = le16(h + 2);
        blocksPerFrame = le32(h + 4);
        finalBlocks = le32(h + 8);
        frames = le32(h + 12);
        fBits = le16(h + 16);
        channels = le16(h + 18);
        rate = le32(h + 20);
    }
    // At most about 2^64 samples from 32-bit fields; counts that large are damage, not audio.
    const std::uint64_t fullFrames = frames > 0 ? frames - 1 : 0;
    // Example: 10 frames of 294912 blocks with 1000 in the last give 9 × 294912 + 1000 = 2655208
    // samples.
    const std::uint64_t samples = fullFrames * blocksPerFrame + finalBlocks;
    // Zero frames, or 2^31 full frames and more, give 0 samples, which the next check rejects.
    fSamples = frames > 0 && fullFrames < (std::uint64_t(1) << 31) ? std::int64_t(samples) : 0;
    // A rate above 0x7FFFFFFF would not fit the signed 32-bit field.
    if (fBits <= 0 || rate == 0 || rate > 0x7FFFFFFF || fSamples <= 0 || channels == 0) return;
    fValid = true;
    fChannels = static_cast<std::int32_t>(channels);
    fSamplerate = static_cast<std::int32_t>(rate);
    // Example: 2655208 samples at 44100 Hz are 60.2 s, stored as 60.
    fDuration = RoundToInt32(double(fSamples) / rate);
    // Audio bytes without tags times 8 times the rate over the samples, i.e. bits per second.
    fBitrate = RoundToInt32(double(fFileSize - CombinedTagSize()) * 8 * rate / double(fSamples));
}

std::string TMonkeyFile::VersionString() const
{
    // Example: 3990 gives 990, trimmed to 99, so "3.99"; 4120 gives "4.12"; 3982 keeps "3.982".
    int rest = fVersion % 1000;
    if (rest % 10 == 0) rest /= 10;
    return std::to_string(fVersion / 1000) + "." + std::to_string(rest);
}

std::string TMonkeyFile::CompressionModeString() const
{
    static constexpr std::array<const char*, 7> names = {"Unknown",    "Fast",   "Normal",   "High",
                                                         "Extra High", "Insane", "BrainDead"};
    // Whole thousands up to 6000 name a mode: 0 is "Unknown", 2000 "Normal", 5000 "Insane"; other
    // levels such as 2500 print as the number.
    if (fCompressionLevel % 1000 == 0 && fCompressionLevel <= 6000) return names[fCompressionLevel / 1000];
    return std::to_string(fCompressionLevel);
}

// ---- WavPack ----------------------------------------------------------------------------------------

void TWavPackFile::Clear()
{
    TBaseApeFile::Clear();
    fVersion = fBits = 0;
    fSamples = 0;
    fEncoder.clear();
}

void TWavPackFile::ReadAudioHeader(TTagStream& aStream, std::int64_t aOffset)
{
    std::uint8_t id[4];
    // The first four bytes pick the reader; any other mark leaves the file invalid, and the
    // readers' results are not used here.
    if (!ReadAt(aStream, aOffset, id, 4)) return;
    if (hasTag(id, "wvpk"))
        ReadV4(aStream, aOffset);
    else if (hasTag(id, "RIFF"))
        ReadV3(aStream, aOffset);
}

namespace {

// Bits of a block header's flags word tested below; bits 0 and 1 also hold the bytes per sample
// less one and bits 23 to 26 the rate index.
constexpr std::uint32_t kWvMono = 0x4, kWvHybrid = 0x8, kWvInitialBlock = 0x800, kWvFinalBlock = 0x1000,
                        kWvDsd = 0x80000000u;
constexpr int kWvHeaderSize = 32;
// Blocks are at most 1 MiB by the format; a larger size is damage.
constexpr std::uint32_t kWvMaxBlockSize = 1024 * 1024;
// Blocks of one frame (one per channel pair) and leading blocks without samples looked at.
constexpr int kWvMaxFrameBlocks = 256;

struct WvBlockHeader
{
    std::uint32_t size = 0; // of the block after the first 8 bytes
    std::uint32_t totalSamples = 0;
    std::uint32_t blockSamples = 0;
    std::uint32_t flags = 0;
    std::uint16_t version = 0;
};

// Accepts a header only with the "wvpk" mark and a size from 24 (the 32-byte header less its first
// 8) to 1 MiB, so each walk over blocks moves ahead at least 32 bytes and never jumps past the
// limit.
bool ReadWvBlockHeader(TTagStream& aStream, std::int64_t aPosition, WvBlockHeader& aHeader)
{
    std::uint8_t h[kWvHeaderSize];
    if (!ReadAt(aStream, aPosition, h, sizeof h) || !hasTag(h, "wvpk")) return false;
    aHeader.size = le32(h + 4);
    aHeader.version = le16(h + 8);
    aHeader.totalSamples = le32(h + 12);
    aHeader.blockSamples = le32(h + 20);
    aHeader.flags = le32(h + 24);
    return aHeader.size >= kWvHeaderSize - 8 && aHeader.size <= kWvMaxBlockSize;
}

// What the metadata sub-blocks at the start of a block say.
struct WvSubBlocks
{
    int decorrTerms = -1;       // number of decorrelation terms, -1 without that sub-block
    std::uint32_t rate = 0;     // a rate not in the table, 0 without one
    int dsdRateShift = -1;      // DSD audio: the header's rate is shifted left by this
    std::uint32_t channels = 0; // from the channel-info sub-block, 0 without one
};

WvSubBlocks ScanSubBlocks(const std::uint8_t* p, std::size_t n)
{
    constexpr std::uint8_t IdDecorrTerms = 0x02, IdChannelInfo = 0x0D, IdDsdBlock = 0x0E, IdSampleRate = 0x27,
                           IdUnique = 0x3F, IdOddSize = 0x40, IdLarge = 0x80;
    WvSubBlocks found;
    std::size_t pos = 0;
    // Each sub-block has an id byte and a size in 16-bit words: one byte, or three when the large
    // bit is set; the loop stops once its head no longer fits.
    while (pos + 2 <= n) {
        const std::uint8_t idByte = p[pos];
        // Example: id 0x27 with size byte 2 gives 4 data bytes after a 2-byte head; with 0x40 also
        // set the length is 3.
        std::size_t size = std::size_t(p[pos + 1]) * 2, head = 2;
        if (idByte & IdLarge) {
            if (pos + 4 > n) break;
            size =
                (std::size_t(p[pos + 1]) | std::size_t(p[pos + 2]) << 8 | std::size_t(p[pos + 3]) << 16) * 2;
            head = 4;
        }
        // The real length is one less when the odd-size bit is set.
        const std::size_t length = size - ((idByte & IdOddSize) && size > 0 ? 1 : 0);
        const std::uint8_t* data = p + pos + head;
        // The size may run past the buffer, so reads below are limited to these bytes.
        const std::size_t here = std::min(length, n - (pos + head)); // bytes of it inside the buffer
        switch (idByte & IdUnique) {
        case IdDecorrTerms:
            // Only the first such sub-block counts; its length in bytes is taken as the number of
            // terms.
            if (found.decorrTerms < 0) found.decorrTerms = int(length);
            break;
        case IdSampleRate:
            // Three bytes form a 24-bit rate; a fourth adds seven more bits above them.
            if (here >= 3) found.rate = le16(data) | std::uint32_t(data[2]) << 16;
            if (here >= 4) found.rate |= std::uint32_t(data[3] & 0x7F) << 24;
            break;
        case IdDsdBlock:
            // Only the first shift of 0 to 31 is kept, so the left shift in ReadV4 stays within
            // range.
            if (here >= 1 && data[0] <= 31 && found.dsdRateShift < 0) found.dsdRateShift = data[0];
            break;
        case IdChannelInfo:
            // Up to 5 bytes: the count, then the speaker mask; 6 or 7 bytes: a 12-bit count less one.
            if (here >= 6 && length <= 7)
                found.channels = (data[0] | std::uint32_t(data[2] & 0x0F) << 8) + 1;
            else if (here >= 1 && length <= 5)
                found.channels = data[0];
            break;
        default:
            break;
        }
        // Advances by the full padded size, not the trimmed length, so the next id is read at the
        // right place.
        pos += head + size;
    }
    return found;
}

} // namespace

bool TWavPackFile::ReadV4(TTagStream& aStream, std::int64_t aOffset)
{
    static constexpr std::array<std::int32_t, 15> rates = {6000,  8000,  9600,  11025, 12000,
                                                           16000, 22050, 24000, 32000, 44100,
                                                           48000, 64000, 88200, 96000, 192000};
    // Blocks without samples (metadata only) may come first; the first one with samples describes the
    // stream.
    WvBlockHeader h;
    std::int64_t first = aOffset;
    // Skips blocks without samples, at most 256 of them; an unreadable header, or no block with
    // samples in that many, returns false.
    for (int i = 0;; ++i) {
        if (i == kWvMaxFrameBlocks || !ReadWvBlockHeader(aStream, first, h)) return false;
        if (h.blockSamples > 0) break;
        first += 8 + std::int64_t(h.size);
    }
    fVersion = h.version;
    const std::uint32_t flags = h.flags;
    // Example: low bits 0 give 8 bits, 1 gives 16, 3 gives 32.
    fBits = int((flags & 3) + 1) * 8;
    fEncoder = (flags & kWvHybrid) ? "hybrid lossy" : "lossless";

    std::uint8_t sub[4096];
    // The sub-blocks lie between the 32-byte header and the block's end, capped by the stream size
    // and by the 4096-byte buffer.
    const std::int64_t blockEnd = std::min<std::int64_t>(first + 8 + h.size, aStream.Size());
    const std::int64_t available =
        std::clamp<std::int64_t>(blockEnd - (first + kWvHeaderSize), 0, sizeof sub);
    const auto n = static_cast<std::size_t>(available);
    WvSubBlocks subBlocks;
    if (n > 0 && ReadAt(aStream, first + kWvHeaderSize, sub, n)) subBlocks = ScanSubBlocks(sub, n);
    // The mode is not stored as such; the number of decorrelation terms tells it (WavPack writes 2 in
    // fast, 5 in normal and more in the high modes).
    if (subBlocks.decorrTerms >= 0) {
        const int terms = subBlocks.decorrTerms;
        // Example: 5 terms make "lossless (normal)", 16 make " (high)", 0 or 1 make " (very
        // fast)".
        fEncoder += terms >= 10  ? " (high)"
                    : terms >= 5 ? " (normal)"
                    : terms >= 2 ? " (fast)"
                                 : " (very fast)";
    }

    // Index 15 says that the rate is stored in a sub-block.
    const std::uint32_t rateIndex = (flags >> 23) & 0x0F;
    // Indices 0 to 14 come from the table (9 gives 44100); index 15 uses the sub-block's rate, or
    // 44100 without one.
    std::uint64_t rate = rateIndex < rates.size() ? std::uint32_t(rates[rateIndex])
                         : subBlocks.rate > 0     ? subBlocks.rate
                                                  : 44100;
    // DSD audio counts its samples in bytes of 8 one-bit samples, at the header's rate shifted left.
    if ((flags & kWvDsd) && subBlocks.dsdRateShift > 0) rate <<= subBlocks.dsdRateShift;
    // A rate too large for 32 signed bits becomes 0, which makes the file invalid below.
    fSamplerate = rate <= 0x7FFFFFFF ? std::int32_t(rate) : 0;

    // One block per mono channel or channel pair; the channel-info sub-block has the count of all.
    std::uint32_t channels = (flags & kWvMono) ? 1 : 2;
    // Without the final-block flag, more blocks of the same frame follow. Example: a stereo first
    // block, then stereo, then a mono final block, give 5 channels.
    if (!(flags & kWvFinalBlock)) {
        std::int64_t pos = first + 8 + h.size;
        WvBlockHeader next;
        for (int i = 0; i < kWvMaxFrameBlocks && ReadWvBlockHeader(aStream, pos, next); ++i) {
            channels += (next.flags & kWvMono) ? 1 : 2;
            if (next.flags & kWvFinalBlock) break;
            pos += 8 + std::int64_t(next.size);
        }
    }
    // The channel-info sub-block replaces the sum whenever it gives a count.
    if (subBlocks.channels > 0) channels = subBlocks.channels;
    fChannels = std::int32_t(channels);

    // A count of 0xFFFFFFFF is "unknown" (the encoder read from a pipe): the blocks tell it.
    fSamples =
        h.totalSamples == 0xFFFFFFFFu || h.totalSamples == 0 ? CountSamples(aStream, first) : h.totalSamples;
    if (fSamples <= 0 || fSamplerate <= 0) return false;
    fValid = true;
    fDuration = RoundToInt32(double(fSamples) / fSamplerate);
    fBitrate = RoundToInt32(double(fFileSize - CombinedTagSize()) * 8 * fSamplerate / double(fSamples));
    return true;
}

std::int64_t TWavPackFile::CountSamples(TTagStream& aStream, std::int64_t aFirstBlock) const
{
    // Each frame's first block carries the frame's sample count; the walk ends at the tag or the end.
    std::int64_t samples = 0;
    WvBlockHeader h;
    // Only each frame's initial block is added, so a frame split into several channel blocks
    // counts once; the walk ends at the first position without a valid block header.
    for (std::int64_t pos = aFirstBlock; ReadWvBlockHeader(aStream, pos, h); pos += 8 + std::int64_t(h.size))
        if (h.flags & kWvInitialBlock) samples += h.blockSamples;
    return samples;
}

bool TWavPackFile::ReadV3(TTagStream& aStream, std::int64_t aOffset)
{
    // Bits of the old format's 16-bit flags word tested below.
    constexpr std::uint32_t Mono = 1, Fast = 2, High = 0x10, Wvc = 0x80, VeryFast = 0x200, NewHigh = 0x400;
    std::uint8_t h[12];
    // A 12-byte RIFF header with "WAVE" at byte 8; the chunks start right after it.
    if (!ReadAt(aStream, aOffset, h, sizeof h) || !hasTag(h + 8, "WAVE")) return false;
    std::int64_t pos = aOffset + 12;
    std::uint32_t rate = 0, fmtChannels = 0, blockAlign = 0;
    bool haveFmt = false;
    // A RIFF header copied from the source file: a few chunks before "data".
    for (int chunk = 0; chunk < 64; ++chunk) {
        std::uint8_t c[8];
        if (!ReadAt(aStream, pos, c, sizeof c)) return false;
        const std::uint32_t size = le32(c + 4);
        if (hasTag(c, "fmt ")) {
            std::uint8_t f[16];
            // Channels at byte 2, rate at 4 and block align at 12 of the format chunk.
            if (size < 16 || !ReadAt(aStream, pos + 8, f, sizeof f)) return false;
            fmtChannels = le16(f + 2);
            rate = le32(f + 4);
            blockAlign = le16(f + 12);
            haveFmt = true;
        } else if (hasTag(c, "data")) {
            // A data chunk before any format chunk gives no result.
            if (!haveFmt) return false;
            const std::int64_t dataStart = pos + 8;
            std::uint8_t w[20];
            // The WavPack header lies at the start of the data chunk's content.
            if (!ReadAt(aStream, dataStart, w, sizeof w) || !hasTag(w, "wvpk")) return false;
            fVersion = le16(w + 8);
            int bits = le16(w + 10);
            std::uint32_t flags = le16(w + 12);
            std::uint32_t samples = le32(w + 16);
            if (fVersion == 1) {
                // The first format had neither bits nor flags; the sample count comes from the PCM size.
                bits = 0;
                flags = fmtChannels == 1 ? Mono : 0;
                // Example: a data size of 4000000 with a block align of 4 gives 1000000 samples; a
                // block align of 0 gives 0 and an invalid file.
                samples = blockAlign ? size / blockAlign : 0;
            }
            fChannels = (flags & Mono) ? 1 : 2;
            // A missing or oversized rate falls back to 44100.
            fSamplerate = rate > 0 && rate <= 0x7FFFFFFF ? std::int32_t(rate) : 44100;
            fBits = bits;
            if (bits == 0) {
                fEncoder = (flags & High)                ? "lossless (high mode)"
                           : (flags & (Fast | VeryFast)) ? "lossless (fast mode)"
                                                         : "lossless";
            } else if (fVersion == 3) {
                fEncoder = std::string("hybrid") + ((flags & Wvc) ? " lossless" : " lossy");
                if (flags & (High | NewHigh)) fEncoder += " (high)";
            } else {
                // Example: bits 5 give "8-bit lossy".
                fEncoder = std::to_string(bits + 3) + "-bit lossy";
                if (flags & High)
                    fEncoder += " high";
                else if (flags & Fast)
                    fEncoder += " fast";
            }
            fSamples = samples;
            if (fSamples <= 0) return false;
            fValid = true;
            const double duration = double(fSamples) / fSamplerate;
            fDuration = RoundToInt32(duration);
            // Only bytes from the data chunk's content on count toward the bitrate.
            fBitrate = RoundToInt32(double(fFileSize - dataStart - CombinedTagSize()) * 8 / duration);
            return true;
        }
        pos += 8 + std::int64_t(size);
    }
    return false;
}

// ---- Musepack ---------------------------------------------------------------------------------------

void TMusePackFile::Clear()
{
    TBaseApeFile::Clear();
    fStreamVersion = 0;
    fSamples = 0;
}

namespace {
// Musepack 8 sizes: 7 bits per byte, most significant first, while the top bit is set (at most 9 bytes).
bool ReadVarint(const std::uint8_t* p, std::size_t n, std::size_t& pos, std::uint64_t& value)
{
    // Example: bytes 0x81 0x00 give 1 << 7 | 0 = 128. Running out of bytes, or nine bytes all with
    // the top bit set, gives false.
    value = 0;
    for (int i = 0; i < 9 && pos < n; ++i) {
        const std::uint8_t b = p[pos++];
        value = (value << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) return true;
    }
    return false;
}
} // namespace

void TMusePackFile::ReadAudioHeader(TTagStream& aStream, std::int64_t aOffset)
{
    static constexpr std::array<std::int32_t, 4> rates = {44100, 48000, 37800, 32000};
    std::uint8_t d[64] = {};
    // Up to 64 bytes, fewer near the end of the stream; fewer than 32 bytes give no result.
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::int64_t>(sizeof d, aStream.Size() - aOffset));
    if (n < 32 || !ReadAt(aStream, aOffset, d, n)) return;
    std::int32_t rate = 44100;
    if (hasTag(d, "MPCK")) {
        // Packets: 2-character key, size (key and size included), body; the stream header "SH" comes first.
        std::size_t pos = 4;
        std::uint64_t size = 0;
        if (!hasTag(d + pos, "SH")) return;
        pos += 2;
        const std::size_t sizeStart = pos;
        // The size must at least cover the two key bytes and its own bytes.
        if (!ReadVarint(d, n, pos, size) || size < 2 + (pos - sizeStart)) return;
        std::uint64_t samples = 0, silence = 0;
        // The fifth byte after the size must be 8; the four before it are skipped.
        if (pos + 5 > n || d[pos + 4] != 8) return;
        pos += 5;
        // After the sample and silence counts, the next byte holds the rate index in its top three
        // bits and the byte after it the channels less one in its top four bits.
        if (!ReadVarint(d, n, pos, samples) || !ReadVarint(d, n, pos, silence) || pos + 2 > n) return;
        // The index is masked to two bits for the lookup; values 4 to 7 are then rejected.
        rate = rates[d[pos] >> 5 & 3];
        if ((d[pos] >> 5) > 3) return;
        fChannels = (d[pos + 1] >> 4) + 1;
        fStreamVersion = 80;
        // Counts above 2^47 − 1 become 0.
        fSamples = samples > 0x7FFFFFFFFFFFull ? 0 : std::int64_t(samples);
    } else if (hasTag(d, "MP+") && (d[3] & 0x0F) == 7) {
        // Byte 3 of 0x17 gives 71, any other with low nibble 7 gives 70; each frame holds 1152
        // samples.
        fStreamVersion = d[3] == 0x17 ? 71 : 70;
        fSamples = std::int64_t(le32(d + 4)) * 1152;
        rate = rates[(le32(d + 8) >> 16) & 3];
        fChannels = 2;
    } else {
        // Older streams keep the version in bits 11 to 20 of the first word; only 4 to 6 are read,
        // and version 4 keeps its frame count in the top 16 bits of the second word.
        const int version = (le32(d) >> 11) & 0x3FF;
        if (version < 4 || version > 6) return;
        fStreamVersion = version * 10;
        const std::uint32_t frames = version == 4 ? le32(d + 4) >> 16 : le32(d + 4);
        fSamples = std::int64_t(frames) * 1152;
        fChannels = 2;
    }
    // Valid whenever the file has a size, also with zero samples.
    fValid = fFileSize > 0;
    fSamplerate = rate;
    const double duration = double(fSamples) / rate;
    fDuration = RoundToInt32(duration);
    // Durations under one second give bitrate 0, which also keeps a zero duration from dividing.
    fBitrate = duration < 1 ? 0 : RoundToInt32(double(fFileSize - CombinedTagSize()) * 8 / duration);
}

// ---- OptimFROG --------------------------------------------------------------------------------------

void TOptimFrogFile::Clear()
{
    TBaseApeFile::Clear();
    fBits = fCompressionId = fEncoderId = 0;
    fSamples = 0;
}

void TOptimFrogFile::ReadAudioHeader(TTagStream& aStream, std::int64_t aOffset)
{
    static constexpr std::array<int, 11> bits = {8, 8, 16, 16, 24, 24, 32, 32, -32, -32, -32};
    std::uint8_t h[23];
    if (!ReadAt(aStream, aOffset, h, sizeof h) || !hasTag(h, "OFR ")) return;
    // A 48-bit length: 32 bits, then 16 higher bits.
    const std::uint64_t length = le32(h + 8) | std::uint64_t(le16(h + 12)) << 32;
    const int sampleType = h[14], channelMode = h[15];
    const std::uint32_t rate = le32(h + 16);
    fEncoderId = le16(h + 20);
    fCompressionId = h[22];
    // The bounds keep sampleType inside the bits table and the compression id inside the names in
    // CompressionModeString.
    if (channelMode > 1 || sampleType > 10 || fCompressionId > 79 || rate == 0 || rate > 0x7FFFFFFF) return;
    // Shifting by the channel mode halves the length for stereo: 2000000 with mode 1 gives 1000000
    // samples.
    fSamples = std::int64_t(length >> channelMode);
    if (fSamples <= 0) return;
    fValid = true;
    fChannels = channelMode + 1;
    fBits = bits[std::size_t(sampleType)];
    fSamplerate = std::int32_t(rate);
    fDuration = RoundToInt32(double(fSamples) / rate);
    fBitrate = RoundToInt32(double(fFileSize) * 8 * rate / double(fSamples));
}

std::string TOptimFrogFile::CompressionModeString() const
{
    static constexpr std::array<const char*, 10> names = {
        "fast", "normal", "high", "extra", "best", "ultra", "insane", "highnew", "extranew", "bestnew"};
    // Each name covers eight ids: 0 to 7 are "fast", 16 is "high", 72 is "bestnew".
    return fCompressionId > 79 ? "unknown" : names[std::size_t(fCompressionId >> 3)];
}

std::string TOptimFrogFile::VersionString() const
{
    char text[16];
    // Example: encoder id 0x0100 shifts to 16, so (16 + 4500) / 1000 prints as "4.516".
    std::snprintf(text, sizeof text, "%5.3f", ((fEncoderId >> 4) + 4500) / 1000.0);
    return text;
}

// ---- The True Audio ---------------------------------------------------------------------------------

void TTrueAudioFile::Clear()
{
    TBaseApeFile::Clear();
    fBits = 0;
    fSamples = 0;
}

void TTrueAudioFile::ReadAudioHeader(TTagStream& aStream, std::int64_t aOffset)
{
    std::uint8_t h[22];
    // After "TTA1": channels at byte 6, bits at 8, rate at 10 and the sample count at 14.
    if (!ReadAt(aStream, aOffset, h, sizeof h) || !hasTag(h, "TTA1")) return;
    const int channels = le16(h + 6);
    fBits = le16(h + 8);
    const std::uint32_t rate = le32(h + 10);
    fSamples = le32(h + 14);
    // The sample count is not checked, so a file with zero samples stays valid with duration 0 and
    // bitrate 0.
    if (channels == 0 || rate == 0 || rate > 0x7FFFFFFF) return;
    fValid = true;
    fChannels = channels;
    fSamplerate = std::int32_t(rate);
    fDuration = RoundToInt32(double(fSamples) / rate);
    fBitrate = fSamples > 0 ? RoundToInt32(double(fFileSize) * 8 * rate / double(fSamples)) : 0;
}

} // namespace sonavo::tags
