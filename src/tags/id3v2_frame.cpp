/*
 * Describes and decodes single ID3v2 frames of versions 2.2, 2.3 and 2.4. A table maps each
 * TFrameIDs value to its ID in each version, and FrameTypeOf sorts IDs into the shapes that the
 * getters expect. A TID3v2Frame is built from an ID already read from the stream. ReadFromStream
 * then reads the rest of the header and the body, undoes per-frame unsynchronisation, strips
 * prefix bytes and keeps the payload in fData. Each getter checks the type and splits fData into
 * fields, decoding text by the leading encoding byte.
 */
#include "tags/id3v2_frame.h"

#include "tags/tag_stream.h"
#include "tags/tag_utils.h"

#include <algorithm>

namespace sonavo::tags {

namespace {
// One row per TFrameIDs value, where "---" and "----" mark a frame that the version of that column
// does not have.
struct FrameIDRow
{
    std::string_view ids[3]; // versions 2.2, 2.3, 2.4
    std::string_view description;
};

// kFrameIDs[aID] and TFrameIDs(i) tie the row order to the enum order, so the rows must follow the
// enum. TDRC appears twice in the 2.4 column, and FindFrameID returns the first, so a 2.4 TDRC
// maps to the Year row.
constexpr FrameIDRow kFrameIDs[FrameIDCount] = {
    {{"XXX", "XXXX", "XXXX"}, "Unknown/experimental Frame"},
    {{"XMP", "XMP3", "XMP3"}, "Mp3Tags experimental Frame"},
    {{"TP1", "TPE1", "TPE1"}, "Lead artist(s)/Lead performer(s)/Soloist(s)/Performing group"},
    {{"TT2", "TIT2", "TIT2"}, "Title/Songname/Content description"},
    {{"TAL", "TALB", "TALB"}, "Album/Movie/Show title"},
    {{"TYE", "TYER", "TDRC"}, "Year"},
    {{"TCO", "TCON", "TCON"}, "Content type"},
    {{"TRK", "TRCK", "TRCK"}, "Track number/Position in set"},
    {{"TCM", "TCOM", "TCOM"}, "Composer"},
    {{"TOA", "TOPE", "TOPE"}, "Original artist(s)/performer(s)"},
    {{"TCR", "TCOP", "TCOP"}, "Copyright message"},
    {{"TEN", "TENC", "TENC"}, "Encoded by"},
    {{"TLA", "TLAN", "TLAN"}, "Language(s)"},
    {{"TSS", "TSSE", "TSSE"}, "Software/Hardware and settings used for encoding"},
    {{"TMT", "TMED", "TMED"}, "Media type"},
    {{"TLE", "TLEN", "TLEN"}, "Length"},
    {{"TPB", "TPUB", "TPUB"}, "Publisher"},
    {{"TOF", "TOFN", "TOFN"}, "Original filename"},
    {{"TOL", "TOLY", "TOLY"}, "Original lyricist(s)/text writer(s)"},
    {{"TOR", "TORY", "TDOR"}, "Original release year"},
    {{"TOT", "TOAL", "TOAL"}, "Original album/movie/show title"},
    {{"TBP", "TBPM", "TBPM"}, "BPM (beats per minute)"},
    {{"TDY", "TDLY", "TDLY"}, "Playlist delay"},
    {{"TFT", "TFLT", "TFLT"}, "File type"},
    {{"TKE", "TKEY", "TKEY"}, "Initial key"},
    {{"TP2", "TPE2", "TPE2"}, "Band/orchestra/accompaniment"},
    {{"TP3", "TPE3", "TPE3"}, "Conductor/performer refinement"},
    {{"TP4", "TPE4", "TPE4"}, "Interpreted, remixed, or otherwise modified by"},
    {{"TPA", "TPOS", "TPOS"}, "Part of a set"},
    {{"TRC", "TSRC", "TSRC"}, "ISRC (international standard recording code)"},
    {{"TT1", "TIT1", "TIT1"}, "Content group description"},
    {{"TT3", "TIT3", "TIT3"}, "Subtitle/Description refinement"},
    {{"TXT", "TEXT", "TEXT"}, "Lyricist/Text writer"},
    {{"---", "TOWN", "TOWN"}, "File owner/licensee"},
    {{"---", "TRSN", "TRSN"}, "Internet radio station name"},
    {{"---", "TRSO", "TRSO"}, "Internet radio station owner"},
    {{"---", "----", "TDEN"}, "Encoding time"},
    {{"---", "----", "TDRC"}, "Recording time"},
    {{"---", "----", "TDRL"}, "Release time"},
    {{"---", "----", "TDTG"}, "Tagging time"},
    {{"---", "----", "TMCL"}, "Musician credits list"},
    {{"---", "----", "TMOO"}, "Mood"},
    {{"---", "----", "TPRO"}, "Produced notice"},
    {{"---", "----", "TSOA"}, "Album sort order"},
    {{"---", "----", "TSOP"}, "Performer sort order"},
    {{"---", "----", "TSOT"}, "Title sort order"},
    {{"---", "----", "TSST"}, "Set subtitle"},
    {{"TXX", "TXXX", "TXXX"}, "User defined text information frame"},
    {{"WAF", "WOAF", "WOAF"}, "Official audio file webpage"},
    {{"WAR", "WOAR", "WOAR"}, "Official artist/performer webpage"},
    {{"WAS", "WOAS", "WOAS"}, "Official audio source webpage"},
    {{"WCM", "WCOM", "WCOM"}, "Commercial information"},
    {{"WCP", "WCOP", "WCOP"}, "Copyright/Legal information"},
    {{"WPB", "WPUB", "WPUB"}, "Publishers official webpage"},
    {{"---", "WORS", "WORS"}, "Official internet radio station homepage"},
    {{"---", "WPAY", "WPAY"}, "Payment"},
    {{"PIC", "APIC", "APIC"}, "Attached picture"},
    {{"ULT", "USLT", "USLT"}, "Unsychronized lyric/text transcription"},
    {{"COM", "COMM", "COMM"}, "Comments"},
    {{"POP", "POPM", "POPM"}, "Popularimeter"},
    {{"WXX", "WXXX", "WXXX"}, "User defined URL link frame"},
    {{"BUF", "RBUF", "RBUF"}, "Recommended buffer size"},
    {{"CNT", "PCNT", "PCNT"}, "Play counter"},
    {{"CRA", "AENC", "AENC"}, "Audio encryption"},
    {{"ETC", "ETCO", "ETCO"}, "Event timing codes"},
    {{"EQU", "EQUA", "EQU2"}, "Equalization"},
    {{"GEO", "GEOB", "GEOB"}, "General encapsulated object"},
    {{"LNK", "LINK", "LINK"}, "Linked information"},
    {{"MCI", "MCDI", "MCDI"}, "Music CD identifier"},
    {{"MLL", "MLLT", "MLLT"}, "MPEG location lookup table"},
    {{"REV", "RVRB", "RVRB"}, "Reverb"},
    {{"RVA", "RVAD", "RVA2"}, "Relative volume adjustment"},
    {{"SLT", "SYLT", "SYLT"}, "Synchronized lyric/text"},
    {{"STC", "SYTC", "SYTC"}, "Synchronized tempo codes"},
    {{"UFI", "UFID", "UFID"}, "Unique file identifier"},
    {{"---", "COMR", "COMR"}, "Commercial frame"},
    {{"---", "ENCR", "ENCR"}, "Encryption method registration"},
    {{"---", "GRID", "GRID"}, "Group identification registration"},
    {{"---", "OWNE", "OWNE"}, "Ownership frame"},
    {{"PRV", "PRIV", "PRIV"}, "Private frame"},
    {{"---", "POSS", "POSS"}, "Position synchronisation frame"},
    {{"---", "USER", "USER"}, "Terms of use"},
    {{"---", "----", "ASPI"}, "Audio seek point index"},
    {{"---", "----", "SEEK"}, "Seek frame"},
    {{"---", "----", "SIGN"}, "Signature frame"},
    {{"IPL", "IPLS", "TIPL"}, "Involved people list"},
    {{"CRM", "----", "----"}, "Encrypted meta frame"},
    {{"TRD", "TRDA", "----"}, "Recording dates"},
    {{"TDA", "TDAT", "----"}, "Date"},
    {{"TIM", "TIME", "----"}, "Time"},
    {{"TSI", "TSIZ", "----"}, "Size"},
};

int VersionColumn(std::uint8_t aVersion)
{
    return aVersion <= 2 ? 0 : (aVersion == 3 ? 1 : 2);
}

// Fixed URL frames only, since the user-defined WXX/WXXX is matched separately. Version 2.2 has no
// counterpart of WORS and WPAY.
constexpr std::string_view kURLFrames2[] = {"WCM", "WCP", "WAF", "WAR", "WAS", "WPB"};
constexpr std::string_view kURLFrames34[] = {"WCOM", "WCOP", "WOAF", "WOAR", "WOAS", "WORS", "WPAY", "WPUB"};
} // namespace

std::string_view FrameIDString(TFrameIDs aID, std::uint8_t aVersion)
{
    // An out-of-range ID gives an empty view, but an ID missing in that version gives its
    // placeholder, such as "---" for TOWN in 2.2.
    return aID < FrameIDCount ? kFrameIDs[aID].ids[VersionColumn(aVersion)] : std::string_view{};
}

std::string_view FrameIDDescription(TFrameIDs aID)
{
    return aID < FrameIDCount ? kFrameIDs[aID].description : std::string_view{};
}

bool FindFrameID(std::string_view aIDString, std::uint8_t aVersion, TFrameIDs& aID)
{
    // A linear search that returns the first matching row. aID is left unchanged on failure, and
    // FrameID relies on that.
    const int column = VersionColumn(aVersion);
    for (int i = 0; i < FrameIDCount; ++i)
        if (kFrameIDs[i].ids[column] == aIDString) {
            aID = TFrameIDs(i);
            return true;
        }
    return false;
}

bool IsValidFrameID(std::string_view aIDString, std::uint8_t aVersion)
{
    // IDs have three characters in 2.2 and four later, made of digits or upper-case letters. For
    // version 3, "TIT2" passes but "Tit2" and "TT2" do not.
    if (aIDString.size() != (aVersion <= 2 ? 3u : 4u)) return false;
    return std::all_of(aIDString.begin(), aIDString.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); });
}

