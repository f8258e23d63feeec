/*
 * Reads the fixed 128-byte ID3v1 tag at the stream's end into raw byte fields. The text getters
 * decode and trim on each call, so a code page set after reading still applies.
 */
#include "tags/id3v1_tag.h"

#include "tags/id3_genres.h"
#include "tags/tag_stream.h"
#include "tags/tag_utils.h"

#include <cstring>

namespace sonavo::tags {

void TID3v1Tag::Clear()
{
    FTitle.clear();
    FArtist.clear();
    FAlbum.clear();
    FComment.clear();
    FYear.clear();
    FTrack = 0;
    // 255 lies outside the genre list, so Genre() gives "" after a reset or a failed read.
    FGenre = 255;
    FVersion = 0;
    FExists = false;
}

TMP3Error TID3v1Tag::ReadFromStream(TTagStream& aStream)
{
    Clear();
    std::uint8_t b[TagSize];
    // A stream shorter than one tag is a read error, not a missing tag.
    if (aStream.Size() < TagSize) return MP3ERR_SRead;
    aStream.Seek(aStream.Size() - TagSize);
    if (!aStream.ReadExact(b, TagSize)) return MP3ERR_SRead;
    if (std::memcmp(b, "TAG", 3) != 0) return ID3ERR_NoTag;
    FExists = true;
    auto field = [&](int aOffset, int aLength) {
        return std::string(reinterpret_cast<char*>(b + aOffset), aLength);
    };
    FTitle = field(3, 30);
    FArtist = field(33, 30);
    FAlbum = field(63, 30);
    FYear = field(93, 4);
    // ID3v1.1 puts a zero and a track byte into the last two comment bytes. For example, b[125]=0
    // and b[126]=7 give version 1, track 7 and a 28-byte comment, while a zero track byte keeps
    // the 30-byte v1.0 comment.
    if (b[125] == 0 && b[126] != 0) {
        FVersion = 1;
        FComment = field(97, 28);
        FTrack = b[126];
    } else {
        FVersion = 0;
        FComment = field(97, 30);
        FTrack = 0;
    }
    FGenre = b[127];
    return MP3ERR_None;
}

TMP3Error TID3v1Tag::ReadFromFile(const std::string& aFilename)
{
    Clear();
    TFileStream stream;
    // A missing file gives MP3ERR_NoFile, and any other open failure gives MP3ERR_FOpenR.
    if (const auto opened = stream.OpenFile(aFilename); opened != TFileStream::TOpenResult::Opened)
        return opened == TFileStream::TOpenResult::Missing ? MP3ERR_NoFile : MP3ERR_FOpenR;
    return ReadFromStream(stream);
}

std::string TID3v1Tag::Decode(const std::string& aBytes) const
{
    return TrimTagText(DecodeSingleByteText(aBytes, fAutoCorrectCodepage, FCharCode));
}

std::string TID3v1Tag::Year() const
{
    return Decode(FYear);
}

std::string TID3v1Tag::Genre() const
{
    return FGenre <= TID3Genres::ID3v1MaxIndex ? std::string(ID3Genres[FGenre]) : std::string{};
}

std::string TID3v1Tag::Track() const
{
    return FExists ? std::to_string(FTrack) : std::string{};
}

} // namespace sonavo::tags
