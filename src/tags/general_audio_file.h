#pragma once

// The tag reader facade: the one way the program reads an audio file's tags and audio properties.
//
//     TGeneralAudioFile file(path);              // reads at once, never throws
//     if (file.LastError() == FileErr_None || file.LastError() == Mp3ERR_NoTag) ...
//     file.Title(); file.Duration(); file.FileTypeName();
//
// The extension chooses the kind (tag_types.cpp, table of extensions) and the kind chooses the reader.
// Adding a reader for another format:
//   1. Derive the reader from TBaseAudioFile (base_audio_file.h): implement ReadFromStream (bounded
//      reads through TTagStream, so that it is fuzzable from memory) and the text getters; fill the
//      protected audio fields (Comment() too when the format has one). ReadFromFile of the base does
//      the existence test and the open. List its source in src/tags/CMakeLists.txt.
//   2. Add one line for its kind to CreateReader() in general_audio_file.cpp.
//   3. Add its typed accessor below, e.g. `TFlacFile* FlacFile() const { return ReaderAs<TFlacFile>(); }`.
// A kind without a reader still comes from its extension; reading it gives FileErr_NoFile for a missing
// file, else FileErr_NotSupportedFileType.

#include "tags/base_audio_file.h"
#include "tags/tag_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sonavo::tags {

class TMP3File;
class TOggVorbisFile;
class TFlacFile;
class TM4AFile;
class TBaseApeFile;
class TMonkeyFile;
class TWavPackFile;
class TMusePackFile;
class TOptimFrogFile;
class TTrueAudioFile;
class TWMAfile;
class Twavfile;

class TGeneralAudioFile
{
public:
    explicit TGeneralAudioFile(const std::string& aFilename);
    ~TGeneralAudioFile();
    TGeneralAudioFile(const TGeneralAudioFile&) = delete;
    TGeneralAudioFile& operator=(const TGeneralAudioFile&) = delete;
    TGeneralAudioFile(TGeneralAudioFile&&) noexcept;
    TGeneralAudioFile& operator=(TGeneralAudioFile&&) noexcept;

    bool Valid() const;
    std::int64_t FileSize() const;
    std::int32_t Duration() const;
    std::int32_t Dauer() const { return Duration(); }
    std::int32_t Bitrate() const;
    std::int32_t Samplerate() const;
    std::int32_t Channels() const;

    TAudioFileType FileType() const { return fFileType; }
    const std::string& Filename() const { return fFilename; }
    std::string_view FileTypeName() const { return AudioFileTypeName(fFileType); }
    TAudioError LastError() const { return fLastError; }

    // UTF-8 texts; "" without a reader.
    std::string Title() const;
    std::string Artist() const;
    std::string Album() const;
    std::string Year() const;
    std::string Track() const;
    std::string Genre() const;
    std::string Comment() const;

    // The reader itself, none for at_Invalid.
    TBaseAudioFile* BaseAudioFile() const { return fBaseAudioFile.get(); }
    // The reader as its own class, none when it is of another class.
    template <class TReader> TReader* ReaderAs() const
    {
        return dynamic_cast<TReader*>(fBaseAudioFile.get());
    }
    TMP3File* MP3File() const;

    // Typed access of the FLAC, Ogg, MP4, APE-family, WMA and WAV readers; BaseApeFile for kinds 5 to 9.
    TOggVorbisFile* OggFile() const;
    TFlacFile* FlacFile() const;
    TM4AFile* M4aFile() const;
    TBaseApeFile* BaseApeFile() const;
    TMonkeyFile* MonkeyFile() const;
    TWavPackFile* WavPackFile() const;
    TMusePackFile* MusePackFile() const;
    TOptimFrogFile* OptimFrogFile() const;
    TTrueAudioFile* TrueAudioFile() const;
    TWMAfile* WmaFile() const;
    Twavfile* WavFile() const;

    // The reader class for a kind, none when the kind has no reader (yet).
    static std::unique_ptr<TBaseAudioFile> CreateReader(TAudioFileType aType);

private:
    std::unique_ptr<TBaseAudioFile> fBaseAudioFile;
    TAudioFileType fFileType = at_Invalid;
    std::string fFilename;
    TAudioError fLastError = FileErr_NotSupportedFileType;
};

} // namespace sonavo::tags
