#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonavo::tags {

// One "NAME=value" field of a Vorbis comment block.
struct TCommentVector
{
    std::string fFieldName; // as stored (ASCII by the format's rules)
    std::string fValue;     // UTF-8
};

// The Vorbis comment block shared by FLAC (metadata block 4) and Ogg Vorbis (comment header packet).
class TVorbisComments
{
public:
    // Parses the block body (vendor length, vendor, count, fields). With `framed` the body is an Ogg
    // comment packet: "\x03vorbis" in front and the framing bit behind. Counts and lengths are bounded by
    // the bytes given; false (and no fields) when the block is damaged.
    bool Parse(const std::uint8_t* data, std::size_t size, bool framed);
    void Clear();

    bool ValidComment() const { return fValidComment; }
    const std::string& VendorString() const { return fVendorString; }
    const std::vector<TCommentVector>& Comments() const { return fComments; }

    // First field of that name, compared without regard to case; empty when there is none.
    std::string GetPropertyByFieldname(std::string_view name) const;
    std::string GetPropertyByIndex(std::size_t index) const;
    // One line per field: name, "=", value.
    std::vector<std::string> GetAllFields() const;

    std::string Title() const { return GetPropertyByFieldname("title"); }
    std::string Artist() const { return GetPropertyByFieldname("artist"); }
    std::string Album() const { return GetPropertyByFieldname("album"); }
    std::string Genre() const { return GetPropertyByFieldname("genre"); }
    std::string Track() const { return GetPropertyByFieldname("tracknumber"); }
    std::string Year() const;
    std::string Comment() const { return GetPropertyByFieldname("description"); }
    std::string Contact() const { return GetPropertyByFieldname("contact"); }
    std::string Copyright() const { return GetPropertyByFieldname("copyright"); }
    std::string ISRC() const { return GetPropertyByFieldname("isrc"); }
    std::string License() const { return GetPropertyByFieldname("license"); }
    std::string Location() const { return GetPropertyByFieldname("location"); }
    std::string Organization() const { return GetPropertyByFieldname("organization"); }
    std::string Performer() const { return GetPropertyByFieldname("performer"); }
    std::string Version() const { return GetPropertyByFieldname("version"); }

private:
    std::string fVendorString;
    std::vector<TCommentVector> fComments;
    bool fValidComment = false;
};

} // namespace sonavo::tags
