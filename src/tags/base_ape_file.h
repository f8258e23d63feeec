#pragma once

#include "tags/base_audio_file.h"
#include "tags/format_io.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonavo::tags {

enum TApeTagItemContentType : std::uint8_t
{
    ctText = 0,
    ctBinary = 1,
    ctExternal = 2,
    ctreserved = 3
};

struct TApeTagItem
{
    std::uint32_t fValueSize = 0;
    std::uint32_t fFlags = 0; // bit 0 read-only, bits 1-2 content type
    std::string fKey;
    std::string fValue;              // UTF-8, text and external items; several values joined by " / "
    std::vector<std::uint8_t> fData; // binary and reserved items

    TApeTagItemContentType ContentType() const { return TApeTagItemContentType((fFlags >> 1) & 3); }
    bool ReadOnly() const { return (fFlags & 1) != 0; }
};

enum TApePictureTypes : std::uint8_t
{
    apt_Arbitrary,
    apt_Other,
    apt_Icon,
    apt_OtherIcon,
    apt_Front,
    apt_Back,
    apt_Leaflet,
    apt_Media,
    apt_Lead,
    apt_Artist,
    apt_Conductor,
    apt_Band,
    apt_Composer,
    apt_Lyricist,
    apt_Studio,
    apt_Recording,
    apt_Performance,
    apt_MovieScene,
    apt_ColoredFish,
    apt_Illustration,
    apt_BandLogo,
    apt_PublisherLogo
};

// APEv2 tag at the end of the file (before an ID3v1 tag), shared by Monkey's Audio, WavPack, Musepack,
// OptimFROG and The True Audio. Each subclass reads its audio header after a leading ID3v2 tag.
class TBaseApeFile : public TBaseAudioFile
{
public:
    TAudioError ReadFromStream(TTagStream& aStream) final;
    void Clear() override;

    std::string Title() const override { return GetValueByKey("Title"); }
    std::string Artist() const override { return GetValueByKey("Artist"); }
    std::string Album() const override { return GetValueByKey("Album"); }
    std::string Year() const override { return GetValueByKey("Year"); }
    std::string Track() const override { return GetValueByKey("Track"); }
    std::string Genre() const override { return GetValueByKey("Genre"); }
    std::string Comment() const override { return GetValueByKey("Comment"); }
    std::string Composer() const { return GetValueByKey("Composer"); }
    std::string Copyright() const { return GetValueByKey("Copyright"); }
    std::string Publisher() const { return GetValueByKey("Publisher"); }
    std::string SubTitle() const { return GetValueByKey("Subtitle"); }

    // Text of the last item with that key (case ignored); "<Binary Data>" for binary and reserved items.
    std::string GetValueByKey(std::string_view aKey) const;
    // Bytes of the last binary item with that key; false when there is none.
    bool GetBinaryDataByKey(std::string_view aKey, std::vector<std::uint8_t>& aData) const;
    // The picture of that type: its description and picture bytes; false when there is none.
    bool GetPicture(TApePictureTypes aType, std::vector<std::uint8_t>& aPicture,
                    std::string& aDescription) const;
    bool GetPictureByKey(std::string_view aKey, std::vector<std::uint8_t>& aPicture,
                         std::string& aDescription) const;
    std::vector<std::string> GetAllKeys() const;
    std::vector<std::string> GetAllPictureKeys() const;
    static std::string_view PictureKey(TApePictureTypes aType);

    const std::vector<TApeTagItem>& Items() const { return fItemList; }
    bool ID3v1Present() const { return fID3v1Present; }
    bool ContainsHeader() const { return (le32(fApev2TagFooter.data() + 20) & 0x80000000u) != 0; }
    std::uint32_t Apev2TagSize() const;
    std::int64_t CombinedTagSize() const { return Apev2TagSize() + fID3v1TagSize + fID3v2TagSize; }
    std::int64_t ID3v2TagSize() const { return fID3v2TagSize; }
    std::int64_t Offset() const { return fOffset; }

protected:
    // Reads the format's audio header at aOffset (just after a leading ID3v2 tag) and fills the audio
    // fields; a header that does not match leaves them 0 and Valid false.
    virtual void ReadAudioHeader(TTagStream& aStream, std::int64_t aOffset) = 0;

private:
    TAudioError ReadTag(TTagStream& aStream);
    const TApeTagItem* FindItem(std::string_view aKey) const;

    std::array<std::uint8_t, 32> fApev2TagFooter{};
    std::array<std::uint8_t, 32> fApev2TagHeader{};
    std::array<std::uint8_t, 128> fID3v1tag{};
    bool fID3v1Present = false;
    std::int64_t fID3v1TagSize = 0;
    std::int64_t fID3v2TagSize = 0;
    std::int64_t fOffset = 0;
    std::vector<TApeTagItem> fItemList;
};

} // namespace sonavo::tags
