#pragma once

#include "tags/mp3_error.h"
#include "tags/tag_text.h"

#include <cstdint>
#include <string>

namespace sonavo::tags {

class TTagStream;

// The 128-byte ID3v1/ID3v1.1 tag at the end of an MPEG audio file.
class TID3v1Tag
{
public:
    static constexpr int TagSize = 128;

    // Reads the last 128 bytes: MP3ERR_SRead when the stream is shorter, ID3ERR_NoTag without "TAG".
    TMP3Error ReadFromStream(TTagStream& aStream);
    TMP3Error ReadFromFile(const std::string& aFilename);
    void Clear();

    bool Exists() const { return FExists; }
    std::uint8_t Version() const { return FVersion; } // 0 = ID3v1.0, 1 = ID3v1.1

    // Texts decoded with the ANSI code page (or the tag's code page with AutoCorrectCodepage), trimmed.
    std::string Title() const { return Decode(FTitle); }
    std::string Artist() const { return Decode(FArtist); }
    std::string Album() const { return Decode(FAlbum); }
    std::string Comment() const { return Decode(FComment); }
    std::string Year() const;
    // The genre list's name for bytes 0 to 125, else "".
    std::string Genre() const;
    std::uint8_t GenreIndex() const { return FGenre; }
    // The track as decimal text, "0" when the tag has none; "" without a tag.
    std::string Track() const;
    std::uint8_t TrackNumber() const { return FTrack; }

    bool AutoCorrectCodepage() const { return fAutoCorrectCodepage; }
    void SetAutoCorrectCodepage(bool aValue) { fAutoCorrectCodepage = aValue; }
    const TCodePage& CharCode() const { return FCharCode; }
    void SetCharCode(const TCodePage& aCodePage) { FCharCode = aCodePage; }

private:
    std::string Decode(const std::string& aBytes) const;

    std::string FTitle, FArtist, FAlbum, FComment; // raw bytes, at most 30 each
    std::string FYear;                             // raw bytes, at most 4
    std::uint8_t FTrack = 0;
    std::uint8_t FGenre = 255;
    std::uint8_t FVersion = 0;
    bool FExists = false;
    TCodePage FCharCode;
    bool fAutoCorrectCodepage = false;
};

} // namespace sonavo::tags
