/*
 * Maps each MP3 result code to the text of its enumerator name.
 */
#include "tags/mp3_error.h"

#include <array>

namespace sonavo::tags {

std::string_view MP3ErrorName(TMP3Error aError)
{
    static constexpr std::array<std::string_view, 14> kNames = {
        "MP3ERR_None",         "MP3ERR_NoFile",   "MP3ERR_FOpenCrt",       "MP3ERR_FOpenR",
        "MP3ERR_FOpenRW",      "MP3ERR_FOpenW",   "MP3ERR_SRead",          "MP3ERR_SWrite",
        "ID3ERR_Cache",        "ID3ERR_NoTag",    "ID3ERR_Invalid_Header", "ID3ERR_Compression",
        "ID3ERR_Unclassified", "MPEGERR_NoFrame",
    };
    // Codes past the last name give an empty view.
    return aError < kNames.size() ? kNames[aError] : std::string_view{};
}

} // namespace sonavo::tags
