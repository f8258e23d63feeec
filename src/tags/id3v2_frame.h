#pragma once

#include "tags/mp3_error.h"
#include "tags/tag_text.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonavo::tags {

class TTagStream;

// The kinds of ID3v2 frames, with their IDs in versions 2.2, 2.3 and 2.4.
enum TFrameIDs : std::uint8_t
{
    IDv2_UNKNOWN = 0,
    IDv2_MP3TagsExperimental = 1,
    IDv2_ARTIST = 2,
    IDv2_TITEL = 3,
    IDv2_ALBUM = 4,
    IDv2_YEAR = 5,
    IDv2_GENRE = 6,
    IDv2_TRACK = 7,
    IDv2_COMPOSER = 8,
    IDv2_ORIGINALARTIST = 9,
    IDv2_COPYRIGHT = 10,
    IDv2_ENCODEDBY = 11,
    IDv2_LANGUAGES = 12,
    IDv2_SOFTWARESETTINGS = 13,
    IDv2_MEDIATYPE = 14,
    IDv2_LENGTH = 15,
    IDv2_PUBLISHER = 16,
    IDv2_ORIGINALFILENAME = 17,
    IDv2_ORIGINALLYRICIST = 18,
    IDv2_ORIGINALRELEASEYEAR = 19,
    IDv2_ORIGINALALBUMTITEL = 20,
    IDv2_BPM = 21,
    IDv2_PLAYLISTDELAY = 22,
    IDv2_FILETYPE = 23,
    IDv2_INITIALKEY = 24,
    IDv2_BANDACCOMPANIMENT = 25,
    IDv2_CONDUCTORREFINEMENT = 26,
    IDv2_INTERPRETEDBY = 27,
    IDv2_PARTOFASET = 28,
    IDv2_ISRC = 29,
    IDv2_CONTENTGROUPDESCRIPTION = 30,
    IDv2_SUBTITLEREFINEMENT = 31,
    IDv2_LYRICIST = 32,
    IDv2_FILEOWNER = 33,
    IDv2_INTERNETRADIONAME = 34,
    IDv2_INTERNETRADIOOWNER = 35,
    IDv2_ENCODINGTIME = 36,
    IDv2_RECORDINGTIME = 37,
    IDv2_RELEASETIME = 38,
    IDv2_TAGGINGTIME = 39,
    IDv2_MUSICIANCREDITLIST = 40,
    IDv2_MOOD = 41,
    IDv2_PRODUCEDNOTICE = 42,
    IDv2_ALBUMSORTORDER = 43,
    IDv2_PERFORMERSORTORDER = 44,
    IDv2_TITLESORTORDER = 45,
    IDv2_SETSUBTITLE = 46,
    IDv2_USERDEFINEDTEXT = 47,
    IDv2_AUDIOFILEURL = 48,
    IDv2_ARTISTURL = 49,
    IDv2_AUDIOSOURCEURL = 50,
    IDv2_COMMERCIALURL = 51,
    IDv2_COPYRIGHTURL = 52,
    IDv2_PUBLISHERSURL = 53,
    IDv2_RADIOSTATIONURL = 54,
    IDv2_PAYMENTURL = 55,
    IDv2_PICTURE = 56,
    IDv2_LYRICS = 57,
    IDv2_COMMENT = 58,
    IDv2_RATING = 59,
    IDv2_USERDEFINEDURL = 60,
    IDv2_RECOMMENDEDBUFFERSIZE = 61,
    IDv2_PLAYCOUNTER = 62,
    IDv2_AUDIOENCRYPTION = 63,
    IDv2_EVENTTIMINGCODES = 64,
    IDv2_EQUALIZATION = 65,
    IDv2_GENERALOBJECT = 66,
    IDv2_LINKEDINFORMATION = 67,
    IDv2_MUSICCDID = 68,
    IDv2_MPEGLOOKUPTABLE = 69,
    IDv2_REVERB = 70,
    IDv2_VOLUMEADJUSTMENT = 71,
    IDv2_SYNCHRONIZEDLYRICS = 72,
    IDv2_SYNCEDTEMPOCODES = 73,
    IDv2_UNIQUEFILEID = 74,
    IDv2_COMMERCIALFRAME = 75,
    IDv2_ENCRYPTIONMETHODREGISTRATION = 76,
    IDv2_GROUPIDREGISTRATION = 77,
    IDv2_OWNERSHIP = 78,
    IDv2_PRIVATE = 79,
    IDv2_POSITIONSYNCHRONISATION = 80,
    IDv2_TERMSOFUSE = 81,
    IDv2_SEEKPOINTINDEX = 82,
    IDv2_SEEKFRAME = 83,
    IDv2_SIGNATURE = 84,
    IDv2_INVOLVEDPEOPLE = 85,
    IDv2_ENCRYPTEDMETAFRAME = 86,
    IDv2_RECORDINGDATES = 87,
    IDv2_DATE = 88,
    IDv2_TIME = 89,
    IDv2_SIZE = 90,
};
inline constexpr int FrameIDCount = 91;

enum TID3v2FrameTypes : std::uint8_t
{
    FT_INVALID,
    FT_UNKNOWN,
    FT_TextFrame,
    FT_CommentFrame,
    FT_LyricFrame,
    FT_UserDefinedURLFrame,
    FT_PictureFrame,
    FT_PopularimeterFrame,
    FT_URLFrame,
    FT_UserTextFrame,
};

