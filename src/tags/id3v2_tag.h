#pragma once

#include "tags/id3v2_frame.h"
#include "tags/mp3_error.h"
#include "tags/tag_text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sonavo::tags {

class TTagStream;

struct TID3v2Version
{
    std::uint8_t Major = 3;
    std::uint8_t Minor = 0;
};

// An ID3v2 tag (versions 2.2, 2.3 and 2.4) at the start of a file: its header and its frames.
class TID3v2Tag
{
public:
    // A tag holds at most this many frames; the rest of a larger tag is not parsed (a real tag has a few
    // dozen, and it keeps a hostile tag of tiny frames from costing many times its size in memory).
    static constexpr std::size_t MaxFrames = 65536;

    TID3v2Tag() = default;

    // Reads from position 0 of the stream.
    TMP3Error ReadFromStream(TTagStream& aStream);
    TMP3Error ReadFromFile(const std::string& aFilename);
    void Clear();

    bool Exists() const { return fExists; }
    TID3v2Version Version() const { return fVersion; }
    // The whole tag in bytes: header, body and footer.
    std::int64_t Size() const { return fTagSize; }
    std::int64_t DataSize() const { return fDataSize; }
    // Bytes from the first frame ID that is not one (the padding) to the end of the frames area.
    std::int64_t PaddingSize() const { return fPaddingSize; }
    bool FlgUnsynch() const { return fFlgUnsynch; }
    bool FlgExtended() const { return fFlgExtended; }
    bool FlgExperimental() const { return fFlgExperimental; }
    bool FlgCompression() const { return fFlgCompression; }
    bool FlgFooterPresent() const { return fFlgFooterPresent; }
    bool FlgUnknown() const { return fFlgUnknown; }
    const std::string& Filename() const { return fFilename; }

    const std::vector<std::unique_ptr<TID3v2Frame>>& Frames() const { return fFrames; }
    std::vector<const TID3v2Frame*> GetAllFrames() const;
    std::vector<const TID3v2Frame*> GetAllFramesOfType(TID3v2FrameTypes aType) const;
    // The first frame with the ID of that kind in this tag's version.
    const TID3v2Frame* FindFrame(TFrameIDs aID) const;

    // The text of the first frame of that kind; "" when there is none.
    std::string GetText(TFrameIDs aID) const;
    // The value of the first user text frame whose description matches (case ignored).
    std::string GetUserText(std::string_view aDescription) const;
    // The first comment or lyrics whose language and description match; "*" matches any.
    std::string GetExtendedComment(std::string_view aLanguage, std::string_view aDescription) const;
    std::string GetExtendedLyrics(std::string_view aLanguage, std::string_view aDescription) const;
    std::string GetURL(TFrameIDs aID) const;
    std::string GetUserDefinedURL(std::string_view aDescription) const;
    // The first picture (any description with "*"); false when there is none.
    bool GetPicture(std::string_view aDescription, TID3v2Picture& aPicture) const;
    // Rating and play counter of the popularimeter of that e-mail ("*" any); false when there is none.
    bool GetRating(std::string_view aEmail, TID3v2Popularimeter& aRating) const;
    bool GetPrivateFrame(std::string_view aOwner, TID3v2Private& aPrivate) const;

    std::string Title() const { return GetText(IDv2_TITEL); }
    std::string Artist() const { return GetText(IDv2_ARTIST); }
    std::string Album() const { return GetText(IDv2_ALBUM); }
    std::string Year() const { return GetText(IDv2_YEAR); }
    std::string Track() const { return GetText(IDv2_TRACK); }
    // A reference "(n)" with n below 148 becomes that genre's name; any other text stays as it is.
    std::string Genre() const;
    // The first comment with an empty description, any language.
    std::string Comment() const { return GetExtendedComment("*", ""); }

    bool AutoCorrectCodepage() const { return fAutoCorrectCodepage; }
    void SetAutoCorrectCodepage(bool aValue);
    const TCodePage& CharCode() const { return fCharCode; }
    void SetCharCode(const TCodePage& aCodePage);

private:
    TMP3Error ReadTag(TTagStream& aStream);
    std::string FindCommentText(TID3v2FrameTypes aType, std::string_view aLanguage,
                                std::string_view aDescription) const;

    std::vector<std::unique_ptr<TID3v2Frame>> fFrames;
    bool fExists = false;
    TID3v2Version fVersion;
    bool fFlgUnsynch = false;
    bool fFlgExtended = false;
    bool fFlgExperimental = false;
    bool fFlgCompression = false;
    bool fFlgFooterPresent = false;
    bool fFlgUnknown = false;
    std::int64_t fTagSize = 0;
    std::int64_t fDataSize = 0;
    std::int64_t fPaddingSize = 0;
    bool fAutoCorrectCodepage = false;
    TCodePage fCharCode;
    std::string fFilename;
};

// The genre rule of TCON texts, shared with readers of other formats that store ID3 genre references:
// "(n)" with n below 148 and a bare number from 0 to 191 give the genre's name.
std::string ResolveID3Genre(const std::string& aText);

} // namespace sonavo::tags
