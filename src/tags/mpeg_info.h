#pragma once

#include "tags/mp3_error.h"

#include <cstdint>
#include <string>

namespace sonavo::tags {

class TTagStream;

// One decoded MPEG audio frame header.
struct TMpegHeader
{
    std::uint8_t version = 0; // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
    std::uint8_t layer = 0;   // 1 to 3
    bool protection = false;
    std::uint16_t bitrate = 0; // kbit/s
    std::uint32_t samplerate = 0;
    bool padding = false;
    std::uint8_t channelmode = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    std::uint8_t extension = 0;
    bool copyright = false;
    bool original = false;
    std::uint8_t emphasis = 0;
    std::uint32_t samplesPerFrame = 0;
    std::uint32_t frameLength = 0; // bytes
};

// Decodes 4 header bytes; false when they are no valid frame header.
bool DecodeMpegHeader(const std::uint8_t* aBytes, TMpegHeader& aHeader);

// Rounds to the nearest integer, ties to the even one.
std::int64_t RoundHalfEven(double aValue);

// The audio properties from the first MPEG audio frame (with its Xing/Info or VBRI header).
class TMpegInfo
{
public:
    // Scans from the stream's position for the first frame that a second header confirms.
    TMP3Error LoadFromStream(TTagStream& aStream);
    TMP3Error LoadFromFile(const std::string& aFilename);
    void Clear();

    std::int64_t FFilesize = 0;
    std::uint8_t Fversion = 0;
    std::uint8_t Flayer = 0;
    bool Fprotection = false;
    std::uint16_t Fbitrate = 0;
    std::uint32_t Fsamplerate = 0;
    std::uint8_t Fchannelmode = 0;
    std::uint8_t Fextension = 0;
    bool Fcopyright = false;
    bool Foriginal = false;
    std::uint8_t Femphasis = 0;
    std::uint32_t Fframes = 0;
    std::int32_t Fdauer = 0;
    bool Fvbr = false;
    bool Fvalid = false;
    std::int64_t FfirstHeaderPosition = -1;

private:
    // aFrame: the first bytes of the frame (up to 64), aNext: the 4 bytes after it.
    bool TryCandidate(TTagStream& aStream, std::int64_t aPos, const std::uint8_t* aFrame,
                      const std::uint8_t* aNext, const TMpegHeader& aHeader);
};

} // namespace sonavo::tags
