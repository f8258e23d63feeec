// The ID3v2 parser alone, with every typed getter of every frame.
#include "tags/id3v2_tag.h"
#include "tags/tag_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The input is prefixed with the magic, so its first byte lands where the tag's version byte sits;
// that byte's low bits also choose the options below.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sonavo::tags;
    // The input is the tag after its "ID3" magic, so that the fuzzer need not find it.
    std::string bytes = "ID3";
    bytes.append(reinterpret_cast<const char*>(data), size);
    TMemoryStream stream(bytes.data(), bytes.size());
    TID3v2Tag tag;
    // Bit 0 sets the Cyrillic 1251 character code and bit 1 turns on code page auto-correction, so
    // all four combinations are reached.
    if (size > 0 && (data[0] & 1)) tag.SetCharCode({"Cyrillic", 1251, 1});
    tag.SetAutoCorrectCodepage(size > 0 && (data[0] & 2));
    tag.ReadFromStream(stream);
    std::size_t n = tag.Title().size() + tag.Genre().size() + tag.Comment().size() +
                    tag.GetUserText("x").size() + tag.GetExtendedLyrics("*", "*").size() +
                    tag.GetUserDefinedURL("*").size();
    TID3v2Picture picture;
    TID3v2Popularimeter rating;
    TID3v2Private priv;
    // Each boolean result adds 0 or 1.
    n += tag.GetPicture("*", picture) + tag.GetRating("*", rating) + tag.GetPrivateFrame("*", priv);
    // Every typed getter runs on every frame, whatever its kind, so asking a frame for the wrong
    // type is exercised too.
    for (const auto* f : tag.GetAllFrames()) {
        n += f->GetText().size() + f->GetUserText().Value.size() + f->GetCommentsLyrics().Text.size() +
             f->GetURL().size() + f->GetUserDefinedURL().URL.size() + f->GetPicture().Data.size() +
             f->GetRating().Email.size() + f->GetPrivateFrame().Data.size() +
             f->FrameTypeDescription().size();
        n += f->FlagCompression() + f->FlagEncryption() + f->FlagUnknownStatus() + f->FlagUnknownEncoding();
    }
    return n == std::size_t(-1) ? -1 : 0;
}