TID3v2FrameTypes FrameTypeOf(std::string_view id, std::uint8_t aVersion)
{
    if (!IsValidFrameID(id, aVersion)) return FT_INVALID;
    const bool v2 = aVersion <= 2;
    // The user text frame is tested before the general 'T' rule, because its ID also starts with T
    // but its body holds a description first.
    if (id == (v2 ? "TXX" : "TXXX")) return FT_UserTextFrame;
    if (id[0] == 'T') return FT_TextFrame;
    if (id == (v2 ? "COM" : "COMM")) return FT_CommentFrame;
    if (id == (v2 ? "ULT" : "USLT")) return FT_LyricFrame;
    if (id == (v2 ? "WXX" : "WXXX")) return FT_UserDefinedURLFrame;
    if (id == (v2 ? "PIC" : "APIC")) return FT_PictureFrame;
    if (id == (v2 ? "POP" : "POPM")) return FT_PopularimeterFrame;
    if (v2 ? std::find(std::begin(kURLFrames2), std::end(kURLFrames2), id) != std::end(kURLFrames2)
           : std::find(std::begin(kURLFrames34), std::end(kURLFrames34), id) != std::end(kURLFrames34))
        return FT_URLFrame;
    // Valid IDs that match none of these shapes, such as PRIV or UFID, end here.
    return FT_UNKNOWN;
}

