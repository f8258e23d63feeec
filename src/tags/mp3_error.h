#pragma once

#include "tags/tag_types.h"

#include <cstdint>
#include <string_view>

namespace sonavo::tags {

// Result codes of the MP3 tag classes (ID3v1, ID3v2, MPEG frame scan).
enum TMP3Error : std::uint8_t
{
    MP3ERR_None = 0,
    MP3ERR_NoFile = 1,
    MP3ERR_FOpenCrt = 2,
    MP3ERR_FOpenR = 3,
    MP3ERR_FOpenRW = 4,
    MP3ERR_FOpenW = 5,
    MP3ERR_SRead = 6,
    MP3ERR_SWrite = 7,
    ID3ERR_Cache = 8,
    ID3ERR_NoTag = 9,
    ID3ERR_Invalid_Header = 10,
    ID3ERR_Compression = 11,
    ID3ERR_Unclassified = 12,
    MPEGERR_NoFrame = 13,
};

// Each code keeps its number, except MP3ERR_FOpenW (FileErr_FileOpenRW) and values outside the list
// (Mp3ERR_Unclassified).
constexpr TAudioError MP3ErrorToAudioError(TMP3Error aError)
{
    if (aError == MP3ERR_FOpenW) return FileErr_FileOpenRW;
    if (aError > MPEGERR_NoFrame) return Mp3ERR_Unclassified;
    return TAudioError(aError);
}

std::string_view MP3ErrorName(TMP3Error aError);

} // namespace sonavo::tags
