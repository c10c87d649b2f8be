/*
 * Opens a regular file once and answers reads by offset, from the kept descriptor or from a copy
 * in memory. Open records the size and times; ReadAt clips to that size, and ReadExactly,
 * HoldInMemory and the stream's buffer all read through it. Memory copies are counted in one total
 * for the process, which the destructor pays back. The stream only borrows its file object, so
 * that object must outlive it.
 */
#include "framework/core/QXReadOnlyFile.h"

#include "framework/core/QXAbortScope.h"
#include "framework/core/QXFileDescriptor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<std::uint64_t> g_bytesHeld{0};

} // namespace

QXReadOnlyFile::~QXReadOnlyFile() {
    // m_held is set only while its reservation stands, so the bytes are given back exactly once.
    if (m_held)
        g_bytesHeld -= m_size;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool QXReadOnlyFile::HoldInMemory(std::uint64_t maxBytes) {
    if (m_fd < 0 || m_held || m_size > maxBytes)
        return false;
    std::uint64_t held = g_bytesHeld.load();
    // Reserves the bytes before reading them, so files loaded at the same time cannot pass the
    // ceiling together. A failed exchange reloads held, and the ceiling is tested again. With 10
    // bytes and one 64 MiB file held, another 64 MiB file is refused under the 128 MiB limit.
    do {
        if (held + m_size > kQXMostFileBytesHeld)
            return false;
    } while (!g_bytesHeld.compare_exchange_weak(held, held + m_size));
    try {
        auto bytes = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(m_size));
        // m_held must still be null here, or ReadAt would copy from it instead of reading the
        // descriptor.
        if (ReadExactly(0, bytes.get(), static_cast<std::size_t>(m_size))) {
            m_held = std::move(bytes);
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    // Reached after a short read as well as a failed allocation; both must return the reservation.
    g_bytesHeld -= m_size;
    return false;
}

bool QXReadOnlyFile::Open(const LQXPath& path, std::uint64_t maxBytes) {
    return Open(path.GetPath().native(), maxBytes);
}

bool QXReadOnlyFile::Open(const std::string& native, std::uint64_t maxBytes) {
    if (m_fd >= 0 || native.empty())
        return false;
    const int fd = QXOpenForReading(native);
    if (fd < 0)
        return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<std::uint64_t>(status.st_size) > maxBytes) {
        ::close(fd);
        return false;
    }
    // Members are set only after the last check, so a failed Open leaves the object closed and
    // able to try again.
    m_fd = fd;
    m_status = status;
    m_size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

std::ptrdiff_t QXReadOnlyFile::ReadAt(std::uint64_t offset, void* into, std::size_t count) const {
    if (m_fd < 0)
        return -1;
    if (offset >= m_size)
        return 0;
    // The test above keeps this subtraction from wrapping. In a 10-byte file, 64 bytes asked at
    // offset 6 become 4.
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - offset));
    if (m_held) {
        std::memcpy(into, m_held.get() + offset, count);
        return static_cast<std::ptrdiff_t>(count);
    }
    for (;;) {
        const ssize_t read = ::pread(m_fd, into, count, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR)
            continue;
        if (read > 0)
            m_bytesRead += static_cast<std::uint64_t>(read);
        return read;
    }
}

// Loops because one read may return less than asked. On false the buffer may be partly filled:
// three bytes asked at 8 of a 10-byte file copy two, then meet the end.
bool QXReadOnlyFile::ReadExactly(std::uint64_t offset, void* into, std::size_t count) const {
    auto* bytes = static_cast<unsigned char*>(into);
    while (count > 0) {
        const std::ptrdiff_t read = ReadAt(offset, bytes, count);
        if (read <= 0)
            return false;
        bytes += read;
        offset += static_cast<std::uint64_t>(read);
        count -= static_cast<std::size_t>(read);
    }
    return true;
}

