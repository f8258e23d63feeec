/*
 * Reads an APEv2 tag from the end of a stream, stepping over a trailing ID3v1 tag, and answers
 * key, binary and picture lookups from the parsed items. ReadFromStream clears state, records the
 * leading ID3v2 size, runs ReadTag, then hands that size to the subclass's ReadAudioHeader.
 * ReadTag locates the 32-byte footer, an optional header and the item region. It parses every item
 * into a local list and commits it only when all items parse, so fItemList is either complete or
 * empty. Lookups scan from newest to oldest, so among duplicate keys the last item in the file
 * wins.
 */
#include "tags/base_ape_file.h"

#include "tags/tag_text.h"
#include "tags/tag_utils.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sonavo::tags {

namespace {
constexpr std::string_view kCoverArt = "Cover Art";
// Indexed directly by the TApePictureTypes value in PictureKey, so the order must follow that
// enum.
constexpr std::array<std::string_view, 22> kPictureKeys = {
    "",
    "Cover Art (other)",
    "Cover Art (icon)",
    "Cover Art (other icon)",
    "Cover Art (front)",
    "Cover Art (back)",
    "Cover Art (leaflet)",
    "Cover Art (media)",
    "Cover Art (lead)",
    "Cover Art (artist)",
    "Cover Art (conductor)",
    "Cover Art (band)",
    "Cover Art (composer)",
    "Cover Art (lyricist)",
    "Cover Art (studio)",
    "Cover Art (recording)",
    "Cover Art (performance)",
    "Cover Art (movie scene)",
    "Cover Art (colored fish)",
    "Cover Art (illustration)",
    "Cover Art (band logo)",
    "Cover Art (publisher logo)",
};
// Bit 31 of the flags at footer offset 20; when set, a 32-byte header sits just before the items.
constexpr std::uint32_t kHeaderFlag = 0x80000000u;

// A text item holds one or more values separated by zero bytes ("Anna", "Ben"); they read as one text
// "Anna / Ben". Empty values (a trailing zero some writers add) are dropped.
std::string JoinValues(std::string_view aValue)
{
    if (aValue.find('\0') == std::string_view::npos) return std::string(aValue);
    std::string joined;
    std::size_t start = 0;
    // The <= lets the piece after the last zero be visited: for "Anna\0Ben\0" the third pass has
    // start == size, finds an empty piece and skips it, giving "Anna / Ben".
    while (start <= aValue.size()) {
        std::size_t end = aValue.find('\0', start);
        if (end == std::string_view::npos) end = aValue.size();
        if (end > start) {
            if (!joined.empty()) joined += " / ";
            joined.append(aValue.substr(start, end - start));
        }
        start = end + 1;
    }
    return joined;
}

bool StartsWithCoverArt(std::string_view aKey)
{
    // Matches any key whose first nine characters equal "Cover Art" under SameName, so "Cover Art
    // (front)" counts, and so does a bare "Cover Art".
    return aKey.size() >= kCoverArt.size() && SameName(aKey.substr(0, kCoverArt.size()), kCoverArt);
}
} // namespace

void TBaseApeFile::Clear()
{
    TBaseAudioFile::Clear();
    fApev2TagFooter.fill(0);
    fApev2TagHeader.fill(0);
    fID3v1tag.fill(0);
    fID3v1Present = false;
    fID3v1TagSize = fID3v2TagSize = fOffset = 0;
    fItemList.clear();
}

TAudioError TBaseApeFile::ReadFromStream(TTagStream& aStream)
{
    Clear();
    fFileSize = aStream.Size();
    fID3v2TagSize = LeadingID3v2Size(aStream);
    const TAudioError result = ReadTag(aStream);
    // Runs whatever ReadTag returned, so audio properties are read even when the tag is missing or
    // damaged; the returned error speaks only for the tag.
    ReadAudioHeader(aStream, fID3v2TagSize);
    return result;
}

