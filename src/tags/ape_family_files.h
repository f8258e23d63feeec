/*
 * Declares the readers for five audio formats that share the trailing APEv2 tag handled by
 * TBaseApeFile. Each reader overrides only Clear and the ReadAudioHeader hook.
 * TBaseApeFile::ReadFromStream clears the object and reads the tags. It then calls ReadAudioHeader
 * with the size of a leading ID3v2 tag as the offset, and that hook fills the private fields the
 * accessors here return. Texts, pictures and the common audio values come from the base classes,
 * so one read of one object answers both tag and format questions.
 */
#pragma once

#include "tags/base_ape_file.h"

#include <cstdint>
#include <string>

namespace sonavo::tags {

// Monkey's Audio (.ape, .mac).
class TMonkeyFile final : public TBaseApeFile
{
public:
    void Clear() override;
    // Accessors only return what ReadAudioHeader stored; before any read they hold their zero
    // defaults.
    int Version() const { return fVersion; }
    std::string VersionString() const;
    int CompressionLevel() const { return fCompressionLevel; }
    std::string CompressionModeString() const;
    int Bits() const { return fBits; }
    std::uint32_t FormatFlags() const { return fFormatFlags; }
    std::int64_t Samples() const { return fSamples; }

protected:
    // Called once per read, after ReadTag and whatever ReadTag returned, so audio fields are
    // filled even for a file with no APEv2 tag; aOffset is the byte count of a leading ID3v2 tag.
    void ReadAudioHeader(TTagStream& aStream, std::int64_t aOffset) override;

private:
    int fVersion = 0;
    int fCompressionLevel = 0;
    std::uint32_t fFormatFlags = 0;
    int fBits = 0;
    std::int64_t fSamples = 0;
};

// WavPack, block format 4 ("wvpk", also DSD and multichannel) and the old RIFF-wrapped format 3.
class TWavPackFile final : public TBaseApeFile
{
public:
    void Clear() override;
    int Version() const { return fVersion; }
    int Bits() const { return fBits; }
    std::int64_t Samples() const { return fSamples; }
    const std::string& Encoder() const { return fEncoder; }

protected:
    void ReadAudioHeader(TTagStream& aStream, std::int64_t aOffset) override;

private:
    bool ReadV4(TTagStream& aStream, std::int64_t aOffset);
    std::int64_t CountSamples(TTagStream& aStream, std::int64_t aFirstBlock) const;
    bool ReadV3(TTagStream& aStream, std::int64_t aOffset);

    int fVersion = 0;
    int fBits = 0;
    std::int64_t fSamples = 0;
    std::string fEncoder;
};

// Musepack stream versions 4 to 8.
class TMusePackFile final : public TBaseApeFile
{
public:
    void Clear() override;
    int StreamVersion() const { return fStreamVersion; } // 70 and 71 for 7.0 and 7.1
    std::int64_t Samples() const { return fSamples; }

protected:
    void ReadAudioHeader(TTagStream& aStream, std::int64_t aOffset) override;

private:
    int fStreamVersion = 0;
    std::int64_t fSamples = 0;
};

// OptimFROG (.ofr, .ofs).
class TOptimFrogFile final : public TBaseApeFile
{
public:
    void Clear() override;
    int Bits() const { return fBits; }
    std::int64_t Samples() const { return fSamples; }
    std::string CompressionModeString() const;
    std::string VersionString() const;

protected:
    void ReadAudioHeader(TTagStream& aStream, std::int64_t aOffset) override;

private:
    int fBits = 0;
    int fCompressionId = 0;
    int fEncoderId = 0;
    std::int64_t fSamples = 0;
};

// The True Audio (.tta).
class TTrueAudioFile final : public TBaseApeFile
{
public:
    void Clear() override;
    int Bits() const { return fBits; }
    std::int64_t Samples() const { return fSamples; }

protected:
    void ReadAudioHeader(TTagStream& aStream, std::int64_t aOffset) override;

private:
    int fBits = 0;
    std::int64_t fSamples = 0;
};

} // namespace sonavo::tags
