/*
 * Parses an MP4/M4A container from a stream into atoms and answers tag and audio queries from
 * them. ReadFromStream walks the top-level atoms until it has seen both the "moov" index and the
 * first "mdat", keeping "ftyp", the first "free" and the whole "moov" body. ReadMoov splits that
 * body into owned child atoms, reads the "udta/meta/ilst" items into TMetaAtom objects, and takes
 * duration, rate, channels and audio offset from one chosen track. The tag getters then look items
 * up by name and decode their "data" child on demand. Before a successful read, MetaAtoms is
 * empty.
 */
#include "tags/m4a_file.h"

#include "tags/id3_genres.h"
#include "tags/tag_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace sonavo::tags {

namespace {

// Pairs a four-byte item name with the label that DescriptionOf returns and GetTextByDescription
// matches.
struct ItemDescription
{
    std::string_view name;
    std::string_view description;
};

// Searched front to back with SameName, so the first entry whose name or description matches wins.
constexpr std::array<ItemDescription, 27> kTextItems = {{
    {"\251nam", "Name"},          {"\251ART", "Artist"},
    {"aART", "Album Artist"},     {"\251alb", "Album"},
    {"\251grp", "Grouping"},      {"\251wrt", "Composer"},
    {"\251cmt", "Comment"},       {"\251gen", "Genre (User defined)"},
    {"\251day", "Release Date"},  {"tvsh", "TV Show Name"},
    {"tven", "TV Episode ID"},    {"tvnn", "TV Network"},
    {"\251lyr", "Lyrics"},        {"sonm", "Sort Name"},
    {"soar", "Sort Artist"},      {"soal", "Sort Album"},
    {"soco", "Sort Composer"},    {"sosn", "Sort Show"},
    {"cprt", "Copyright"},        {"\251too", "Encoding Tool"},
    {"\251enc", "Encoded by"},    {"purd", "Purchase Date"},
    {"keyw", "Keywords"},         {"catg", "Category"},
    {"apID", "Purchase Account"}, {"desc", "Description"},
    {"ldes", "Long Description"},
}};

// The type word of a "data" atom holding UTF-8 text; GetText and GetAllTextItems accept only this
// type.
constexpr std::uint32_t kTypeUtf8 = 1;

// A view of one child atom: name and body point into the parent's buffer, so a Child lives only as
// long as that buffer. The body starts after the 8-byte header, and size does not count the
// header.
struct Child
{
    std::string_view name;
    const std::uint8_t* body;
    std::size_t size;
};

// Views four bytes at p without copying; the caller must make sure that four bytes are there.
std::string_view NameAt(const std::uint8_t* p)
{
    return {reinterpret_cast<const char*>(p), 4};
}

// Top-level atoms looked at before the index and the audio data must have been found.
constexpr int kMaxTopLevelAtoms = 4096;

// Atom names are four printable bytes (0xA9 "©" among them); anything else is not an atom header.
bool IsAtomName(std::string_view aName)
{
    // Bytes from 0x80 up pass, so a name such as 0xA9 "nam" is accepted.
    for (unsigned char c : aName)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// Calls f for each child atom of a body. Children must lie inside the body; a child of size 0 gives the
// level's error, a size below 8 (64-bit or open-ended sizes) M4AErr_64BitNotSupported.
template <class F>
TAudioError ForEachChild(const std::uint8_t* p, std::size_t n, TAudioError aLevelError, F&& f)
{
    // Example: a 20-byte body holding a child of size 12 and then one of size 8 calls f with a
    // 4-byte body at p+8, then with an empty body at p+20, and ends at pos 20.
    std::size_t pos = 0;
    while (pos < n) {
        // Trailing bytes too short for a header count as a broken level rather than being ignored.
        if (n - pos < 8) return aLevelError;
        const std::uint32_t size = be32(p + pos);
        if (size == 0) return aLevelError;
        if (size < 8) return M4AErr_64BitNotSupported;
        // Checked before f is called, so body + size never runs past the parent buffer.
        if (size > n - pos) return aLevelError;
        const TAudioError e = f(Child{NameAt(p + pos + 4), p + pos + 8, size - 8});
        // The first error from a callback ends the walk and passes outward through every nested
        // walk.
        if (e != FileErr_None) return e;
        pos += size;
    }
    return FileErr_None;
}

TAudioError ReadMdhd(const Child& c, TTrakAtom& trak)
{
    // Byte 0 is the version; only versions 0 and 1 have a known layout.
    if (c.size < 4 || c.body[0] > 1) return M4aErr_Invalid_MDHD;
    std::uint32_t timescale = 0;
    std::uint64_t duration = 0;
    if (c.body[0] == 0) {
        if (c.size < 20) return M4aErr_Invalid_MDHD;
        timescale = be32(c.body + 12);
        duration = be32(c.body + 16);
    } else {
        // 64-bit times: read them rather than giving up on the play time.
        if (c.size < 32) return M4aErr_Invalid_MDHD;
        timescale = be32(c.body + 20);
        duration = be64(c.body + 24);
    }
    // A timescale of 0 leaves the duration at 0 instead of dividing by zero. Example: timescale
    // 44100 and duration 13230000 give 300 seconds. Fractions are dropped, and results above the
    // int32 range are clamped.
    if (timescale > 0) {
        const std::uint64_t seconds = duration / timescale;
        trak.fDuration = seconds > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(seconds);
    }
    return FileErr_None;
}

TAudioError ReadStsd(const Child& c, TTrakAtom& trak)
{
    // Only version 0 is accepted.
    if (c.size < 4 || c.body[0] != 0) return M4aErr_Invalid_STSD;
    // Version/flags, entry count, then the first sample entry: size, format, 6 reserved, data reference,
    // version, revision, vendor, channel count (at 24), sample size, compression, packet size, rate (at 32).
    if (c.size >= 8 + 36 && be32(c.body + 4) > 0) {
        trak.fChannels = be16(c.body + 8 + 24);
        // Only the two high bytes of the rate field are read, which are its integer part: 44100 Hz
        // reads as 44100.
        trak.fSamplerate = be16(c.body + 8 + 32);
    }
    return FileErr_None;
}

TAudioError ReadChunkOffsets(const Child& c, TTrakAtom& trak, const std::uint8_t* trakBody, bool wide)
{
    // The 8 bytes are version/flags and the entry count.
    if (c.size < 8 || c.body[0] != 0) return M4aErr_Invalid_STCO;
    // Relative to the track body; ReadMoov adds the track's own position to place the table inside
    // the moov body.
    trak.fOffsetPosition = c.body - trakBody;
    trak.fOffsetCount = be32(c.body + 4);
    if (trak.fOffsetCount > 0) {
        // Only the first chunk offset is kept as the audio start. A later "stco" or "co64"
        // overwrites an earlier one.
        if (!wide && c.size >= 12) trak.fAudioOffset = be32(c.body + 8);
        if (wide && c.size >= 16) {
            const std::uint64_t offset = be64(c.body + 8);
            // A 64-bit offset beyond the 32-bit range is stored as 0.
            trak.fAudioOffset = offset > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(offset);
        }
    }
    return FileErr_None;
}

TAudioError ReadTrak(TTrakAtom& trak)
{
    const std::uint8_t* trakBody = trak.fData.data();
    bool haveMdhd = false, haveStsd = false;
    // Descends trak → mdia → minf → stbl. The flags make only the first "mdhd" and "stsd" count. A
    // structural error at any depth ends the walk with that level's error.
    return ForEachChild(trakBody, trak.fData.size(), M4aErr_Invalid_TRAK, [&](const Child& t) {
        if (t.name != "mdia") return FileErr_None;
        return ForEachChild(t.body, t.size, M4aErr_Invalid_MDIA, [&](const Child& m) {
            if (m.name == "mdhd" && !haveMdhd) {
                haveMdhd = true;
                return ReadMdhd(m, trak);
            }
            if (m.name != "minf") return FileErr_None;
            return ForEachChild(m.body, m.size, M4aErr_Invalid_MINF, [&](const Child& i) {
                if (i.name != "stbl") return FileErr_None;
                return ForEachChild(i.body, i.size, M4aErr_Invalid_STBL, [&](const Child& s) {
                    if (s.name == "stsd" && !haveStsd) {
                        haveStsd = true;
                        return ReadStsd(s, trak);
                    }
                    if (s.name == "stco") return ReadChunkOffsets(s, trak, trakBody, false);
                    if (s.name == "co64") return ReadChunkOffsets(s, trak, trakBody, true);
                    return FileErr_None;
                });
            });
        });
    });
}

// The handler type of a track ("soun", "vide", "text", ...), "" when it has none.
std::string_view HandlerType(const TTrakAtom& trak)
{
    // Walk errors are ignored: a damaged track gives whatever handler was found before the damage,
    // or "". The result views trak.fData.
    std::string_view type;
    ForEachChild(trak.fData.data(), trak.fData.size(), M4aErr_Invalid_TRAK, [&](const Child& t) {
        if (t.name != "mdia") return FileErr_None;
        return ForEachChild(t.body, t.size, M4aErr_Invalid_MDIA, [&](const Child& m) {
            // The hdlr body has version/flags and a predefined word before the handler type at
            // offset 8; only the first hdlr counts.
            if (m.name == "hdlr" && m.size >= 12 && type.empty()) type = NameAt(m.body + 8);
            return FileErr_None;
        });
    });
    return type;
}

TAudioError ReadUdta(TUdtaAtom& udta)
{
    return ForEachChild(udta.fData.data(), udta.fData.size(), M4aErr_Invalid_UDTA, [&](const Child& u) {
        // Some taggers leave an empty atom behind: nothing to read in it.
        if (u.size == 0 || u.name != "meta") return FileErr_None;
        // QuickTime writes "meta" as a plain atom, without the version word: its handler follows at once.
        const bool plain =
            u.size >= 8 && NameAt(u.body + 4) == "hdlr" && be32(u.body) >= 8 && be32(u.body) <= u.size;
        const std::size_t skip = plain ? 0 : 4;
        // A versioned "meta" must be version 0.
        if (!plain && (u.size < 4 || u.body[0] != 0)) return M4aErr_Invalid_METAVersion;
        return ForEachChild(u.body + skip, u.size - skip, M4aErr_Invalid_UDTA, [&](const Child& m) {
            // An empty item list (a file without tags, such as an audiobook with only its chapter list)
            // simply holds no items.
            if (m.name != "ilst") return FileErr_None;
            return ForEachChild(m.body, m.size, M4aErr_Invalid_UDTA, [&](const Child& item) {
                // Each ilst child keeps its name and raw body in file order, duplicates included.
                // Values are decoded only when asked for, and FindItem returns the first of equal
                // names.
                auto meta = std::make_unique<TMetaAtom>();
                meta->fName.assign(item.name);
                meta->fData.assign(item.body, item.body + item.size);
                udta.fMetaAtoms.push_back(std::move(meta));
                return FileErr_None;
            });
        });
    });
}

} // namespace

bool TMetaAtom::GetData(std::uint32_t& aType, const std::uint8_t*& aValue, std::size_t& aSize) const
{
    // Needs at least 16 bytes per step: the 8-byte header, then type and locale. Example: a "----"
    // item with "mean" of size 28 and "name" of size 20 finds "data" at pos 48.
    const std::uint8_t* p = fData.data();
    const std::size_t n = fData.size();
    // "----" items put "mean" and "name" before their "data"; every other item starts with it.
    std::size_t pos = 0;
    while (n - pos >= 16) {
        const std::uint32_t size = be32(p + pos);
        if (size < 8 || size > n - pos) return false;
        if (NameAt(p + pos + 4) == "data") {
            if (size < 16) return false;
            // The value follows the type and locale words. It points into fData and stays valid
            // only while this item lives.
            aType = be32(p + pos + 8);
            aValue = p + pos + 16;
            aSize = size - 16;
            return true;
        }
        // For any other item, a first child that is not "data" means no value.
        if (fName != "----") return false;
        pos += size;
    }
    return false;
}

std::string TMetaAtom::GetText() const
{
    std::uint32_t type = 0;
    const std::uint8_t* value = nullptr;
    std::size_t size = 0;
    // Non-text items such as numeric pairs or pictures give "".
    if (!GetData(type, value, size) || type != kTypeUtf8) return {};
    return SanitizeUtf8({reinterpret_cast<const char*>(value), size});
}

std::string TMetaAtom::GetSpecialText(std::string_view aChild) const
{
    std::string text;
    // Only the first child of that name counts; its first four bytes (version/flags) are skipped.
    // Walk errors are ignored.
    ForEachChild(fData.data(), fData.size(), M4aErr_Invalid_UDTA, [&](const Child& c) {
        if (c.name == aChild && c.size >= 4 && text.empty())
            text = SanitizeUtf8({reinterpret_cast<const char*>(c.body + 4), c.size - 4});
        return FileErr_None;
    });
    return text;
}

void TM4AFile::Clear()
{
    // fMoov owns the udta and trak atoms, so the pointers into it go with it.
    TBaseAudioFile::Clear();
    fFtyp.reset();
    fMoov.reset();
    fFree.reset();
    fBytesBeforeMDTA = 0;
}

TAudioError TM4AFile::ReadFromStream(TTagStream& aStream)
{
    Clear();
    fFileSize = aStream.Size();

    // Top-level atoms come in any order: ffmpeg writes "mdat" before "moov" unless asked otherwise, and
    // taggers leave "free", "skip", "wide" or "uuid" atoms between them. The walk ends once both the
    // index and the audio data are known.
    std::vector<std::uint8_t> moovBody;
    bool haveMoov = false, haveMdat = false;
    std::int64_t moovPos = 0, mdatEnd = 0;
    std::int64_t pos = 0;
    // Each pass reads the header at pos and then moves pos past the atom. The loop ends once both
    // atoms are known, when an atom runs past the file end, or on an error.
    for (int atoms = 0; !(haveMoov && haveMdat); ++atoms) {
        std::uint8_t h[16];
        // The cap bounds the walk over many small atoms; a failed header read also ends it before
        // both atoms are found.
        if (atoms >= kMaxTopLevelAtoms || !ReadAt(aStream, pos, h, 8)) return M4aErr_Invalid_TopLevelAtom;
        const std::string_view name = NameAt(h + 4);
        // A stream that does not start with "ftyp" is not taken for this format.
        if (atoms == 0 && name != "ftyp") return M4aErr_Invalid_TopLevelAtom;
        if (!IsAtomName(name)) return M4aErr_Invalid_TopLevelAtom;
        std::int64_t size = be32(h);
        std::int64_t header = 8;
        if (size == 1) {
            // 64-bit size: large "mdat" atoms (ffmpeg turns the "wide" atom before them into the longer
            // header).
            if (!ReadAt(aStream, pos + 8, h + 8, 8) || be64(h + 8) > std::uint64_t(INT64_MAX))
                return M4aErr_Invalid_TopLevelAtom;
            // Example: size word 1, then a 64-bit size of 5000000000 gives an atom of that length
            // with a 16-byte header.
            size = std::int64_t(be64(h + 8));
            header = 16;
            if (name == "moov" || name == "ftyp") return M4AErr_64BitNotSupported;
        } else if (size == 0) {
            size = fFileSize - pos; // the last atom, up to the end of the file
        }
        // A size below its own header would leave pos stuck or moving backward, so it is rejected.
        // Open-ended sizes that leave fewer than 8 bytes are also rejected here.
        if (size < header) return M4AErr_64BitNotSupported;
        if (name == "mdat") {
            // A file cut short still has its header; the data's size does not matter here.
            if (!haveMdat) {
                haveMdat = true;
                fBytesBeforeMDTA = pos;
                // Clamped for cut-short files. Example: an "mdat" at 1000 claiming 5000 bytes in a
                // 3000-byte file gives mdatEnd 3000.
                mdatEnd = size > fFileSize - pos ? fFileSize : pos + size;
            }
        } else {
            // Every atom except "mdat" must lie wholly inside the stream.
            if (!Contains(aStream, pos, size)) return M4aErr_Invalid_TopLevelAtom;
            // A second "ftyp" is skipped without error, while a second "moov" fails below.
            if (name == "ftyp" && !fFtyp) {
                fFtyp = std::make_unique<TBaseAtom>();
                fFtyp->fName = "ftyp";
                if (!ReadVectorAt(aStream, pos + header, size - header, fFtyp->fData))
                    return FileErr_FileOpenR;
            } else if (name == "moov") {
                if (haveMoov) return M4aErr_Invalid_TopLevelAtom;
                haveMoov = true;
                moovPos = pos;
                if (!ReadVectorAt(aStream, pos + header, size - header, moovBody)) return FileErr_FileOpenR;
            } else if (name == "free" && !fFree) {
                // Padding: kept by its size only.
                fFree = std::make_unique<TBaseAtom>();
                fFree->fName = "free";
            }
        }
        // The loop cannot go on past this atom; the check after the loop decides whether enough
        // was found.
        if (size > fFileSize - pos) break; // the rest of the file is inside this atom
        pos += size;
    }
    if (!haveMoov || !haveMdat) return M4aErr_Invalid_TopLevelAtom;

    // The body is moved in, so moovBody is empty afterwards.
    const TAudioError result = ReadMoov(std::move(moovBody));
    if (result != FileErr_None) return result;

    fValid = true;
    fDuration = fMoov->fDuration;
    fSamplerate = fMoov->fSamplerate;
    fChannels = fMoov->fChannels;
    // With the index behind the audio, the bytes after "mdat" (index, cover art) are not audio.
    const std::int64_t audioEnd = moovPos > fBytesBeforeMDTA ? mdatEnd : fFileSize;
    if (fDuration > 0 && audioEnd > fMoov->fAudioDataOffset)
        fBitrate = RoundToInt32(double(audioEnd - fMoov->fAudioDataOffset) * 8 / fDuration);
    return FileErr_None;
}

TAudioError TM4AFile::ReadMoov(std::vector<std::uint8_t> aBody)
{
    fMoov = std::make_unique<TMoovAtom>();
    fMoov->fName = "moov";
    fMoov->fData = std::move(aBody);
    TMoovAtom& moov = *fMoov;
    // Every track is kept; the first sound track gives the audio values (audiobooks and podcasts add
    // chapter and text tracks, videos put the picture first).
    std::vector<std::pair<TTrakAtom*, std::int64_t>> traks; // with the body's position inside moov
    // Each child is copied into its own atom in fChildren in file order. A callback error stops
    // the walk, and the atom that caused it is kept.
    TAudioError result =
        ForEachChild(moov.fData.data(), moov.fData.size(), M4aErr_Invalid_MOOV, [&](const Child& c) {
            std::unique_ptr<TBaseAtom> atom;
            TAudioError e = FileErr_None;
            if (c.name == "trak") {
                auto trak = std::make_unique<TTrakAtom>();
                trak->fData.assign(c.body, c.body + c.size);
                // The raw pointer stays valid after the unique_ptr moves into fChildren, since the
                // object itself does not move. The offset is the trak body's position inside moov.
                traks.emplace_back(trak.get(), c.body - moov.fData.data());
                atom = std::move(trak);
            } else if (c.name == "udta" && !moov.fUdtaAtom) {
                auto udta = std::make_unique<TUdtaAtom>();
                udta->fData.assign(c.body, c.body + c.size);
                e = ReadUdta(*udta);
                moov.fUdtaAtom = udta.get();
                atom = std::move(udta);
            } else {
                // A second "udta" is kept as a plain atom, but the walk stops with this error.
                if (c.name == "udta") e = M4aErr_Invalid_DuplicateUDTA;
                atom = std::make_unique<TBaseAtom>();
                atom->fData.assign(c.body, c.body + c.size);
            }
            atom->fName.assign(c.name);
            moov.fChildren.push_back(std::move(atom));
            return e;
        });
    // Runs before the result check, so fUdtaAtom is never null after ReadMoov, even on failure.
    if (!moov.fUdtaAtom) {
        auto udta = std::make_unique<TUdtaAtom>();
        udta->fName = "udta";
        moov.fUdtaAtom = udta.get();
        moov.fChildren.push_back(std::move(udta));
    }
    // A moov without tracks succeeds with fTrakAtom null and all audio values 0.
    if (result != FileErr_None || traks.empty()) return result;

    // Falls back to the first track when no track's handler is "soun".
    auto chosen = traks.front();
    for (const auto& t : traks)
        if (HandlerType(*t.first) == "soun") {
            chosen = t;
            break;
        }
    TTrakAtom& trak = *chosen.first;
    moov.fTrakAtom = &trak;
    result = ReadTrak(trak);
    // Example: a trak body at 500 in moov and a table body at 300 in that trak give 800.
    moov.fStcoOffset = trak.fOffsetPosition + chosen.second;
    if (result == FileErr_None) {
        moov.fDuration = trak.fDuration;
        moov.fSamplerate = trak.fSamplerate;
        moov.fChannels = trak.fChannels;
        moov.fAudioDataOffset = trak.fAudioOffset;
    }
    return result;
}

const std::vector<std::unique_ptr<TMetaAtom>>& TM4AFile::MetaAtoms() const
{
    // A shared empty list, so callers get a reference before a read or after a failed one.
    static const std::vector<std::unique_ptr<TMetaAtom>> none;
    return fMoov && fMoov->fUdtaAtom ? fMoov->fUdtaAtom->fMetaAtoms : none;
}

const TMetaAtom* TM4AFile::FindItem(std::string_view aName) const
{
    // The first item whose name matches wins.
    for (const auto& item : MetaAtoms())
        if (SameName(item->fName, aName)) return item.get();
    return nullptr;
}

std::string TM4AFile::GetTextByName(std::string_view aName) const
{
    const TMetaAtom* item = FindItem(aName);
    return item ? item->GetText() : std::string();
}

std::string TM4AFile::GetNumberPair(std::string_view aName) const
{
    const TMetaAtom* item = FindItem(aName);
    std::uint32_t type = 0;
    const std::uint8_t* value = nullptr;
    std::size_t size = 0;
    // Value layout: two unused bytes, then number and total, each 16 bits; the data type is not
    // checked.
    if (!item || !item->GetData(type, value, size) || size < 6) return {};
    const unsigned number = be16(value + 2);
    const unsigned total = be16(value + 4);
    // Example: bytes 00 00 00 03 00 0C give "3/12"; a total of 0 gives "3".
    return total == 0 ? std::to_string(number) : std::to_string(number) + "/" + std::to_string(total);
}

std::string TM4AFile::Genre() const
{
    // A text genre takes precedence over the numeric one.
    std::string genre = GetTextByName("\251gen");
    if (!genre.empty()) return genre;
    const TMetaAtom* item = FindItem("gnre");
    std::uint32_t type = 0;
    const std::uint8_t* value = nullptr;
    std::size_t size = 0;
    if (!item || !item->GetData(type, value, size) || type != 0 || size < 2) return {};
    const int v = be16(value);
    // The stored value counts from 1: value 1 gives ID3Genres[0]. Values 0 or above the table give
    // "".
    return v >= 1 && v <= TID3Genres::GenreCount ? std::string(ID3Genres[v - 1]) : std::string();
}

std::string TM4AFile::DescriptionOf(const TMetaAtom& aItem) const
{
    // Because the table is checked first, only names outside it reach the "----" and unknown
    // cases.
    for (const auto& d : kTextItems)
        if (SameName(d.name, aItem.fName)) return std::string(d.description);
    if (aItem.fName == "----") return aItem.GetSpecialText("mean") + "::" + aItem.GetSpecialText("name");
    return "Unknown Atom (" + aItem.fName + ")";
}

std::string TM4AFile::GetTextByDescription(std::string_view aDescription) const
{
    // A table match returns that name's text even when it is empty. The item pass below handles
    // "mean::name" and "Unknown Atom (...)" descriptions and compares them exactly.
    for (const auto& d : kTextItems)
        if (SameName(d.description, aDescription)) return GetTextByName(d.name);
    for (const auto& item : MetaAtoms())
        if (DescriptionOf(*item) == aDescription) return item->GetText();
    return {};
}

std::vector<std::string> TM4AFile::GetAllTextItems() const
{
    std::vector<std::string> lines;
    for (const auto& item : MetaAtoms()) {
        std::uint32_t type = 0;
        const std::uint8_t* value = nullptr;
        std::size_t size = 0;
        // Only items whose "data" child has the UTF-8 type are listed.
        if (item->GetData(type, value, size) && type == kTypeUtf8)
            lines.push_back(DescriptionOf(*item) + ": " + item->GetText());
    }
    return lines;
}

std::string TM4AFile::GetSpecialData(std::string_view aMean, std::string_view aName) const
{
    // The mean and name are compared exactly; the first item matching both wins.
    for (const auto& item : MetaAtoms())
        if (item->fName == "----" && item->GetSpecialText("mean") == aMean &&
            item->GetSpecialText("name") == aName)
            return item->GetText();
    return {};
}

bool TM4AFile::GetPicture(std::vector<std::uint8_t>& aData, TM4APictureFormat& aFormat) const
{
    const TMetaAtom* item = FindItem("covr");
    std::uint32_t type = 0;
    const std::uint8_t* value = nullptr;
    std::size_t size = 0;
    // Only the first "covr" item and its first "data" child are used.
    if (!item || !item->GetData(type, value, size)) return false;
    switch (type) {
    case 13:
        aFormat = TM4APictureFormat::Jpeg;
        break;
    case 14:
        aFormat = TM4APictureFormat::Png;
        break;
    case 27:
        aFormat = TM4APictureFormat::Bmp;
        break;
    case 12:
        aFormat = TM4APictureFormat::Gif;
        break;
    default:
        // An unknown type still returns the bytes, with format Unknown.
        aFormat = TM4APictureFormat::Unknown;
    }
    aData.assign(value, value + size);
    return true;
}

} // namespace sonavo::tags
