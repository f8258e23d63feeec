/*
 * Reads the size of a leading ID3v2 tag and handles UTF-8 file names: turning them into paths,
 * testing whether a file exists and cutting off the extension.
 */
#include "tags/tag_utils.h"

#include "tags/tag_stream.h"

#include <cstring>
#include <system_error>

namespace sonavo::tags {

std::int64_t LeadingID3v2Size(TTagStream& aStream)
{
    std::uint8_t h[10];
    aStream.Seek(0);
    // Only major versions 2 to 4 count; any other version, or a stream shorter than 10 bytes,
    // reports no tag.
    if (!aStream.ReadExact(h, sizeof h) || std::memcmp(h, "ID3", 3) != 0 || h[3] < 2 || h[3] > 4) return 0;
    // Worked: size bytes 00 00 02 01 give 2 << 7 | 1 = 257 body bytes, plus the 10-byte header,
    // for 267.
    std::int64_t size = std::int64_t(SynchsafeToInt(h + 6)) + 10;
    // In version 4, flag bit 0x10 marks a 10-byte footer after the body.
    if (h[3] == 4 && (h[5] & 0x10)) size += 10;
    return size;
}

bool FileExists(const std::string& aFilename)
{
    if (aFilename.empty()) return false;
    std::error_code ec;
    const auto status = std::filesystem::status(PathFromUtf8(aFilename), ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::filesystem::path PathFromUtf8(const std::string& aFilename)
{
#ifdef _WIN32
    // On Windows a narrow std::string would be read in the ANSI code page; going through
    // std::u8string makes the path take the bytes as UTF-8.
    return std::filesystem::path(std::u8string(aFilename.begin(), aFilename.end()));
#else
    return std::filesystem::path(aFilename);
#endif
}

std::string ExtractFileExt(const std::string& aFilename)
{
#ifdef _WIN32
    const char* separators = "/\\:";
#else
    const char* separators = "/";
#endif
    const auto dot = aFilename.find_last_of('.');
    const auto sep = aFilename.find_last_of(separators);
    // A dot before the last separator belongs to a folder name: "a.b/c" gives "", "dir/song.MP3"
    // gives ".MP3" with its case kept, and "song." gives ".".
    if (dot == std::string::npos || (sep != std::string::npos && sep > dot)) return {};
    return aFilename.substr(dot);
}

} // namespace sonavo::tags