// The ID of a kind in a major version (2, 3 or 4); "---"/"----" when the kind does not exist there.
std::string_view FrameIDString(TFrameIDs aID, std::uint8_t aVersion);
std::string_view FrameIDDescription(TFrameIDs aID);
// The first kind whose ID in that version is aIDString; false when no row has it.
bool FindFrameID(std::string_view aIDString, std::uint8_t aVersion, TFrameIDs& aID);
// True for IDs of 3 (version 2) or 4 characters that are digits and capital letters.
bool IsValidFrameID(std::string_view aIDString, std::uint8_t aVersion);
TID3v2FrameTypes FrameTypeOf(std::string_view aIDString, std::uint8_t aVersion);

struct TID3v2UserText
{
    std::string Description;
    std::string Value;
};
struct TID3v2CommentText // comments and lyrics
{
    std::string Language;
    std::string Description;
    std::string Text;
};
struct TID3v2UserURL
{
    std::string Description;
    std::string URL;
};
struct TID3v2Picture
{
    std::string Mime; // the MIME type, or the 3-character image format of version 2.2
    std::uint8_t PictureType = 0;
    std::string Description;
    std::vector<std::uint8_t> Data;
};
struct TID3v2Popularimeter
{
    std::string Email;
    std::uint8_t Rating = 0;
    std::uint32_t Counter = 0;
};
struct TID3v2Private
{
    std::string Owner;
    std::vector<std::uint8_t> Data;
};

// One frame of an ID3v2 tag: its raw header and body, and typed access to the body.
class TID3v2Frame
{
public:
    TID3v2Frame(std::string_view aIDString, std::uint8_t aVersion);

    // Reads the rest of the header (after the ID) and the body. MP3ERR_SRead when the declared size
    // reaches past the end of the stream.
    TMP3Error ReadFromStream(TTagStream& aStream);

    std::uint8_t Version() const { return fVersion; }
    const std::string& IDString() const { return fIDString; }
    TFrameIDs FrameID() const;
    TID3v2FrameTypes FrameType() const { return FrameTypeOf(fIDString, fVersion); }
    std::string FrameTypeDescription() const;
    bool Parsable() const { return fParsable; }
    // The raw header (ID, size and flags: 6 bytes in version 2.2, else 10).
    std::vector<std::uint8_t> Header() const { return {fHeader.begin(), fHeader.begin() + fHeaderLength}; }
    // The body: without group byte and data length, de-unsynchronised; the declared bytes when not parsable.
    const std::vector<std::uint8_t>& Data() const { return fData; }
    bool HasGroupID() const { return fHasGroupID; }
    std::uint8_t GroupID() const { return fGroupID; }
    bool HasDataLength() const { return fHasDataLength; }
    std::uint32_t DataLength() const { return fDataLength; }

    bool FlagTagAlterPreservation() const;
    bool FlagFileAlterPreservation() const;
    bool FlagReadOnly() const;
    bool FlagCompression() const;
    bool FlagEncryption() const;
    bool FlagGroupingIndentity() const;
    bool FlagUnsynchronisation() const;
    bool FlagDataLengthIndicator() const;
    bool FlagUnknownStatus() const;
    bool FlagUnknownEncoding() const;

    // Typed access; empty values when the frame is of another type or not parsable.
    std::string GetText() const;
    TID3v2UserText GetUserText() const;
    TID3v2CommentText GetCommentsLyrics() const;
    std::string GetURL() const;
    TID3v2UserURL GetUserDefinedURL() const;
    TID3v2Picture GetPicture() const;
    TID3v2Popularimeter GetRating() const;
    TID3v2Private GetPrivateFrame() const;

    bool AutoCorrectCodepage() const { return fAutoCorrectCodepage; }
    void SetAutoCorrectCodepage(bool aValue) { fAutoCorrectCodepage = aValue; }
    const TCodePage& CharCode() const { return fCharCode; }
    void SetCharCode(const TCodePage& aCodePage) { fCharCode = aCodePage; }

private:
    std::uint8_t StatusFlags() const { return fHeaderLength == 10 ? fHeader[8] : 0; }
    std::uint8_t FormatFlags() const { return fHeaderLength == 10 ? fHeader[9] : 0; }
    bool IsType(TID3v2FrameTypes aType) const { return fParsable && FrameType() == aType; }
    // Decodes text of an ID3v2 encoding (0 to 3), trimmed.
    std::string DecodeText(std::uint8_t aEncoding, const std::uint8_t* aData, std::size_t aSize) const;
    // Splits at the terminator of the encoding: the text before it, and where the rest begins.
    std::size_t TerminatedLength(std::uint8_t aEncoding, std::size_t aFrom, std::size_t& aNext) const;

    std::uint8_t fVersion;
    std::string fIDString;
    std::array<std::uint8_t, 10> fHeader{};
    std::uint8_t fHeaderLength = 0;
    std::vector<std::uint8_t> fData;
    bool fHasGroupID = false;
    std::uint8_t fGroupID = 0;
    bool fHasDataLength = false;
    std::uint32_t fDataLength = 0;
    bool fParsable = true;
    bool fAutoCorrectCodepage = false;
    TCodePage fCharCode;
};

// Removes unsynchronisation: every byte pair FF 00 becomes FF.
std::vector<std::uint8_t> RemoveUnsynchronisation(const std::uint8_t* aData, std::size_t aSize);

} // namespace sonavo::tags