std::uint32_t TBaseApeFile::Apev2TagSize() const
{
    if (!hasTag(fApev2TagFooter.data(), "APETAGEX")) return 0;
    // The size field at offset 12 counts items and footer but not the header: a 100-byte item
    // region gives 132, and Apev2TagSize gives 164 when a header is present.
    return le32(fApev2TagFooter.data() + 12) + (ContainsHeader() ? 32 : 0);
}

TAudioError TBaseApeFile::ReadTag(TTagStream& aStream)
{
    const std::int64_t size = aStream.Size();
    if (ReadAt(aStream, size - 128, fID3v1tag.data(), fID3v1tag.size()) && hasTag(fID3v1tag.data(), "TAG")) {
        // A "TAG" 128 bytes before the end may be the inside of an APE footer's "APETAGEX".
        std::uint8_t marker[8];
        fID3v1Present = !(ReadAt(aStream, size - 131, marker, 8) && hasTag(marker, "APETAGEX"));
    }
    // Also clears the buffer when "TAG" was a false match, so no stray bytes stay behind.
    if (!fID3v1Present) fID3v1tag.fill(0);
    fID3v1TagSize = fID3v1Present ? 128 : 0;

    const std::int64_t tagEnd = size - fID3v1TagSize;
    const std::int64_t footerPos = tagEnd - 32;
    if (!ReadAt(aStream, footerPos, fApev2TagFooter.data(), 32) ||
        !hasTag(fApev2TagFooter.data(), "APETAGEX")) {
        fApev2TagFooter.fill(0);
        return ApeErr_NoTag;
    }
    const std::uint32_t tagSize = le32(fApev2TagFooter.data() + 12);
    const std::uint32_t count = le32(fApev2TagFooter.data() + 16);
    // The size must at least cover the footer and may not reach before the stream's start, so
    // itemsStart below is never negative.
    if (tagSize < 32 || tagSize > tagEnd) return ApeErr_InvalidTag;
    const std::int64_t itemsStart = tagEnd - tagSize;
    // fOffset is the distance from the tag's first byte to the end of the file, ID3v1 tag
    // included; it grows by 32 when a header is found.
    fOffset = size - itemsStart;
    if (ContainsHeader()) {
        const std::int64_t headerPos = itemsStart - 32;
        if (ReadAt(aStream, headerPos, fApev2TagHeader.data(), 32) &&
            hasTag(fApev2TagHeader.data(), "APETAGEX")) {
            fOffset = size - headerPos;
        } else {
            fApev2TagHeader.fill(0);
            // With no readable header, the header bit is cleared in the stored footer, so
            // ContainsHeader and Apev2TagSize stop counting 32 bytes that are not there.
            const std::uint32_t flags = le32(fApev2TagFooter.data() + 20) & ~kHeaderFlag;
            for (int i = 0; i < 4; ++i)
                fApev2TagFooter[20 + i] = static_cast<std::uint8_t>(flags >> (8 * i));
        }
    }

    std::vector<std::uint8_t> region;
    if (!ReadVectorAt(aStream, itemsStart, footerPos - itemsStart, region)) return ApeErr_InvalidTag;
    const std::uint8_t* p = region.data();
    const std::size_t n = region.size();
    std::size_t pos = 0;
    // Each item takes at least 10 bytes (sizes, a one-character key, its zero).
    if (count > n / 10) return ApeErr_InvalidTag;
    // Items collect here and replace fItemList only after the loop, so any early return leaves the
    // list as Clear left it, empty.
    std::vector<TApeTagItem> items;
    items.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (n - pos < 8) return ApeErr_InvalidTag;
        TApeTagItem item;
        item.fValueSize = le32(p + pos);
        item.fFlags = le32(p + pos + 4);
        pos += 8;
        // The key's zero is searched within 256 bytes, so a key has 1 to 255 characters, and the
        // loop below allows only printable ASCII.
        const std::size_t window = std::min<std::size_t>(256, n - pos);
        const auto* zero = static_cast<const std::uint8_t*>(std::memchr(p + pos, 0, window));
        if (!zero || zero == p + pos) return ApeErr_InvalidTag;
        item.fKey.assign(reinterpret_cast<const char*>(p + pos), static_cast<std::size_t>(zero - (p + pos)));
        for (unsigned char c : item.fKey)
            if (c < 32 || c > 126) return ApeErr_InvalidTag;
        pos += item.fKey.size() + 1;
        // Compared with the bytes that remain rather than pos plus size, so a huge size cannot
        // wrap past the check.
        if (item.fValueSize > n - pos) return ApeErr_InvalidTag;
        const auto ct = item.ContentType();
        // Text and external values become sanitized UTF-8 joined with " / "; binary and reserved
        // values keep their raw bytes in fData.
        if (ct == ctText || ct == ctExternal)
            item.fValue = JoinValues(SanitizeUtf8({reinterpret_cast<const char*>(p + pos), item.fValueSize}));
        else
            item.fData.assign(p + pos, p + pos + item.fValueSize);
        pos += item.fValueSize;
        items.push_back(std::move(item));
    }
    fItemList = std::move(items);
    return FileErr_None;
}

