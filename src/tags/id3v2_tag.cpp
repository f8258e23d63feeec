/*
 * Reads an ID3v2 tag from the start of a stream and answers lookups over its frames. ReadFromFile
 * opens the file and goes through ReadFromStream, which reports any exception from ReadTag and
 * turns it into ID3ERR_Unclassified. ReadTag clears the tag and parses the 10-byte header and its
 * flags. It then skips any extended header and loads the frames area into memory, removing
 * unsynchronisation for versions 2.2 and 2.3. Frames are parsed one after another until padding,
 * an error or MaxFrames. The getters scan fFrames in file order and return the first match; the
 * code page settings are copied into each frame as it is read.
 */
#include "tags/id3v2_tag.h"

#include "tags/base_audio_file.h"
#include "tags/id3_genres.h"
#include "tags/tag_stream.h"
#include "tags/tag_utils.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

namespace sonavo::tags {

namespace {
// Only ASCII letters are folded to lower case; every other byte, UTF-8 included, must be
// identical. Strings of different lengths are unequal before any byte is compared.
bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A pattern of exactly "*" matches any value. Otherwise matching ignores case, so an empty pattern
// matches only an empty value, which is how Comment() picks the comment with no description.
bool Matches(std::string_view aPattern, std::string_view aValue)
{
    return aPattern == "*" || SameText(aPattern, aValue);
}

// Genres 148 to 191 of the extended list most taggers know; ID3v2.4 files refer to them by number.
constexpr std::array<std::string_view, 44> kExtendedGenres = {
    "Abstract",      "Art Rock",
    "Baroque",       "Bhangra",
    "Big Beat",      "Breakbeat",
    "Chillout",      "Downtempo",
    "Dub",           "EBM",
    "Eclectic",      "Electro",
    "Electroclash",  "Emo",
    "Experimental",  "Garage",
    "Global",        "IDM",
    "Illbient",      "Industro-Goth",
    "Jam Band",      "Krautrock",
    "Leftfield",     "Lounge",
    "Math Rock",     "New Romantic",
    "Nu-Breakz",     "Post-Punk",
    "Post-Rock",     "Psytrance",
    "Shoegaze",      "Space Rock",
    "Trop Rock",     "World Music",
    "Neoclassical",  "Audiobook",
    "Audio Theatre", "Neue Deutsche Welle",
    "Podcast",       "Indie Rock",
    "G-Funk",        "Dubstep",
    "Garage Rock",   "Psybient",
};

// A genre given as a bare number ("12"), as ID3v2.4 allows: its name, or "" when it is not one.
std::string BareGenreNumber(std::string_view aText)
{
    // At most three digits, so value stays at or below 999 and cannot overflow; an empty text, a
    // longer text or any non-digit gives "".
    if (aText.empty() || aText.size() > 3) return {};
    int value = 0;
    for (char c : aText) {
        if (c < '0' || c > '9') return {};
        value = value * 10 + (c - '0');
    }
    if (value < TID3Genres::GenreCount) return std::string(ID3Genres[value]);
    // Numbers past the main list index kExtendedGenres by their distance from GenreCount; numbers
    // past that list give "".
    const auto extended = std::size_t(value - TID3Genres::GenreCount);
    return extended < kExtendedGenres.size() ? std::string(kExtendedGenres[extended]) : std::string();
}
} // namespace

std::string ResolveID3Genre(const std::string& aText)
{
    // A bare number is tried first, so "12" resolves even though it has no parentheses.
    if (std::string name = BareGenreNumber(aText); !name.empty()) return name;
    const auto open = aText.find('(');
    const auto close = aText.find(')');
    // Only the first '(' and the first ')' are used; with either missing, or ')' before '(', the
    // text is returned unchanged.
    if (open == std::string::npos || close == std::string::npos || open > close) return aText;
    const std::string_view inner = std::string_view(aText).substr(open + 1, close - open - 1);
    // Stays 255 unless the part inside the parentheses is one to three digits.
    unsigned value = 255; // not a number
    if (!inner.empty() && inner.size() <= 3) {
        unsigned v = 0;
        bool digits = true;
        for (char c : inner) {
            digits = digits && c >= '0' && c <= '9';
            // Non-digit characters are still folded into v, but the digits flag discards the
            // result; three characters cannot overflow.
            v = v * 10 + unsigned(c - '0');
        }
        if (digits && v <= 255) value = v;
    }
    // "(17)Rock" yields only the name of genre 17, so the trailing text is dropped. "(RX)" or an
    // out-of-range number keeps the whole text.
    if (value < unsigned(TID3Genres::GenreCount)) return std::string(ID3Genres[int(value)]);
    return aText;
}

void TID3v2Tag::Clear()
{
    // The file name and the code page settings survive; ReadFromFile sets the name only after
    // calling Clear.
    fFrames.clear();
    fExists = false;
    fVersion = TID3v2Version{};
    fFlgUnsynch = fFlgExtended = fFlgExperimental = fFlgCompression = fFlgFooterPresent = fFlgUnknown = false;
    fTagSize = fDataSize = fPaddingSize = 0;
}

TMP3Error TID3v2Tag::ReadFromStream(TTagStream& aStream)
{
    try {
        // A throw can leave the tag partly filled: fExists and the frames read so far stay set.
        return ReadTag(aStream);
    } catch (const std::exception& e) {
        ReportUnexpectedTagError(e.what());
    } catch (...) {
        ReportUnexpectedTagError("Unknown error");
    }
    return ID3ERR_Unclassified;
}

TMP3Error TID3v2Tag::ReadFromFile(const std::string& aFilename)
{
    Clear();
    fFilename = aFilename;
    TFileStream stream;
    // A missing file maps to MP3ERR_NoFile; every other open failure maps to MP3ERR_FOpenR.
    if (const auto opened = stream.OpenFile(aFilename); opened != TFileStream::TOpenResult::Opened)
        return opened == TFileStream::TOpenResult::Missing ? MP3ERR_NoFile : MP3ERR_FOpenR;
    return ReadFromStream(stream);
}

TMP3Error TID3v2Tag::ReadTag(TTagStream& aStream)
{
    Clear();
    std::uint8_t h[10];
    aStream.Seek(0);
    // Header layout: "ID3", major version, minor version, flags, then a 4-byte synchsafe size.
    if (!aStream.ReadExact(h, sizeof h) || std::memcmp(h, "ID3", 3) != 0) return ID3ERR_NoTag;
    const std::uint8_t major = h[3];
    if (major < 2 || major > 4) return ID3ERR_Invalid_Header;
    fVersion = {major, h[4]};
    // The stored size excludes the 10-byte header. For example, synchsafe bytes 00 00 02 01 give
    // 2*128+1 = 257, so fTagSize is 267.
    fTagSize = std::int64_t(SynchsafeToInt(h + 6)) + 10;
    fExists = true;
    const std::uint8_t flags = h[5];
    fFlgUnsynch = flags & 0x80;
    if (major == 2) {
        fFlgCompression = flags & 0x40;
        fFlgUnknown = flags & 0x3F;
        // A compressed 2.2 tag is reported with fExists already true and no frames parsed.
        if (fFlgCompression) return ID3ERR_Compression;
    } else {
        fFlgExtended = flags & 0x40;
        fFlgExperimental = flags & 0x20;
        if (major == 3) {
            fFlgUnknown = flags & 0x1F;
        } else {
            fFlgFooterPresent = flags & 0x10;
            fFlgUnknown = flags & 0x0F;
        }
    }
    if (fFlgFooterPresent) fTagSize += 10;
    // The footer counts toward Size() but is not part of the frames area.
    const std::int64_t framesEnd = fTagSize - (fFlgFooterPresent ? 10 : 0);

    if (fFlgExtended) {
        std::uint8_t s[4];
        if (!aStream.ReadExact(s, sizeof s)) return MP3ERR_SRead;
        // In 2.3 the extended header size excludes its own 4 bytes, so it is skipped whole. In 2.4
        // the synchsafe size includes them, so 4 is subtracted, clamped at zero.
        if (major == 3)
            aStream.Skip(BigEndian32(s));
        else
            aStream.Skip(std::max<std::int64_t>(0, std::int64_t(SynchsafeToInt(s)) - 4));
    }

    TMP3Error result = MP3ERR_None;
    const std::int64_t declared = framesEnd - aStream.Position();
    // When the headers already reach framesEnd there is nothing to parse, and the read still
    // succeeds.
    if (declared <= 0) return result;
    // Only the bytes really in the file are read and allocated.
    const std::int64_t available = std::min(declared, aStream.Remaining());
    // A truncated file is still parsed as far as it goes, and it reports MP3ERR_SRead unless a
    // later frame error replaces that result.
    if (available < declared) result = MP3ERR_SRead;
    std::vector<std::uint8_t> body(static_cast<std::size_t>(available));
    if (available > 0 && !aStream.ReadExact(body.data(), body.size())) return MP3ERR_SRead;
    // Version 2.4 bodies are left as read here; DataSize() is the size after removal.
    if (major <= 3 && fFlgUnsynch) body = RemoveUnsynchronisation(body.data(), body.size());
    fDataSize = std::int64_t(body.size());

    TMemoryStream frames(body.data(), body.size());
    const std::size_t idLength = major == 2 ? 3 : 4;
    while (frames.Position() < frames.Size()) {
        char id[4];
        // A remainder shorter than an ID is treated as a read error rather than as padding.
        if (!frames.ReadExact(id, idLength)) {
            result = MP3ERR_SRead;
            break;
        }
        const std::string_view idString(id, idLength);
        if (!IsValidFrameID(idString, major)) {
            // Padding starts at the rejected ID. For example, in a 100-byte body with position 64
            // after a 4-byte ID, the padding is 40 bytes.
            fPaddingSize = frames.Size() - (frames.Position() - std::int64_t(idLength));
            break;
        }
        // Frames beyond the cap are ignored silently, and the result is unchanged.
        if (fFrames.size() >= MaxFrames) break;
        auto frame = std::make_unique<TID3v2Frame>(idString, major);
        frame->SetAutoCorrectCodepage(fAutoCorrectCodepage);
        // Settings are copied before the frame reads its body.
        frame->SetCharCode(fCharCode);
        const TMP3Error r = frame->ReadFromStream(frames);
        // The failing frame is dropped, while frames read earlier are kept.
        if (r != MP3ERR_None) {
            result = r;
            break;
        }
        fFrames.push_back(std::move(frame));
    }
    return result;
}

// The pointers do not own the frames; they stay valid until the next Clear or read.
std::vector<const TID3v2Frame*> TID3v2Tag::GetAllFrames() const
{
    std::vector<const TID3v2Frame*> out;
    out.reserve(fFrames.size());
    for (const auto& f : fFrames)
        out.push_back(f.get());
    return out;
}

std::vector<const TID3v2Frame*> TID3v2Tag::GetAllFramesOfType(TID3v2FrameTypes aType) const
{
    std::vector<const TID3v2Frame*> out;
    for (const auto& f : fFrames)
        if (f->FrameType() == aType) out.push_back(f.get());
    return out;
}

const TID3v2Frame* TID3v2Tag::FindFrame(TFrameIDs aID) const
{
    // A kind with no ID in this version gets "---" or "----", which no parsed frame has because
    // such IDs fail IsValidFrameID.
    const std::string_view id = FrameIDString(aID, fVersion.Major);
    for (const auto& f : fFrames)
        if (f->IDString() == id) return f.get();
    return nullptr;
}

std::string TID3v2Tag::GetText(TFrameIDs aID) const
{
    const TID3v2Frame* f = FindFrame(aID);
    return f ? f->GetText() : std::string{};
}

// Unlike the other lookups, "*" is not a wildcard here; the description must match exactly, apart
// from letter case.
std::string TID3v2Tag::GetUserText(std::string_view aDescription) const
{
    for (const auto& f : fFrames)
        if (f->FrameType() == FT_UserTextFrame) {
            auto t = f->GetUserText();
            if (SameText(t.Description, aDescription)) return t.Value;
        }
    return {};
}

std::string TID3v2Tag::FindCommentText(TID3v2FrameTypes aType, std::string_view aLanguage,
                                       std::string_view aDescription) const
{
    for (const auto& f : fFrames)
        if (f->FrameType() == aType) {
            auto c = f->GetCommentsLyrics();
            if (Matches(aLanguage, c.Language) && Matches(aDescription, c.Description)) return c.Text;
        }
    return {};
}

std::string TID3v2Tag::GetExtendedComment(std::string_view aLanguage, std::string_view aDescription) const
{
    return FindCommentText(FT_CommentFrame, aLanguage, aDescription);
}

std::string TID3v2Tag::GetExtendedLyrics(std::string_view aLanguage, std::string_view aDescription) const
{
    return FindCommentText(FT_LyricFrame, aLanguage, aDescription);
}

std::string TID3v2Tag::GetURL(TFrameIDs aID) const
{
    const TID3v2Frame* f = FindFrame(aID);
    return f ? f->GetURL() : std::string{};
}

std::string TID3v2Tag::GetUserDefinedURL(std::string_view aDescription) const
{
    for (const auto& f : fFrames)
        if (f->FrameType() == FT_UserDefinedURLFrame) {
            auto u = f->GetUserDefinedURL();
            if (Matches(aDescription, u.Description)) return u.URL;
        }
    return {};
}

bool TID3v2Tag::GetPicture(std::string_view aDescription, TID3v2Picture& aPicture) const
{
    for (const auto& f : fFrames)
        if (f->FrameType() == FT_PictureFrame && f->Parsable()) {
            auto p = f->GetPicture();
            if (Matches(aDescription, p.Description)) {
                aPicture = std::move(p);
                return true;
            }
        }
    return false;
}

bool TID3v2Tag::GetRating(std::string_view aEmail, TID3v2Popularimeter& aRating) const
{
    for (const auto& f : fFrames)
        if (f->FrameType() == FT_PopularimeterFrame && f->Parsable()) {
            auto r = f->GetRating();
            if (Matches(aEmail, r.Email)) {
                aRating = std::move(r);
                return true;
            }
        }
    return false;
}

bool TID3v2Tag::GetPrivateFrame(std::string_view aOwner, TID3v2Private& aPrivate) const
{
    for (const auto& f : fFrames)
        if (f->FrameID() == IDv2_PRIVATE && f->Parsable() && IsValidFrameID(f->IDString(), f->Version())) {
            auto p = f->GetPrivateFrame();
            if (Matches(aOwner, p.Owner)) {
                aPrivate = std::move(p);
                return true;
            }
        }
    return false;
}

std::string TID3v2Tag::Genre() const
{
    // Goes through ResolveID3Genre, so a missing genre frame gives "".
    return ResolveID3Genre(GetText(IDv2_GENRE));
}

void TID3v2Tag::SetAutoCorrectCodepage(bool aValue)
{
    // The new value applies to frames already read and is stored for frames created by later
    // reads.
    fAutoCorrectCodepage = aValue;
    for (auto& f : fFrames)
        f->SetAutoCorrectCodepage(aValue);
}

void TID3v2Tag::SetCharCode(const TCodePage& aCodePage)
{
    fCharCode = aCodePage;
    for (auto& f : fFrames)
        f->SetCharCode(aCodePage);
}

} // namespace sonavo::tags
