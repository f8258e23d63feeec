#pragma once

#include "tags/base_audio_file.h"
#include "tags/format_io.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sonavo::tags {

// An atom (box): 4-character name and the body after the 8-byte header.
class TBaseAtom
{
public:
    virtual ~TBaseAtom() = default;
    std::string fName;
    std::vector<std::uint8_t> fData;
};

// One item of "ilst"; its value sits in a child atom "data" (type, locale, value).
class TMetaAtom final : public TBaseAtom
{
public:
    // The "data" child when it comes first: its 32-bit type and the value bytes; false without one.
    bool GetData(std::uint32_t& aType, const std::uint8_t*& aValue, std::size_t& aSize) const;
    // The UTF-8 text of a "data" child of type 1, else "".
    std::string GetText() const;
    // For "----" items: the text of the "mean" or "name" child.
    std::string GetSpecialText(std::string_view aChild) const;
};

class TUdtaAtom final : public TBaseAtom
{
public:
    std::vector<std::unique_ptr<TMetaAtom>> fMetaAtoms;
};

class TTrakAtom final : public TBaseAtom
{
public:
    std::int32_t fDuration = 0;
    std::int32_t fSamplerate = 0;
    std::int32_t fChannels = 0;
    std::int32_t fBitrate = 0;
    bool fValid = false;
    std::int64_t fOffsetPosition = 0; // of the chunk offset table, inside the track body
    std::uint32_t fOffsetCount = 0;
    std::uint32_t fAudioOffset = 0;
};

class TMoovAtom final : public TBaseAtom
{
public:
    std::vector<std::unique_ptr<TBaseAtom>> fChildren; // in file order; trak and udta among them
    TTrakAtom* fTrakAtom = nullptr;                    // the first sound track, else the first track
    TUdtaAtom* fUdtaAtom = nullptr;
    std::int32_t fDuration = 0;
    std::int32_t fSamplerate = 0;
    std::int32_t fChannels = 0;
    std::int64_t fAudioDataOffset = 0;
    std::int64_t fStcoOffset = 0;
};

enum class TM4APictureFormat
{
    Unknown,
    Jpeg,
    Png,
    Bmp,
    Gif
};

class TM4AFile final : public TBaseAudioFile
{
public:
    TAudioError ReadFromStream(TTagStream& aStream) override;
    void Clear() override;

    std::string Title() const override { return GetTextByName("\251nam"); }
    std::string Artist() const override { return GetTextByName("\251ART"); }
    std::string Album() const override { return GetTextByName("\251alb"); }
    std::string Year() const override { return GetTextByName("\251day"); }
    std::string Track() const override { return GetNumberPair("trkn"); }
    std::string Genre() const override;

    std::string Comment() const override { return GetTextByName("\251cmt"); }
    std::string Disc() const { return GetNumberPair("disk"); }
    std::string AlbumArtist() const { return GetTextByName("aART"); }
    std::string Composer() const { return GetTextByName("\251wrt"); }
    std::string Copyright() const { return GetTextByName("cprt"); }
    std::string Description() const { return GetTextByName("desc"); }
    std::string EncodedBy() const { return GetTextByName("\251enc"); }
    std::string EncodingTool() const { return GetTextByName("\251too"); }
    std::string Grouping() const { return GetTextByName("\251grp"); }
    std::string LongDescription() const { return GetTextByName("ldes"); }
    std::string Lyrics() const { return GetTextByName("\251lyr"); }
    std::string Keywords() const { return GetTextByName("keyw"); }

    // Text of the first item of that name (4 bytes, © as 0xA9), compared without regard to case.
    std::string GetTextByName(std::string_view aName) const;
    // By a description of the item table, "mean::name" of a "----" item, or "Unknown Atom (name)".
    std::string GetTextByDescription(std::string_view aDescription) const;
    // The description of an item: its table entry, "mean::name" for "----", else "Unknown Atom (name)".
    std::string DescriptionOf(const TMetaAtom& aItem) const;
    // "Description: text" for every text item, in file order.
    std::vector<std::string> GetAllTextItems() const;
    // The value of a "----" item with that mean and name.
    std::string GetSpecialData(std::string_view aMean, std::string_view aName) const;
    // The first cover picture; false when there is none.
    bool GetPicture(std::vector<std::uint8_t>& aData, TM4APictureFormat& aFormat) const;

    const std::vector<std::unique_ptr<TMetaAtom>>& MetaAtoms() const;
    const TMoovAtom* Moov() const { return fMoov.get(); }
    // Position of the first "mdat" header.
    std::int64_t BytesBeforeMDAT() const { return fBytesBeforeMDTA; }

private:
    std::string GetNumberPair(std::string_view aName) const;
    const TMetaAtom* FindItem(std::string_view aName) const;
    TAudioError ReadMoov(std::vector<std::uint8_t> aBody);

    std::unique_ptr<TBaseAtom> fFtyp;
    std::unique_ptr<TMoovAtom> fMoov;
    std::unique_ptr<TBaseAtom> fFree;
    std::int64_t fBytesBeforeMDTA = 0;
};

} // namespace sonavo::tags