const TApeTagItem* TBaseApeFile::FindItem(std::string_view aKey) const
{
    // Newest first, so for a key stored twice the later item is returned, whatever its content
    // type.
    for (auto it = fItemList.rbegin(); it != fItemList.rend(); ++it)
        if (SameName(it->fKey, aKey)) return &*it;
    return nullptr;
}

std::string TBaseApeFile::GetValueByKey(std::string_view aKey) const
{
    const TApeTagItem* item = FindItem(aKey);
    if (!item) return {};
    const auto ct = item->ContentType();
    return ct == ctText || ct == ctExternal ? item->fValue : std::string("<Binary Data>");
}

bool TBaseApeFile::GetBinaryDataByKey(std::string_view aKey, std::vector<std::uint8_t>& aData) const
{
    const TApeTagItem* item = FindItem(aKey);
    // Only the last item with the key is considered; if that one is text, false is returned even
    // when an earlier item with the same key is binary.
    if (!item || item->ContentType() != ctBinary) return false;
    aData = item->fData;
    return true;
}

std::string_view TBaseApeFile::PictureKey(TApePictureTypes aType)
{
    return aType < kPictureKeys.size() ? kPictureKeys[aType] : std::string_view{};
}

bool TBaseApeFile::GetPictureByKey(std::string_view aKey, std::vector<std::uint8_t>& aPicture,
                                   std::string& aDescription) const
{
    std::vector<std::uint8_t> data;
    if (!GetBinaryDataByKey(aKey, data)) return false;
    // A picture value is its description, one zero byte, then the image bytes; with no zero the
    // item is rejected and both outputs are left untouched.
    const auto zero = std::find(data.begin(), data.end(), 0);
    if (zero == data.end()) return false;
    aDescription =
        SanitizeUtf8({reinterpret_cast<const char*>(data.data()), std::size_t(zero - data.begin())});
    aPicture.assign(zero + 1, data.end());
    return true;
}

bool TBaseApeFile::GetPicture(TApePictureTypes aType, std::vector<std::uint8_t>& aPicture,
                              std::string& aDescription) const
{
    if (aType != apt_Arbitrary) return GetPictureByKey(PictureKey(aType), aPicture, aDescription);
    // For apt_Arbitrary, every Cover Art key is tried from the newest item back, and the first
    // that splits into description and image is returned.
    for (auto it = fItemList.rbegin(); it != fItemList.rend(); ++it)
        if (StartsWithCoverArt(it->fKey) && GetPictureByKey(it->fKey, aPicture, aDescription)) return true;
    return false;
}

std::vector<std::string> TBaseApeFile::GetAllKeys() const
{
    std::vector<std::string> keys;
    // File order, duplicates included.
    for (const auto& item : fItemList)
        keys.push_back(item.fKey);
    return keys;
}

std::vector<std::string> TBaseApeFile::GetAllPictureKeys() const
{
    std::vector<std::string> keys;
    for (const auto& item : fItemList)
        if (StartsWithCoverArt(item.fKey)) keys.push_back(item.fKey);
    return keys;
}

} // namespace sonavo::tags
