#pragma once

#include "tags/tag_types.h"

#include <cstdint>
#include <functional>
#include <string>

namespace sonavo::tags {

class TTagStream;

// Abstract base of every format reader. A reader reads a whole file in ReadFromFile and afterwards
// answers from memory. Readers never throw to their callers: every outcome is a TAudioError.
class TBaseAudioFile
{
public:
    virtual ~TBaseAudioFile() = default;

    // Audio properties; 0 (Valid false) when they could not be determined.
    virtual std::int64_t FileSize() const { return fFileSize; }
    virtual std::int32_t Duration() const { return fDuration; } // whole seconds
    virtual std::int32_t Bitrate() const { return fBitrate; }   // unit of the format
    virtual std::int32_t Samplerate() const { return fSamplerate; }
    virtual std::int32_t Channels() const { return fChannels; }
    virtual bool Valid() const { return fValid; }
    std::int32_t Dauer() const { return Duration(); }

    // Texts as UTF-8; Year and Track are texts as the tag has them.
    virtual std::string Title() const = 0;
    virtual std::string Artist() const = 0;
    virtual std::string Album() const = 0;
    virtual std::string Year() const = 0;
    virtual std::string Track() const = 0;
    virtual std::string Genre() const = 0;
    // The comment, for formats that have one.
    virtual std::string Comment() const { return {}; }

    // Clears, tests that the file exists (FileErr_NoFile), opens it (FileErr_FileOpenR) and reads it
    // with ReadFromStream.
    virtual TAudioError ReadFromFile(const std::string& aFilename);
    // Reads from a stream that is open; the same outcomes as ReadFromFile after the open.
    virtual TAudioError ReadFromStream(TTagStream& aStream) = 0;
    // Forgets everything read: empty texts, audio values 0.
    virtual void Clear();

protected:
    TBaseAudioFile() = default;
    TBaseAudioFile(const TBaseAudioFile&) = default;
    TBaseAudioFile& operator=(const TBaseAudioFile&) = default;

    std::int64_t fFileSize = 0;
    std::int32_t fDuration = 0;
    std::int32_t fBitrate = 0;
    std::int32_t fSamplerate = 0;
    std::int32_t fChannels = 0;
    bool fValid = false;
};

// Called when a reader meets a failure it did not expect (not a short or damaged file, but for example
// memory exhaustion), with the message and the caption "Error". The program installs a handler that shows
// the message box; the default does nothing. It may be called on any thread that reads a file.
using TTagErrorHandler = std::function<void(const std::string& aMessage, const std::string& aCaption)>;
void SetTagErrorHandler(TTagErrorHandler aHandler);
void ReportUnexpectedTagError(const std::string& aMessage);

} // namespace sonavo::tags
