#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#if defined(__unix__) || defined(__APPLE__)
#define SONAVO_TAGS_POSIX_FILES 1
#else
#define SONAVO_TAGS_POSIX_FILES 0
#endif

namespace sonavo::tags {

// Read-only byte source of the readers. Reads never go past Size(); positions are clamped to the file,
// so a size field of a hostile file can only lead to a short read, never to a read outside the file.
class TTagStream
{
public:
    virtual ~TTagStream() = default;

    std::int64_t Size() const { return fSize; }
    std::int64_t Position() const { return fPosition; }
    std::int64_t Remaining() const { return fSize - fPosition; }
    // Positions below 0 become 0, positions beyond the end become the end.
    void Seek(std::int64_t aPosition);
    void Skip(std::int64_t aCount) { Seek(fPosition + aCount); }

    // Reads up to aCount bytes at the position and advances by what was read; returns that count.
    std::size_t Read(void* aBuffer, std::size_t aCount);
    // Reads exactly aCount bytes or nothing: false (position unchanged) when fewer are there.
    bool ReadExact(void* aBuffer, std::size_t aCount);

protected:
    // Copies aCount bytes at aPosition (which the caller has checked lie inside the file); returns the
    // count really copied (less only when the underlying file shrank or failed).
    virtual std::size_t ReadAt(std::int64_t aPosition, void* aBuffer, std::size_t aCount) = 0;
    std::int64_t fSize = 0;

private:
    std::int64_t fPosition = 0;
};

// Bytes in memory (tests, fuzzing, buffers already read).
class TMemoryStream final : public TTagStream
{
public:
    TMemoryStream(const void* aData, std::size_t aSize);

protected:
    std::size_t ReadAt(std::int64_t aPosition, void* aBuffer, std::size_t aCount) override;

private:
    const std::uint8_t* fData;
};

// A file opened for reading. Small reads are served from one cached block, so that a reader's header
// reads cost one system call together; large reads go to the file directly. Where the platform has
// positioned reads (POSIX) they are used, which halves the system calls; elsewhere std::filebuf.
class TFileStream final : public TTagStream
{
public:
    static constexpr std::size_t BlockSize = 4096;

    enum class TOpenResult
    {
        Opened,
        Missing,
        Failed
    };

    TFileStream() = default;
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // Opens a file named in UTF-8. Missing: no such file, or a folder; Failed: it exists but cannot be
    // opened for reading.
    TOpenResult OpenFile(const std::string& aFilename);
    bool Open(const std::string& aFilename) { return OpenFile(aFilename) == TOpenResult::Opened; }
    bool IsOpen() const;
    void Close();

protected:
    std::size_t ReadAt(std::int64_t aPosition, void* aBuffer, std::size_t aCount) override;

private:
    std::size_t ReadFile(std::int64_t aPosition, void* aBuffer, std::size_t aCount);
    // Reads aCount bytes into aBuffer and up to aBlockCount bytes after them into the block.
    std::size_t ReadFileAndBlock(std::int64_t aPosition, std::uint8_t* aBuffer, std::size_t aCount,
                                 std::size_t aBlockCount);

#if SONAVO_TAGS_POSIX_FILES
    int fHandle = -1;
#else
    std::filebuf fFile;
#endif
    std::unique_ptr<std::uint8_t[]> fBlock;
    std::int64_t fBlockStart = 0;
    std::size_t fBlockLength = 0;
};

} // namespace sonavo::tags
