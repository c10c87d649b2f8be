#pragma once

#include "framework/core/LQXPath.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include <sys/stat.h>

// The most bytes of files held in memory (QXReadOnlyFile::HoldInMemory) in
// the whole process at once.
inline constexpr std::uint64_t kQXMostFileBytesHeld = std::uint64_t{128} << 20;

// An outside file opened once for reading. Opening never waits (a FIFO
// without a writer, a device), and the descriptor is kept only when it is a
// regular file of at most the given size; every read then goes through that
// descriptor, at an offset, and never past the size the file had when it was
// opened. So a name swapped for something else between a look and the read
// can never be read, and a file that grows while it is read is read no
// further than it was.
class QXReadOnlyFile {
public:
    QXReadOnlyFile() = default;
    ~QXReadOnlyFile();
    QXReadOnlyFile(const QXReadOnlyFile&) = delete;
    QXReadOnlyFile& operator=(const QXReadOnlyFile&) = delete;

    // False, with nothing kept, when the path cannot be opened, is not a
    // regular file or holds more than `maxBytes`. One file an object.
    bool Open(const LQXPath& path, std::uint64_t maxBytes);
    // The same by the path's native text.
    bool Open(const std::string& native, std::uint64_t maxBytes);
    bool IsOpen() const { return m_fd >= 0; }

    int Descriptor() const { return m_fd; }
    // The size and times the descriptor had when it was opened.
    std::uint64_t Size() const { return m_size; }
    const struct stat& Status() const { return m_status; }

    // Reads the whole file now, in as few reads as the file system takes,
    // and answers every later read from memory: for a file on a file
    // system whose every read is slow, read by several roads in turn.
    // False, with nothing held, for a file of more than `maxBytes`, when the
    // process holds kQXMostFileBytesHeld already, or when a read fails or
    // the file ends early.
    bool HoldInMemory(std::uint64_t maxBytes);
    bool HeldInMemory() const { return m_held != nullptr; }

    // Reads up to `count` bytes at `offset`, never past Size(); the bytes
    // read (0 at that end), or -1 on a read error.
    std::ptrdiff_t ReadAt(std::uint64_t offset, void* into, std::size_t count) const;
    // Reads exactly `count` bytes at `offset`; false when fewer are there.
    bool ReadExactly(std::uint64_t offset, void* into, std::size_t count) const;

    // Whether the file is no longer what was opened: its size or its
    // modification or change time differs now (a photo still being copied
    // in, or written over while it was read).
    bool Changed() const;

    // Every byte read through this object so far.
    std::uint64_t BytesRead() const { return m_bytesRead; }

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::unique_ptr<char[]> m_held; // the whole file, once held
    struct stat m_status {};
    mutable std::uint64_t m_bytesRead = 0;
};

// An input stream over an opened file, for the readers that walk a header
// or a block structure: reads a block at a time through the descriptor, no
// further than `limit` bytes from the start (the file's size at most), and
// fails (ends) once the calling thread's QXAbortScope asks to stop, which it
// asks at each block; Stopped() tells that apart from the end of the file.
class QXReadOnlyFileStream : public std::istream {
public:
    QXReadOnlyFileStream(const QXReadOnlyFile& file, std::uint64_t limit);
    ~QXReadOnlyFileStream() override;

    bool Stopped() const;

private:
    class Buffer;
    std::unique_ptr<Buffer> m_buffer;
};
