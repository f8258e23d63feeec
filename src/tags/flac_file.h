#pragma once

#include "tags/base_audio_file.h"
#include "tags/format_io.h"
#include "tags/tag_utils.h"
#include "tags/vorbis_comments.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sonavo::tags {

// One metadata block: header, raw body (padding keeps only its length) and position in the file.
class TFlacMetaBlock
{
public:
    virtual ~TFlacMetaBlock() = default;
    std::array<std::uint8_t, 4> fHeader{};
    std::vector<std::uint8_t> fData;
    std::int64_t fPosition = 0;

    bool IsLastBlock() const { return (fHeader[0] & 0x80) != 0; }
    int BlockType() const { return fHeader[0] & 0x7F; }
    std::uint32_t DataSize() const { return be24(fHeader.data() + 1); }
};

class TFlacCommentsBlock final : public TFlacMetaBlock
{
public:
    TVorbisComments fComments;
};

class TFlacPictureBlock final : public TFlacMetaBlock
{
public:
    // Parses fData; false when the block is shorter than its own lengths say.
    bool ParsePicture();

    std::uint32_t fPictureType = 0;
    std::string fMime;
    std::string fDescription; // UTF-8
    std::uint32_t fWidth = 0, fHeight = 0, fColorDepth = 0, fNumberOfColors = 0;
    std::vector<std::uint8_t> fPicture;
};

class TFlacFile final : public TBaseAudioFile
{
public:
    TAudioError ReadFromStream(TTagStream& aStream) override;
    void Clear() override;

    std::string Title() const override { return Comments().Title(); }
    std::string Artist() const override { return Comments().Artist(); }
    std::string Album() const override { return Comments().Album(); }
    std::string Year() const override { return Comments().Year(); }
    std::string Track() const override { return Comments().Track(); }
    std::string Genre() const override { return Comments().Genre(); }
    std::string Comment() const override { return Comments().Comment(); }

    // The comment block; reading adds an empty one when the file has none.
    const TVorbisComments& Comments() const;
    std::string GetPropertyByFieldname(std::string_view aName) const
    {
        return Comments().GetPropertyByFieldname(aName);
    }
    std::vector<std::string> GetAllFields() const { return Comments().GetAllFields(); }

    // The first picture, unless a later one is a front cover (type 3) and the first is not.
    const TFlacPictureBlock* MainPicture() const;
    std::vector<const TFlacPictureBlock*> AllPictures() const;

    int BitsPerSample() const { return fBitsPerSample; }
    std::uint64_t Samples() const { return fSamples; }
    std::int64_t AudioOffset() const { return fAudioOffset; }
    std::int64_t FlacOffset() const { return fFlacOffset; }
    const std::vector<std::unique_ptr<TFlacMetaBlock>>& MetaBlocks() const { return fMetaBlocks; }

private:
    TAudioError ReadBlocks(TTagStream& aStream);
    void EnsureCommentsBlock();

    std::array<std::uint8_t, 42> fHeader{};
    int fBitsPerSample = 0;
    std::uint64_t fSamples = 0;
    std::int64_t fAudioOffset = 0;
    std::int64_t fFlacOffset = 0;
    std::vector<std::unique_ptr<TFlacMetaBlock>> fMetaBlocks;
    TFlacCommentsBlock* fFlacCommentsBlock = nullptr;
};

} // namespace sonavo::tags
