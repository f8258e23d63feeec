/*
 * Reads a FLAC stream. STREAMINFO gives the audio values, then each metadata block is read into an
 * owned list. The first comments block is parsed as Vorbis comments, and each picture block is
 * split into its fields. fFlacCommentsBlock points into fMetaBlocks, so Clear resets both
 * together. EnsureCommentsBlock makes a comments block exist after any read, and AllPictures and
 * MainPicture walk the stored blocks.
 */
#include "tags/flac_file.h"

#include "tags/tag_text.h"

namespace sonavo::tags {

namespace {
// Real files carry a handful of blocks; the bound keeps a hostile file from costing millions of reads.
constexpr int kMaxMetaBlocks = 4096;
constexpr int kPadding = 1, kComments = 4, kPicture = 6, kInvalid = 127;
} // namespace

bool TFlacPictureBlock::ParsePicture()
{
    const std::uint8_t* p = fData.data();
    std::size_t size = fData.size(), pos = 0;
    // Each check compares with the bytes left rather than adding to pos, so a length near 4 GB
    // cannot wrap; any short field ends the parse with false and leaves the fields read so far
    // set.
    auto take32 = [&](std::uint32_t& v) {
        if (size - pos < 4) return false;
        v = be32(p + pos);
        pos += 4;
        return true;
    };
    auto takeText = [&](std::string& s) {
        std::uint32_t n = 0;
        if (!take32(n) || n > size - pos) return false;
        s.assign(reinterpret_cast<const char*>(p + pos), n);
        pos += n;
        return true;
    };
    std::uint32_t dataLength = 0;
    if (!take32(fPictureType) || !takeText(fMime) || !takeText(fDescription) || !take32(fWidth) ||
        !take32(fHeight) || !take32(fColorDepth) || !take32(fNumberOfColors) || !take32(dataLength) ||
        dataLength > size - pos)
        return false;
    fPicture.assign(p + pos, p + pos + dataLength);
    // Only the description is sanitized; the MIME text stays as stored.
    fDescription = SanitizeUtf8(fDescription);
    return true;
}

void TFlacFile::Clear()
{
    TBaseAudioFile::Clear();
    fHeader.fill(0);
    fBitsPerSample = 0;
    fSamples = 0;
    fAudioOffset = fFlacOffset = 0;
    fMetaBlocks.clear();
    fFlacCommentsBlock = nullptr;
}

TAudioError TFlacFile::ReadFromStream(TTagStream& aStream)
{
    Clear();
    const TAudioError result = ReadBlocks(aStream);
    // Also after a failure, so that the texts read so far stay reachable in one place.
    EnsureCommentsBlock();
    return result;
}

TAudioError TFlacFile::ReadBlocks(TTagStream& aStream)
{
    fFileSize = aStream.Size();
    fFlacOffset = LeadingID3v2Size(aStream);
    // The first block must be STREAMINFO, type 0, with at least 34 bytes, because the fields below
    // are read from it.
    if (!ReadAt(aStream, fFlacOffset, fHeader.data(), fHeader.size()) || !hasTag(fHeader.data(), "fLaC") ||
        (fHeader[4] & 0x7F) != 0 || be24(fHeader.data() + 5) < 34)
        return FlacErr_InvalidFlacFile;

    const std::uint8_t* info = fHeader.data() + 8;
    // STREAMINFO packs 20 bits of rate, 3 bits of channels minus one and 5 bits of bits minus one.
    // With bytes 0A C4 42 F0 at info[10..13], the rate is 40960+3136+4 = 44100, channels 1+1 = 2
    // and bits 15+1 = 16.
    fSamplerate = static_cast<std::int32_t>(info[10] << 12 | info[11] << 4 | info[12] >> 4);
    fChannels = ((info[12] >> 1) & 0x07) + 1;
    fBitsPerSample = (((info[12] & 0x01) << 4) | (info[13] >> 4)) + 1;
    // All 36 bits: the low 32 alone would wrap for recordings longer than about a day.
    fSamples = (std::uint64_t(info[13] & 0x0F) << 32) | be32(info + 14);

    // Metadata resumes after the 4-byte block header and the STREAMINFO body, whose length may
    // exceed 34.
    std::int64_t pos = fFlacOffset + 8 + be24(fHeader.data() + 5);
    bool last = (fHeader[4] & 0x80) != 0;
    for (int count = 0; !last; ++count) {
        std::uint8_t h[4];
        if (count >= kMaxMetaBlocks || !ReadAt(aStream, pos, h, sizeof h)) return FlacErr_InvalidFlacFile;
        int type = h[0] & 0x7F;
        std::uint32_t length = be24(h + 1);
        // A second STREAMINFO, type 127, or a block running past the stream's end marks the file
        // invalid.
        if (type == 0 || type == kInvalid || !Contains(aStream, pos + 4, length))
            return FlacErr_InvalidFlacFile;
        std::unique_ptr<TFlacMetaBlock> block;
        // Only the first comments block is parsed and reachable through Comments; later ones are
        // kept as plain blocks.
        if (type == kComments && !fFlacCommentsBlock) {
            auto comments = std::make_unique<TFlacCommentsBlock>();
            fFlacCommentsBlock = comments.get();
            block = std::move(comments);
        } else if (type == kPicture) {
            block = std::make_unique<TFlacPictureBlock>();
        } else {
            block = std::make_unique<TFlacMetaBlock>();
        }
        std::copy(h, h + 4, block->fHeader.begin());
        block->fPosition = pos;
        // Padding data is not read, so padding blocks keep an empty fData.
        if (type != kPadding && !ReadVectorAt(aStream, pos + 4, length, block->fData))
            return FileErr_FileOpenR;
        // A picture whose parse fails is still kept in the list; its result does not stop the
        // read.
        if (block.get() == fFlacCommentsBlock)
            fFlacCommentsBlock->fComments.Parse(block->fData.data(), block->fData.size(), false);
        else if (type == kPicture)
            static_cast<TFlacPictureBlock*>(block.get())->ParsePicture();
        fMetaBlocks.push_back(std::move(block));
        last = (h[0] & 0x80) != 0;
        pos += 4 + std::int64_t(length);
    }
    EnsureCommentsBlock();
    fAudioOffset = pos;

    if (fSamplerate < 1 || fSamples == 0) return FlacErr_InvalidFlacFile;
    fValid = true;
    // Whole seconds, rounded to nearest.
    fDuration = RoundToInt32(double(fSamples) / fSamplerate);
    // Counts every byte after the metadata: 40,000,000 bytes over 240 s gives 1,333,333 bits per
    // second; a zero duration leaves the bitrate 0.
    if (fDuration > 0) fBitrate = RoundToInt32(double(fFileSize - fAudioOffset) * 8 / fDuration);
    return FileErr_None;
}

void TFlacFile::EnsureCommentsBlock()
{
    if (fFlacCommentsBlock) return;
    auto block = std::make_unique<TFlacCommentsBlock>();
    // The added block has type 4 and length 0 and goes after any blocks read from the file.
    block->fHeader = {kComments, 0, 0, 0};
    fFlacCommentsBlock = block.get();
    fMetaBlocks.push_back(std::move(block));
}

const TVorbisComments& TFlacFile::Comments() const
{
    // A shared empty object lets callers always get a reference, even before any read.
    static const TVorbisComments empty;
    return fFlacCommentsBlock ? fFlacCommentsBlock->fComments : empty;
}

std::vector<const TFlacPictureBlock*> TFlacFile::AllPictures() const
{
    std::vector<const TFlacPictureBlock*> pictures;
    for (const auto& b : fMetaBlocks)
        if (b->BlockType() == kPicture) pictures.push_back(static_cast<const TFlacPictureBlock*>(b.get()));
    return pictures;
}

const TFlacPictureBlock* TFlacFile::MainPicture() const
{
    auto pictures = AllPictures();
    if (pictures.empty()) return nullptr;
    // Prefers the first picture of type 3, otherwise takes the first picture in file order; null
    // when there are no pictures.
    if (pictures.front()->fPictureType != 3)
        for (auto* p : pictures)
            if (p->fPictureType == 3) return p;
    return pictures.front();
}

} // namespace sonavo::tags