// A file that is not open or cannot be queried counts as changed. The change time catches a
// rewrite whose modification time was put back.
bool QXReadOnlyFile::Changed() const {
    struct stat now {};
    if (m_fd < 0 || ::fstat(m_fd, &now) != 0)
        return true;
    return now.st_size != m_status.st_size || now.st_mtim.tv_sec != m_status.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != m_status.st_mtim.tv_nsec || now.st_ctim.tv_sec != m_status.st_ctim.tv_sec ||
           now.st_ctim.tv_nsec != m_status.st_ctim.tv_nsec;
}

// The get area is the block at hand and m_start the file offset of its first byte, so the read
// position is m_start plus the distance from eback() to gptr(). The two must change together.
class QXReadOnlyFileStream::Buffer : public std::streambuf {
public:
    Buffer(const QXReadOnlyFile& file, std::uint64_t limit)
        : m_file(file), m_limit(std::min(limit, file.Size())), m_block(kBlockBytes) {}

    bool Stopped() const { return m_stopped; }

protected:
    int_type underflow() override {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        // The offset just after the block; after a seek elsewhere the area is empty, so this is
        // the sought position itself.
        const std::uint64_t next = m_start + static_cast<std::uint64_t>(egptr() - eback());
        return Fill(next) ? traits_type::to_int_type(*gptr()) : traits_type::eof();
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override {
        std::int64_t base = 0;
        if (direction == std::ios_base::cur)
            base = static_cast<std::int64_t>(m_start) + (gptr() - eback());
        else if (direction == std::ios_base::end)
            base = static_cast<std::int64_t>(m_limit);
        return seekpos(pos_type(off_type(base + offset)), std::ios_base::in);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode) override {
        const auto at = static_cast<std::int64_t>(off_type(position));
        if (at < 0)
            return pos_type(off_type(-1));
        const auto offset = static_cast<std::uint64_t>(at);
        // Within the block at hand: move in it; elsewhere: the next read
        // fills from there. A position past the end reads nothing.
        if (offset >= m_start && offset < m_start + static_cast<std::uint64_t>(egptr() - eback())) {
            setg(eback(), eback() + (offset - m_start), egptr());
        } else {
            // Nothing is read yet: the empty area makes the next read call underflow.
            m_start = offset;
            setg(m_block.data(), m_block.data(), m_block.data());
        }
        return position;
    }

private:
    static constexpr std::size_t kBlockBytes = 64 * 1024;

    // The limit is tested before the abort request, so reaching the end never counts as stopped. A
    // read error ends the stream just as the end of the file does.
    bool Fill(std::uint64_t offset) {
        if (offset >= m_limit)
            return false;
        if (QXAbortScope::IsAbortRequested()) {
            m_stopped = true;
            return false;
        }
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(m_block.size(), m_limit - offset));
        const std::ptrdiff_t read = m_file.ReadAt(offset, m_block.data(), wanted);
        if (read <= 0)
            return false;
        m_start = offset;
        setg(m_block.data(), m_block.data(), m_block.data() + read);
        return true;
    }

    const QXReadOnlyFile& m_file;
    const std::uint64_t m_limit;
    std::vector<char> m_block;
    std::uint64_t m_start = 0; // the file offset of the block's first byte
    bool m_stopped = false;
};

QXReadOnlyFileStream::QXReadOnlyFileStream(const QXReadOnlyFile& file, std::uint64_t limit)
    : std::istream(nullptr), m_buffer(std::make_unique<Buffer>(file, limit)) {
    // The base is built before m_buffer exists and so starts with no buffer, in a bad state; rdbuf
    // attaches the buffer and clears that state.
    rdbuf(m_buffer.get());
}

// Defined here because deleting the Buffer needs its full type, which the header only declares.
QXReadOnlyFileStream::~QXReadOnlyFileStream() = default;

bool QXReadOnlyFileStream::Stopped() const {
    return m_buffer->Stopped();
}
