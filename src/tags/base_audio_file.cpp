/*
 * Provides the shared reset and file-opening path for every reader, plus the process-wide handler
 * for unexpected failures. ReadFromFile opens a stream and delegates to the format's
 * ReadFromStream. Any exception is reported through the handler and becomes FileErr_FileOpenR.
 */
#include "tags/base_audio_file.h"

#include "tags/tag_stream.h"
#include "tags/tag_utils.h"

#include <exception>
#include <memory>
#include <mutex>

namespace sonavo::tags {

void TBaseAudioFile::Clear()
{
    fFileSize = 0;
    fDuration = 0;
    fBitrate = 0;
    fSamplerate = 0;
    fChannels = 0;
    fValid = false;
}

TAudioError TBaseAudioFile::ReadFromFile(const std::string& aFilename)
{
    try {
        Clear();
        TFileStream stream;
        if (const auto opened = stream.OpenFile(aFilename); opened != TFileStream::TOpenResult::Opened)
            return opened == TFileStream::TOpenResult::Missing ? FileErr_NoFile : FileErr_FileOpenR;
        return ReadFromStream(stream);
    } catch (const std::exception& e) {
        ReportUnexpectedTagError(e.what());
    } catch (...) {
        ReportUnexpectedTagError("Unknown error");
    }
    return FileErr_FileOpenR;
}

namespace {
std::mutex gHandlerLock;
std::shared_ptr<TTagErrorHandler> gHandler;
} // namespace

void SetTagErrorHandler(TTagErrorHandler aHandler)
{
    // An empty function is stored as null, so reporting can tell "no handler" apart from a
    // callable one.
    auto handler = aHandler ? std::make_shared<TTagErrorHandler>(std::move(aHandler)) : nullptr;
    std::lock_guard lock(gHandlerLock);
    gHandler = std::move(handler);
}

void ReportUnexpectedTagError(const std::string& aMessage)
{
    // The pointer is copied under the lock and called outside it, so a handler that calls
    // SetTagErrorHandler does not deadlock, and a replaced handler stays alive until its call
    // returns.
    std::shared_ptr<TTagErrorHandler> handler;
    {
        std::lock_guard lock(gHandlerLock);
        handler = gHandler;
    }
    if (!handler) return;
    try {
        (*handler)(aMessage, "Error");
    } catch (...) {
        // A failing handler must not turn a read into an exception for the caller.
    }
}

} // namespace sonavo::tags
