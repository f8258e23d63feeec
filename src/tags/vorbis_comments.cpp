/*
 * Parses a Vorbis comment block into a vendor string and an ordered list of name/value fields, and
 * looks fields up by name or by position. Parse resets the object first. It commits the vendor and
 * the fields only once the whole block, including an Ogg framing bit, has checked out, so a failed
 * parse leaves the object empty and not valid.
 */
#include "tags/vorbis_comments.h"

#include "tags/format_io.h"
#include "tags/tag_text.h"

namespace sonavo::tags {

void TVorbisComments::Clear()
{
    fVendorString.clear();
    fComments.clear();
    fValidComment = false;
}

bool TVorbisComments::Parse(const std::uint8_t* data, std::size_t size, bool framed)
{
    Clear();
    std::size_t pos = 0;
    if (framed) {
        // The framed packet starts with type byte 3 and the six letters "vorbis", 7 bytes in all.
        if (size < 7 || data[0] != 3 || !hasTag(data + 1, "vorbis")) return false;
        pos = 7;
    }
    // pos never exceeds size, so size - pos cannot wrap; each read is refused when fewer than 4
    // bytes remain.
    auto take32 = [&](std::uint32_t& v) {
        if (size - pos < 4) return false;
        v = le32(data + pos);
        pos += 4;
        return true;
    };
    std::uint32_t vendorLength = 0, count = 0;
    if (!take32(vendorLength) || vendorLength > size - pos) return false;
    std::string vendor(reinterpret_cast<const char*>(data + pos), vendorLength);
    pos += vendorLength;
    if (!take32(count)) return false;
    // Every field needs at least its 4-byte length, so the count cannot exceed what is left / 4.
    if (count > (size - pos) / 4) return false;
    std::vector<TCommentVector> comments;
    comments.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!take32(length) || length > size - pos) return false;
        std::string_view field(reinterpret_cast<const char*>(data + pos), length);
        pos += length;
        auto eq = field.find('=');
        // A field without '=' keeps its whole text as the name, with an empty value. Only values
        // go through SanitizeUtf8; names are stored as given.
        if (eq == std::string_view::npos)
            comments.push_back({std::string(field), {}});
        else
            comments.push_back({std::string(field.substr(0, eq)), SanitizeUtf8(field.substr(eq + 1))});
    }
    // The framing bit is the low bit of the byte right after the last field; if that byte is
    // missing, the parse fails too.
    if (framed && (pos >= size || (data[pos] & 1) == 0)) return false;
    fVendorString = std::move(vendor);
    fComments = std::move(comments);
    fValidComment = true;
    return true;
}

std::string TVorbisComments::GetPropertyByFieldname(std::string_view name) const
{
    // Fields are searched in stored order, so when names repeat the earliest one wins.
    for (const auto& c : fComments)
        if (SameName(c.fFieldName, name)) return c.fValue;
    return {};
}

std::string TVorbisComments::GetPropertyByIndex(std::size_t index) const
{
    return index < fComments.size() ? fComments[index].fValue : std::string();
}

std::vector<std::string> TVorbisComments::GetAllFields() const
{
    std::vector<std::string> lines;
    lines.reserve(fComments.size());
    for (const auto& c : fComments)
        lines.push_back(c.fFieldName + "=" + c.fValue);
    return lines;
}

std::string TVorbisComments::Year() const
{
    auto date = GetPropertyByFieldname("date");
    // DATE is preferred; YEAR is read only when DATE is missing or empty.
    return date.empty() ? GetPropertyByFieldname("year") : date;
}

} // namespace sonavo::tags