// Drops each 0x00 that directly follows 0xFF. FF 00 E0 becomes FF E0, and FF 00 00 becomes FF 00,
// because the skipped byte is not examined again.
std::vector<std::uint8_t> RemoveUnsynchronisation(const std::uint8_t* aData, std::size_t aSize)
{
    std::vector<std::uint8_t> out;
    out.reserve(aSize);
    for (std::size_t i = 0; i < aSize; ++i) {
        out.push_back(aData[i]);
        if (aData[i] == 0xFF && i + 1 < aSize && aData[i + 1] == 0x00) ++i;
    }
    return out;
}

TID3v2Frame::TID3v2Frame(std::string_view aIDString, std::uint8_t aVersion)
    : fVersion(aVersion), fIDString(aIDString)
{
    // At most four ID characters go into the header, and fHeaderLength counts only those until
    // ReadFromStream adds the rest.
    const std::size_t n = std::min<std::size_t>(fIDString.size(), 4);
    std::copy_n(fIDString.begin(), n, fHeader.begin());
    fHeaderLength = std::uint8_t(n);
}

// The stream must stand right after the frame ID. In 2.2 three size bytes follow and there are no
// flags, while 2.3 and 2.4 follow it with four size bytes and two flag bytes.
TMP3Error TID3v2Frame::ReadFromStream(TTagStream& aStream)
{
    const std::size_t idLength = fVersion <= 2 ? 3 : 4;
    const std::size_t rest = fVersion <= 2 ? 3 : 6;
    if (!aStream.ReadExact(fHeader.data() + idLength, rest)) return MP3ERR_SRead;
    fHeaderLength = std::uint8_t(idLength + rest);
    const std::uint8_t* sizeBytes = fHeader.data() + idLength;
    std::uint32_t size = 0;
    // Sizes are 24-bit big-endian in 2.2 and 32-bit big-endian in 2.3, and in 2.4 they go through
    // SynchsafeToInt.
    if (fVersion <= 2)
        size = BigEndian24(sizeBytes);
    else if (fVersion == 3)
        size = BigEndian32(sizeBytes);
    else
        size = SynchsafeToInt(sizeBytes);
    // The size is bounded by the bytes really there before anything is allocated.
    if (std::int64_t(size) > aStream.Remaining()) return MP3ERR_SRead;
    std::vector<std::uint8_t> body(size);
    if (size && !aStream.ReadExact(body.data(), size)) return MP3ERR_SRead;

    const std::uint8_t format = FormatFlags();
    // In 2.3 only the grouping bit 0x20 may be set. In 2.4 the bits for compression (0x08),
    // encryption (0x04) and unknown flags (0xB0) make the body undecodable. For 2.2, fParsable
    // keeps its existing value.
    if (fVersion == 3)
        fParsable = (format & ~0x20) == 0;
    else if (fVersion >= 4)
        fParsable = (format & (0x08 | 0x04 | 0xB0)) == 0;
    // An undecodable body is kept whole, prefix bytes included, and the read still succeeds so
    // that the rest of the tag can be read.
    if (!fParsable) {
        fData = std::move(body);
        return MP3ERR_None;
    }
    // Unsynchronisation is undone before the prefix bytes are taken, so that they are read from
    // the restored body.
    if (fVersion >= 4 && (format & 0x02)) body = RemoveUnsynchronisation(body.data(), body.size());
    std::size_t start = 0;
    // The group byte comes before the data-length indicator, and each is taken only when enough
    // bytes remain. For example, 2.4 flags 0x41 with the body G L1 L2 L3 L4 text give group G, a
    // length from L1 to L4, and fData set to text.
    if (FlagGroupingIndentity() && start < body.size()) {
        fHasGroupID = true;
        fGroupID = body[start++];
    }
    if (FlagDataLengthIndicator() && body.size() - start >= 4) {
        fHasDataLength = true;
        fDataLength = SynchsafeToInt(body.data() + start);
        start += 4;
    }
    if (start == 0)
        fData = std::move(body);
    else
        fData.assign(body.begin() + std::ptrdiff_t(start), body.end());
    return MP3ERR_None;
}

