#include "general_audio_file.h"

#include "mp3_file.h"
#include "tag_utils.h"

#include <exception>

namespace sonavo::tags {

std::unique_ptr<TBaseAudioFile> TGeneralAudioFile::CreateReader(TAudioFileType aType)
{
    switch (aType) {
    case at_Mp3:
        return std::make_unique<TMP3File>();
    default: // recognised by extension, no reader yet

        return nullptr;
    }
}

TGeneralAudioFile::TGeneralAudioFile(const std::string& aFilename) : fFilename(aFilename)
{
    try {
        fFileType = AudioFileTypeFromExtension(ExtractFileExt(aFilename));
        if (fFileType == at_Invalid) {
            fLastError = FileErr_NotSupportedFileType;
            return;
        }
        fBaseAudioFile = CreateReader(fFileType);
        if (fBaseAudioFile)
            fLastError = fBaseAudioFile->ReadFromFile(aFilename);
        else
            fLastError = FileExists(aFilename) ? FileErr_NotSupportedFileType : FileErr_NoFile;
    } catch (const std::exception& e) {
        ReportUnexpectedTagError(e.what());
        fLastError = FileErr_FileOpenR;
    }
}

TMP3File* TGeneralAudioFile::MP3File() const
{
    return fFileType == at_Mp3 ? static_cast<TMP3File*>(fBaseAudioFile.get()) : nullptr;
}

TGeneralAudioFile::~TGeneralAudioFile() = default;
TGeneralAudioFile::TGeneralAudioFile(TGeneralAudioFile&&) noexcept = default;
TGeneralAudioFile& TGeneralAudioFile::operator=(TGeneralAudioFile&&) noexcept = default;

bool TGeneralAudioFile::Valid() const
{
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

} // namespace sonavo::tags
