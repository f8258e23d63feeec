/*
 * Implements the byte sources the tag readers read from. The base class keeps a position clamped
 * to [0, Size] and turns Read and ReadExact into calls of the subclass's ReadAt, which only ever
 * gets ranges already cut to the bytes remaining. The memory stream copies from the caller's
 * buffer. The file stream opens a regular file, with POSIX calls where available and a
 * std::filebuf elsewhere. It serves small reads from one cached 4096-byte block; on POSIX, large
 * reads fill the caller's buffer and refill the block with the bytes after it in one call.
 */
#include "tags/tag_stream.h"

#include "tags/tag_utils.h"

#include <algorithm>
#include <cstring>

#if SONAVO_TAGS_POSIX_FILES
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace sonavo::tags {

void TTagStream::Seek(std::int64_t aPosition)
{
    // Clamping keeps Remaining() between 0 and Size, so Read never hands ReadAt a range outside
    // the stream; Seek(-5) gives 0 and Seek(Size + 10) gives Size.
    fPosition = std::clamp<std::int64_t>(aPosition, 0, fSize);
}

std::size_t TTagStream::Read(void* aBuffer, std::size_t aCount)
{
    // The smaller of the request and the bytes left: 100 asked with 40 left reads 40; at the end n
    // is 0 and ReadAt is not called.
    const auto n =
        static_cast<std::size_t>(std::min<std::int64_t>(Remaining(), static_cast<std::int64_t>(aCount)));
    if (n == 0) return 0;
    const std::size_t got = ReadAt(fPosition, aBuffer, n);
    fPosition += static_cast<std::int64_t>(got);
    return got;
}

bool TTagStream::ReadExact(void* aBuffer, std::size_t aCount)
{
    // Checked first so that a request past the end fails without any read; a short read below
    // (file shrank or failed) puts the position back, so the call is all or nothing for the
    // position.
    if (Remaining() < static_cast<std::int64_t>(aCount)) return false;
    const std::int64_t start = fPosition;
    if (Read(aBuffer, aCount) != aCount) {
        fPosition = start;
        return false;
    }
    return true;
}

TMemoryStream::TMemoryStream(const void* aData, std::size_t aSize)
    : fData(static_cast<const std::uint8_t*>(aData))
{
    // Set in the body because a derived constructor cannot name a base member in its initializer
    // list.
    fSize = static_cast<std::int64_t>(aSize);
}

std::size_t TMemoryStream::ReadAt(std::int64_t aPosition, void* aBuffer, std::size_t aCount)
{
    // A zero count skips memcpy, so an empty stream may be built on a null pointer.
    if (aCount) std::memcpy(aBuffer, fData + aPosition, aCount);
    return aCount;
}

#if SONAVO_TAGS_POSIX_FILES

TFileStream::~TFileStream()
{
    Close();
}

bool TFileStream::IsOpen() const
{
    return fHandle >= 0;
}

void TFileStream::Close()
{
    // fHandle goes back to -1 so that the destructor's Close does not close the descriptor twice;
    // emptying the block keeps one file's cached bytes from being served for the next.
    if (fHandle >= 0) ::close(fHandle);
    fHandle = -1;
    fBlockLength = 0;
}

TFileStream::TOpenResult TFileStream::OpenFile(const std::string& aFilename)
{
    Close();
    // Reset before opening, so a failed open leaves an empty stream whose reads return nothing.
    fSize = 0;
    Seek(0);
    if (aFilename.empty()) return TOpenResult::Missing;
    // Non-blocking, so that a named pipe given as an audio file cannot stall the reader in open().
    fHandle = ::open(aFilename.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // ENOTDIR means a path component is no folder, so it counts as missing too; other errors, such
    // as no permission, are Failed.
    if (fHandle < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? TOpenResult::Missing : TOpenResult::Failed;
    struct stat st
    {
    };
    if (::fstat(fHandle, &st) != 0) {
        Close();
        return TOpenResult::Failed;
    }
    if (S_ISDIR(st.st_mode)) {
        Close();
        return TOpenResult::Missing;
    }
    // Pipes, sockets and devices have no size and may block: they cannot be read as audio files.
    if (!S_ISREG(st.st_mode)) {
        Close();
        return TOpenResult::Failed;
    }
    // The size is taken once here; a file that shrinks later gives short reads, one that grows is
    // not seen.
    fSize = static_cast<std::int64_t>(st.st_size);
    return TOpenResult::Opened;
}

std::size_t TFileStream::ReadFile(std::int64_t aPosition, void* aBuffer, std::size_t aCount)
{
    std::size_t done = 0;
    while (done < aCount) {
        // pread does not move a file offset; the loop goes on after partial reads, retries EINTR
        // and stops at end of file (0) or an error, returning what it got.
        const ssize_t got = ::pread(fHandle, static_cast<char*>(aBuffer) + done, aCount - done,
                                    static_cast<off_t>(aPosition + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

#else

TFileStream::~TFileStream() = default;

bool TFileStream::IsOpen() const
{
    return fFile.is_open();
}

void TFileStream::Close()
{
    if (fFile.is_open()) fFile.close();
    fBlockLength = 0;
}

TFileStream::TOpenResult TFileStream::OpenFile(const std::string& aFilename)
{
    Close();
    fSize = 0;
    Seek(0);
    if (!FileExists(aFilename)) return TOpenResult::Missing;
    // Unbuffered: this class does its own block caching and large reads go straight into the caller's memory.
    fFile.pubsetbuf(nullptr, 0);
    if (!fFile.open(PathFromUtf8(aFilename), std::ios::in | std::ios::binary)) return TOpenResult::Failed;
    const auto end = fFile.pubseekoff(0, std::ios::end, std::ios::in);
    if (end == std::filebuf::pos_type(std::filebuf::off_type(-1))) {
        fFile.close();
        return TOpenResult::Failed;
    }
    fSize = static_cast<std::int64_t>(std::filebuf::off_type(end));
    return TOpenResult::Opened;
}

std::size_t TFileStream::ReadFile(std::int64_t aPosition, void* aBuffer, std::size_t aCount)
{
    // Every read seeks first because the filebuf has one shared position that the previous read
    // moved.
    if (fFile.pubseekpos(std::filebuf::pos_type(aPosition), std::ios::in) ==
        std::filebuf::pos_type(std::filebuf::off_type(-1)))
        return 0;
    const auto got = fFile.sgetn(static_cast<char*>(aBuffer), static_cast<std::streamsize>(aCount));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

#endif

std::size_t TFileStream::ReadAt(std::int64_t aPosition, void* aBuffer, std::size_t aCount)
{
    const std::int64_t blockEnd = fBlockStart + static_cast<std::int64_t>(fBlockLength);
    // Three paths: a range wholly inside the block is copied; a large read skips the cache; a
    // small read reloads the block at aPosition.
    if (aPosition >= fBlockStart && aPosition + static_cast<std::int64_t>(aCount) <= blockEnd) {
        std::memcpy(aBuffer, fBlock.get() + (aPosition - fBlockStart), aCount);
        return aCount;
    }
    if (!fBlock) fBlock = std::make_unique<std::uint8_t[]>(BlockSize);
    // Reads stop at the end of the file: a read past it is a system call that brings nothing.
    const auto left = static_cast<std::size_t>(std::max<std::int64_t>(0, fSize - aPosition));
    if (aCount >= BlockSize / 2) {
        // A large read (an ID3v2 tag) takes what the block holds, and the block after it comes with
        // the same system call: the audio frames that follow the tag are read next.
        std::size_t head = 0;
        if (aPosition >= fBlockStart && aPosition < blockEnd) {
            head = static_cast<std::size_t>(blockEnd - aPosition);
            std::memcpy(aBuffer, fBlock.get() + (aPosition - fBlockStart), head);
        }
        const std::int64_t at = aPosition + static_cast<std::int64_t>(head);
        const std::size_t rest = aCount - head;
        // Marked empty before the read, so a failed or short read leaves no stale or partial block
        // behind.
        fBlockLength = 0;
        // Bytes that fit after the request, capped at one block. File 20000, block 0..4096, read
        // 10000 at 1000: head 3096 comes from the block, rest 6904 is read at 4096, after is 4096,
        // so the block then holds 11000..15096.
        const std::size_t after = std::min(BlockSize, left > aCount ? left - aCount : 0);
        const std::size_t got = ReadFileAndBlock(at, static_cast<std::uint8_t*>(aBuffer) + head, rest, after);
        return head + got;
    }
    fBlockStart = aPosition;
    // The block starts at the requested position, so small reads that go on forward are then
    // served from it.
    fBlockLength = ReadFile(aPosition, fBlock.get(), std::min(BlockSize, left));
    const std::size_t n = std::min(aCount, fBlockLength);
    if (n) std::memcpy(aBuffer, fBlock.get(), n);
    return n;
}

std::size_t TFileStream::ReadFileAndBlock(std::int64_t aPosition, std::uint8_t* aBuffer, std::size_t aCount,
                                          std::size_t aBlockCount)
{
#if SONAVO_TAGS_POSIX_FILES
    if (aBlockCount > 0) {
        iovec parts[2] = {{aBuffer, aCount}, {fBlock.get(), aBlockCount}};
        ssize_t got;
        do {
            got = ::preadv(fHandle, parts, 2, static_cast<off_t>(aPosition));
        } while (got < 0 && errno == EINTR);
        if (got < 0) return 0;
        const auto n = static_cast<std::size_t>(got);
        // A read short of aCount put nothing into the block; the caller's part is finished with
        // plain reads and the block stays empty.
        if (n < aCount) return n + ReadFile(aPosition + std::int64_t(n), aBuffer + n, aCount - n);
        fBlockStart = aPosition + static_cast<std::int64_t>(aCount);
        // The block holds what came after the request, which can be less than aBlockCount near the
        // end of the file.
        fBlockLength = n - aCount;
        return aCount;
    }
#else
    (void)aBlockCount;
#endif
    return ReadFile(aPosition, aBuffer, aCount);
}

} // namespace sonavo::tags