TFrameIDs TID3v2Frame::FrameID() const
{
    TFrameIDs id = IDv2_UNKNOWN;
    FindFrameID(fIDString, fVersion, id);
    return id;
}

std::string TID3v2Frame::FrameTypeDescription() const
{
    TFrameIDs id;
    if (FindFrameID(fIDString, fVersion, id)) return std::string(FrameIDDescription(id));
    return "Unknown Frame (" + fIDString + ")";
}

bool TID3v2Frame::FlagTagAlterPreservation() const
{
    // Status bits sit at 0x80, 0x40 and 0x20 in 2.3 but at 0x40, 0x20 and 0x10 otherwise, so 2.2
    // uses the 2.4 positions.
    return StatusFlags() & (fVersion == 3 ? 0x80 : 0x40);
}
bool TID3v2Frame::FlagFileAlterPreservation() const
{
    return StatusFlags() & (fVersion == 3 ? 0x40 : 0x20);
}
bool TID3v2Frame::FlagReadOnly() const
{
    return StatusFlags() & (fVersion == 3 ? 0x20 : 0x10);
}
bool TID3v2Frame::FlagUnknownStatus() const
{
    return StatusFlags() & (fVersion == 3 ? 0x1F : 0x8F);
}
bool TID3v2Frame::FlagCompression() const
{
    return FormatFlags() & (fVersion == 3 ? 0x80 : 0x08);
}
bool TID3v2Frame::FlagEncryption() const
{
    return FormatFlags() & (fVersion == 3 ? 0x40 : 0x04);
}
bool TID3v2Frame::FlagGroupingIndentity() const
{
    return FormatFlags() & (fVersion == 3 ? 0x20 : 0x40);
}
bool TID3v2Frame::FlagUnsynchronisation() const
{
    // Per-frame unsynchronisation and the data-length indicator exist only from 2.4 on.
    return fVersion >= 4 && (FormatFlags() & 0x02);
}
bool TID3v2Frame::FlagDataLengthIndicator() const
{
    return fVersion >= 4 && (FormatFlags() & 0x01);
}
bool TID3v2Frame::FlagUnknownEncoding() const
{
    return FormatFlags() & (fVersion == 3 ? 0x1F : 0xB0);
}

