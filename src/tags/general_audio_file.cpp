/*
 * Builds the reader for a file from its extension, reads the file at construction and forwards
 * each property and text getter to that reader. CreateReader maps each kind to a new reader
 * object. The constructor stores the outcome in fLastError instead of passing a std::exception on.
 * Without a reader the numeric getters give 0 and the texts "", and the typed accessors give null
 * when the reader is of another class.
 */
#include "tags/general_audio_file.h"

#include "tags/ape_family_files.h"
#include "tags/flac_file.h"
#include "tags/m4a_file.h"
#include "tags/mp3_file.h"
#include "tags/ogg_vorbis_file.h"
#include "tags/tag_utils.h"
#include "tags/wma_file.h"

#include <exception>

namespace sonavo::tags {

// Each call returns a new, unread reader, so the caller must still read the file or stream with
// it.
std::unique_ptr<TBaseAudioFile> TGeneralAudioFile::CreateReader(TAudioFileType aType)
{
    switch (aType) {
    case at_Mp3:
        return std::make_unique<TMP3File>();
    case at_Ogg:
        return std::make_unique<TOggVorbisFile>();
    case at_Flac:
        return std::make_unique<TFlacFile>();
    case at_M4A:
        return std::make_unique<TM4AFile>();
    case at_Monkey:
        return std::make_unique<TMonkeyFile>();
    case at_WavPack:
        return std::make_unique<TWavPackFile>();
    case at_MusePack:
        return std::make_unique<TMusePackFile>();
    case at_OptimFrog:
        return std::make_unique<TOptimFrogFile>();
    case at_TrueAudio:
        return std::make_unique<TTrueAudioFile>();
    case at_Wma:
        return std::make_unique<TWMAfile>();
    case at_Wav:
        return std::make_unique<Twavfile>();
    default: // recognised by extension, no reader yet
        return nullptr;
    }
}

TGeneralAudioFile::TGeneralAudioFile(const std::string& aFilename) : fFilename(aFilename)
{
    try {
        // Only the extension is looked at here, and the file is not opened before a reader exists.
        fFileType = AudioFileTypeFromExtension(ExtractFileExt(aFilename));
        if (fFileType == at_Invalid) {
            fLastError = FileErr_NotSupportedFileType;
            return;
        }
        fBaseAudioFile = CreateReader(fFileType);
        // With a reader, its own read result becomes fLastError. Without one, the existence test
        // alone decides between FileErr_NoFile and FileErr_NotSupportedFileType.
        if (fBaseAudioFile)
            fLastError = fBaseAudioFile->ReadFromFile(aFilename);
        else
            fLastError = FileExists(aFilename) ? FileErr_NotSupportedFileType : FileErr_NoFile;
    } catch (const std::exception& e) {
        // A std::exception from detection or reading is reported and turned into
        // FileErr_FileOpenR, so it never leaves the constructor.
        ReportUnexpectedTagError(e.what());
        fLastError = FileErr_FileOpenR;
    }
}

TMP3File* TGeneralAudioFile::MP3File() const
{
    // The kind picks the cast, not RTTI. CreateReader makes a TMP3File exactly for at_Mp3, so the
    // static_cast matches, and a null reader stays null.
    return fFileType == at_Mp3 ? static_cast<TMP3File*>(fBaseAudioFile.get()) : nullptr;
}

TGeneralAudioFile::~TGeneralAudioFile() = default;
TGeneralAudioFile::TGeneralAudioFile(TGeneralAudioFile&&) noexcept = default;
TGeneralAudioFile& TGeneralAudioFile::operator=(TGeneralAudioFile&&) noexcept = default;

bool TGeneralAudioFile::Valid() const
{
    // Having no reader, as for at_Invalid or a kind without one, counts as invalid.
    return fBaseAudioFile && fBaseAudioFile->Valid();
}
std::int64_t TGeneralAudioFile::FileSize() const
{
    return fBaseAudioFile ? fBaseAudioFile->FileSize() : 0;
}
std::int32_t TGeneralAudioFile::Duration() const
{
    return fBaseAudioFile ? fBaseAudioFile->Duration() : 0;
}
std::int32_t TGeneralAudioFile::Bitrate() const
{
    return fBaseAudioFile ? fBaseAudioFile->Bitrate() : 0;
}
std::int32_t TGeneralAudioFile::Samplerate() const
{
    return fBaseAudioFile ? fBaseAudioFile->Samplerate() : 0;
}
std::int32_t TGeneralAudioFile::Channels() const
{
    return fBaseAudioFile ? fBaseAudioFile->Channels() : 0;
}
std::string TGeneralAudioFile::Title() const
{
    return fBaseAudioFile ? fBaseAudioFile->Title() : std::string{};
}
std::string TGeneralAudioFile::Artist() const
{
    return fBaseAudioFile ? fBaseAudioFile->Artist() : std::string{};
}
std::string TGeneralAudioFile::Album() const
{
    return fBaseAudioFile ? fBaseAudioFile->Album() : std::string{};
}
std::string TGeneralAudioFile::Year() const
{
    return fBaseAudioFile ? fBaseAudioFile->Year() : std::string{};
}
std::string TGeneralAudioFile::Track() const
{
    return fBaseAudioFile ? fBaseAudioFile->Track() : std::string{};
}
std::string TGeneralAudioFile::Genre() const
{
    return fBaseAudioFile ? fBaseAudioFile->Genre() : std::string{};
}
std::string TGeneralAudioFile::Comment() const
{
    return fBaseAudioFile ? fBaseAudioFile->Comment() : std::string{};
}

// Typed access to the FLAC, Ogg, MP4, APE-family, WMA and WAV readers.
TOggVorbisFile* TGeneralAudioFile::OggFile() const
{
    // Null when the reader is absent or of another class, as dynamic_cast gives.
    return ReaderAs<TOggVorbisFile>();
}
TFlacFile* TGeneralAudioFile::FlacFile() const
{
    return ReaderAs<TFlacFile>();
}
TM4AFile* TGeneralAudioFile::M4aFile() const
{
    return ReaderAs<TM4AFile>();
}
TBaseApeFile* TGeneralAudioFile::BaseApeFile() const
{
    // Non-null for any reader whose class derives from TBaseApeFile, not just for one kind.
    return ReaderAs<TBaseApeFile>();
}
TMonkeyFile* TGeneralAudioFile::MonkeyFile() const
{
    return ReaderAs<TMonkeyFile>();
}
TWavPackFile* TGeneralAudioFile::WavPackFile() const
{
    return ReaderAs<TWavPackFile>();
}
TMusePackFile* TGeneralAudioFile::MusePackFile() const
{
    return ReaderAs<TMusePackFile>();
}
TOptimFrogFile* TGeneralAudioFile::OptimFrogFile() const
{
    return ReaderAs<TOptimFrogFile>();
}
TTrueAudioFile* TGeneralAudioFile::TrueAudioFile() const
{
    return ReaderAs<TTrueAudioFile>();
}
TWMAfile* TGeneralAudioFile::WmaFile() const
{
    return ReaderAs<TWMAfile>();
}
Twavfile* TGeneralAudioFile::WavFile() const
{
    return ReaderAs<Twavfile>();
}

} // namespace sonavo::tags