std::string TID3v2Frame::DecodeText(std::uint8_t aEncoding, const std::uint8_t* aData,
                                    std::size_t aSize) const
{
    // Encoding 0 is single-byte text decoded through the code page, 1 is UTF-16 with an optional
    // byte-order mark, 2 is UTF-16 big-endian and 3 is UTF-8. Any other value gives "".
    switch (aEncoding) {
    case 0:
        return TrimTagText(DecodeSingleByteText(std::string_view(reinterpret_cast<const char*>(aData), aSize),
                                                fAutoCorrectCodepage, fCharCode));
    case 1: {
        // FE FF selects big-endian, and FF FE or no mark selects little-endian. The mark is
        // dropped before conversion.
        bool bigEndian = false;
        if (aSize >= 2 && aData[0] == 0xFE && aData[1] == 0xFF) {
            bigEndian = true;
            aData += 2, aSize -= 2;
        } else if (aSize >= 2 && aData[0] == 0xFF && aData[1] == 0xFE) {
            aData += 2, aSize -= 2;
        }
        return TrimTagText(Utf16ToUtf8(aData, aSize, bigEndian));
    }
    case 2:
        return TrimTagText(Utf16ToUtf8(aData, aSize, true));
    case 3:
        return TrimTagText(SanitizeUtf8(std::string_view(reinterpret_cast<const char*>(aData), aSize)));
    default:
        return {};
    }
}

// Measures a zero-terminated string that starts at aFrom, returning its length without the
// terminator and setting aNext just past the terminator. Without a terminator the string runs to
// the end and aNext is the size. Starting at or past the end gives 0 and the size, so callers may
// slice from aNext without further checks.
std::size_t TID3v2Frame::TerminatedLength(std::uint8_t aEncoding, std::size_t aFrom, std::size_t& aNext) const
{
    const std::size_t size = fData.size();
    if (aFrom >= size) {
        aNext = size;
        return 0;
    }
    // UTF-16 text ends at an aligned zero pair, so 41 00 00 00 gives length 2 and aNext aFrom+4,
    // not a stop inside the character 41 00.
    if (aEncoding == 1 || aEncoding == 2) {
        for (std::size_t i = aFrom; i + 1 < size; i += 2)
            if (fData[i] == 0 && fData[i + 1] == 0) {
                aNext = i + 2;
                return i - aFrom;
            }
    } else {
        for (std::size_t i = aFrom; i < size; ++i)
            if (fData[i] == 0) {
                aNext = i + 1;
                return i - aFrom;
            }
    }
    aNext = size;
    return size - aFrom;
}

std::string TID3v2Frame::GetText() const
{
    if (!IsType(FT_TextFrame) || fData.empty()) return {};
    return DecodeText(fData[0], fData.data() + 1, fData.size() - 1);
}

TID3v2UserText TID3v2Frame::GetUserText() const
{
    TID3v2UserText r;
    if (!IsType(FT_UserTextFrame) || fData.empty()) return r;
    const std::uint8_t enc = fData[0];
    std::size_t next = 0;
    // The description ends at its terminator, and the value is everything after it.
    const std::size_t len = TerminatedLength(enc, 1, next);
    r.Description = DecodeText(enc, fData.data() + 1, len);
    r.Value = DecodeText(enc, fData.data() + next, fData.size() - next);
    return r;
}

TID3v2CommentText TID3v2Frame::GetCommentsLyrics() const
{
    TID3v2CommentText r;
    // Needs the encoding byte and the three-byte language, and the language is read as
    // Windows-1252 whatever the encoding byte says.
    if (!(IsType(FT_CommentFrame) || IsType(FT_LyricFrame)) || fData.size() < 4) return r;
    const std::uint8_t enc = fData[0];
    r.Language =
        TrimTagText(Windows1252ToUtf8(std::string_view(reinterpret_cast<const char*>(fData.data() + 1), 3)));
    std::size_t next = 0;
    const std::size_t len = TerminatedLength(enc, 4, next);
    r.Description = DecodeText(enc, fData.data() + 4, len);
    r.Text = DecodeText(enc, fData.data() + next, fData.size() - next);
    return r;
}

namespace {
// Fields that the frame stores without an encoding byte (URL, MIME type, e-mail, owner) are read
// as Windows-1252, ignoring the code page setting.
std::string Latin(const std::uint8_t* aData, std::size_t aSize)
{
    return TrimTagText(Windows1252ToUtf8(std::string_view(reinterpret_cast<const char*>(aData), aSize)));
}
} // namespace

std::string TID3v2Frame::GetURL() const
{
    if (!IsType(FT_URLFrame)) return {};
    std::size_t next = 0;
    // There is no encoding byte here, so the URL runs from offset 0 to the first zero or the end.
    const std::size_t len = TerminatedLength(0, 0, next);
    return Latin(fData.data(), len);
}

TID3v2UserURL TID3v2Frame::GetUserDefinedURL() const
{
    TID3v2UserURL r;
    if (!IsType(FT_UserDefinedURLFrame) || fData.empty()) return r;
    const std::uint8_t enc = fData[0];
    std::size_t next = 0;
    const std::size_t len = TerminatedLength(enc, 1, next);
    r.Description = DecodeText(enc, fData.data() + 1, len);
    std::size_t end = 0;
    const std::size_t urlLength = TerminatedLength(0, next, end);
    r.URL = Latin(fData.data() + next, urlLength);
    return r;
}

TID3v2Picture TID3v2Frame::GetPicture() const
{
    TID3v2Picture r;
    if (!IsType(FT_PictureFrame) || fData.empty()) return r;
    const std::uint8_t enc = fData[0];
    std::size_t pos = 1;
    // 2.2 has a fixed three-character image format instead of the MIME string, so the encoding,
    // format and picture type need at least five bytes.
    if (fVersion <= 2) {
        if (fData.size() < 5) return r;
        r.Mime = Latin(fData.data() + 1, 3);
        pos = 4;
    } else {
        std::size_t mimeEnd = 0;
        const std::size_t mimeLength = TerminatedLength(0, 1, mimeEnd);
        r.Mime = Latin(fData.data() + 1, mimeLength);
        // When the MIME string runs to the end, the result keeps only the MIME type.
        pos = mimeEnd;
        if (pos >= fData.size()) return r;
    }
    // Example for 2.3: 00 'image/png' 00 03 00 followed by image bytes gives the MIME type
    // image/png, picture type 3 from offset 11, an empty description, and data from offset 13.
    r.PictureType = fData[pos++];
    std::size_t next = 0;
    const std::size_t len = TerminatedLength(enc, pos, next);
    r.Description = DecodeText(enc, fData.data() + pos, len);
    r.Data.assign(fData.begin() + std::ptrdiff_t(next), fData.end());
    return r;
}

TID3v2Popularimeter TID3v2Frame::GetRating() const
{
    TID3v2Popularimeter r;
    if (!IsType(FT_PopularimeterFrame)) return r;
    std::size_t next = 0;
    const std::size_t len = TerminatedLength(0, 0, next);
    r.Email = Latin(fData.data(), len);
    // The rating byte follows the e-mail. The counter is read only when exactly four bytes remain,
    // so any other length leaves Counter at its default.
    if (next < fData.size()) r.Rating = fData[next++];
    if (fData.size() - next == 4) r.Counter = BigEndian32(fData.data() + next);
    return r;
}

TID3v2Private TID3v2Frame::GetPrivateFrame() const
{
    TID3v2Private r;
    // Goes by FrameID rather than the frame type, because FrameTypeOf gives FT_UNKNOWN for PRIV.
    // The owner string is followed by raw data.
    if (!fParsable || FrameID() != IDv2_PRIVATE || !IsValidFrameID(fIDString, fVersion)) return r;
    std::size_t next = 0;
    const std::size_t len = TerminatedLength(0, 0, next);
    r.Owner = Latin(fData.data(), len);
    r.Data.assign(fData.begin() + std::ptrdiff_t(next), fData.end());
    return r;
}

} // namespace sonavo::tags
