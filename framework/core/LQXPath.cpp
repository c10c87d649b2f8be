/*
 * Holds a file system path as UTF-8 bytes, edits it as text, converts it to and from file URLs,
 * and does the basic file work on it. The path sits behind a pointer that is null when its
 * allocation failed; the bool operations then answer false, except GetFileURL and ToFileURL, and
 * GetPath gives an empty path. Text enters through Append, which checks the encoding, while
 * FromNative takes bytes as they are. Both URL parsers build a local path first and assign it to
 * the output only on success.
 */
#include "framework/core/LQXPath.h"

#include <cerrno>
#include <new>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_duration.hpp>

#include "framework/core/QXFileDescriptor.h"
#include "framework/core/QXUiThreadFileAccess.h"
#include "framework/core/QXUtf.h"

namespace fs = std::filesystem;

namespace {

// Turns an allocation failure into a null pointer, so constructors and Assign leave an object
// without a path instead of throwing.
std::unique_ptr<fs::path> NewPath(const fs::path& from) {
    try {
        return std::make_unique<fs::path>(from);
    } catch (...) {
        return nullptr;
    }
}

// The UTF-8 bytes of `text`, refusing U+0000 and anything that does not read
// back as the same Unicode text.
bool EncodeComponent(const std::wstring& text, std::string& bytes) {
    // A U+0000 would end the name early wherever the path is handed to the system as a C string,
    // so another file would be reached.
    if (text.find(L'\0') != std::wstring::npos)
        return false;
    if (!WideStringToUTF8(text, bytes))
        return false;
    std::wstring check;
    return UTF8ToWideString(bytes, check);
}

// Copies from the current offset of one descriptor to the other until end of file, in blocks of up
// to 131072 bytes (1 << 17). On failure the target may hold part of the data; CopyTo removes it.
bool CopyContents(int from, int to) {
    std::vector<char> buffer(1 << 17);
    for (;;) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0) {
            // A signal may interrupt the read before it delivers data; that is no failure, so the
            // read is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!QXWriteAll(to, buffer.data(), static_cast<size_t>(n)))
            return false;
    }
}

bool IsUnreservedByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-' || c == '~';
}

// Value of one hexadecimal digit in either case, or -1 for any other character: L'f' gives 102 -
// 97 + 10 = 15.
int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

const wchar_t kFileScheme[] = L"file://";

} // namespace

LQXPath::LQXPath() : m_path(NewPath(fs::path())) {}

// The result of Append is dropped: text that cannot be encoded leaves an empty path, which looks
// the same as one built from empty text.
LQXPath::LQXPath(const std::wstring& text) : LQXPath() {
    Append(text);
}

LQXPath::LQXPath(const LQXPath& other) : m_path(other.m_path ? NewPath(*other.m_path) : nullptr) {}

LQXPath LQXPath::FromNative(const std::string& native) {
    LQXPath path;
    if (path.m_path) {
        try {
            *path.m_path = native;
        } catch (const std::bad_alloc&) {
            path.m_path.reset(); // without a path, as when none could be allocated
        }
    }
    return path;
}

LQXPath::~LQXPath() = default;

// The self check is needed because the old path is released before the other is copied. If that
// copy cannot be allocated, this object ends up without a path, not with its former one.
LQXPath& LQXPath::Assign(const LQXPath& other) {
    if (this != &other) {
        m_path.reset();
        if (other.m_path)
            m_path = NewPath(*other.m_path);
    }
    return *this;
}

const fs::path& LQXPath::GetPath() const {
    // Shared by all objects without a path, so the returned reference does not dangle.
    static const fs::path empty; // thread-safe one-time initialisation
    return m_path ? *m_path : empty;
}

bool LQXPath::Clear() {
    if (!m_path)
        return false;
    m_path->clear();
    return true;
}

// Joins by text, so a leading slash does not replace what is there, unlike the / operator of
// std::filesystem: "/a" plus "b" and "/a" plus "/b" both give "/a/b". A slash is added only when
// both sides are non-empty and neither supplies one. The new text is built in a copy, so a refused
// component leaves the path unchanged.
bool LQXPath::Append(const std::wstring& component) {
    if (!m_path)
        return false;
    try {
        std::string bytes;
        if (!EncodeComponent(component, bytes))
            return false;
        std::string text = m_path->native();
        if (!text.empty() && !bytes.empty() && text.back() != '/' && bytes.front() != '/')
            text.push_back('/');
        text += bytes;
        *m_path = fs::path(std::move(text));
        return true;
    } catch (...) {
        return false;
    }
}

bool LQXPath::GetString(std::wstring& out) const {
    if (!m_path) {
        out.clear();
        return false;
    }
    return UTF8ToWideString(m_path->native(), out);
}

bool LQXPath::GetFileURL(std::wstring& out) const {
    std::wstring text;
    GetString(text);
    out = kFileScheme;
    if (text.empty() || text.front() != L'/')
        out.push_back(L'/');
    out += text;
    return true;
}

bool LQXPath::ToFileURL(std::wstring& out) const {
    return GetFileURL(out);
}

bool LQXPath::GetBrowserURL(std::wstring& out) const {
    if (!m_path)
        return false;
    const std::string& text = m_path->native();
    if (text.empty() || text.front() != '/')
        return false;
    // Root: exactly two leading slashes stay two, any other count is one.
    size_t slashes = text.find_first_not_of('/');
    if (slashes == std::string::npos)
        slashes = text.size();
    std::string folded = slashes == 2 ? "//" : "/";
    bool first = true;
    size_t pos = slashes;
    while (pos < text.size()) {
        size_t end = text.find('/', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view part(text.data() + pos, end - pos);
        if (!part.empty() && part != ".") {
            if (!first)
                folded.push_back('/');
            folded.append(part);
            first = false;
        }
        // Steps past the slash; after the last component this exceeds the size and ends the loop.
        pos = end + 1;
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::wstring url = kFileScheme;
    // The bytes must be unsigned: 0xC3 then indexes digits 12 and 3 for "%C3", where a negative
    // char would index outside the table.
    for (unsigned char c : folded) {
        if (c == '/' || IsUnreservedByte(c)) {
            url.push_back(static_cast<wchar_t>(c));
        } else {
            url.push_back(L'%');
            url.push_back(static_cast<wchar_t>(kHex[c >> 4]));
            url.push_back(static_cast<wchar_t>(kHex[c & 0x0F]));
        }
    }
    out = std::move(url);
    return true;
}

bool LQXPath::GetFileName(std::wstring& out) const {
    std::wstring text;
    if (!GetString(text))
        return false;
    // A path that ends in a slash gives an empty name; one without a slash is returned whole.
    size_t slash = text.rfind(L'/');
    out = slash == std::wstring::npos ? text : text.substr(slash + 1);
    return true;
}

// Replaces only the last extension: "/a/b.tar.gz" with "txt" becomes "/a/b.tar.txt". The new
// extension may come with or without its point, and an empty one just removes the old.
bool LQXPath::ReplaceExtension(const std::wstring& extension) {
    if (!m_path)
        return false;
    try {
        std::string ext;
        if (!EncodeComponent(extension, ext))
            return false;
        std::string text = m_path->native();
        size_t nameStart = text.rfind('/');
        nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
        std::string_view name(text.data() + nameStart, text.size() - nameStart);
        // The points in "." and ".." are not extension marks, so these names are not cut.
        if (name != "." && name != "..") {
            size_t dot = text.rfind('.');
            // A point before nameStart belongs to a directory, as in "/a.d/file", and must not cut
            // the path there.
            if (dot != std::string::npos && dot >= nameStart)
                text.erase(dot);
        }
        if (!ext.empty() && ext.front() != '.')
            text.push_back('.');
        text += ext;
        *m_path = fs::path(std::move(text));
        return true;
    } catch (...) {
        return false;
    }
}

bool LQXPath::Exists() const {
    if (!m_path)
        return false;
    AssertNotOnUiThreadForFileAccess(m_path->native(), "a look at");
    std::error_code ec;
    // The error_code form keeps file system errors from throwing; they count as absent. Links are
    // followed, so a dangling link is absent too.
    return fs::exists(*m_path, ec) && !ec;
}

bool LQXPath::IsDirectory() const {
    if (!m_path)
        return false;
    AssertNotOnUiThreadForFileAccess(m_path->native(), "a look at");
    std::error_code ec;
    return fs::is_directory(*m_path, ec) && !ec;
}

bool LQXPath::CanOpen() const {
    if (!m_path)
        return false;
    QXFileDescriptor fd(QXOpenForReading(m_path->native()));
    return fd.Valid();
}

// True only when a directory was actually made. One that exists already gives false, so callers
// cannot read false as a failure.
bool LQXPath::CreateDirectories() const {
    if (!m_path || m_path->empty())
        return false;
    try {
        std::error_code ec;
        bool created = fs::create_directories(*m_path, ec);
        return created && !ec;
    } catch (...) {
        return false;
    }
}

bool LQXPath::GetLastWriteTime(boost::posix_time::ptime& out) const {
    if (!m_path)
        return false;
    QXFileDescriptor fd(QXOpenForReading(m_path->native()));
    if (!fd.Valid())
        return false;
    struct stat st {};
    // Queries the opened descriptor, so a file that cannot be opened for reading has no time here.
    if (::fstat(fd.Get(), &st) != 0)
        return false;
    try {
        using namespace boost::posix_time;
        // Counts from the Unix epoch, so the result is in UTC. Nanoseconds are cut to whole
        // microseconds: 1999 becomes 1.
        ptime value = ptime(boost::gregorian::date(1970, 1, 1)) + seconds(st.st_mtim.tv_sec) +
                      microseconds(st.st_mtim.tv_nsec / 1000);
        if (value.is_special())
            return false;
        out = value;
        return true;
    } catch (...) {
        return false;
    }
}

bool LQXPath::GetFileSize(std::uint64_t& out) const {
    // Zeroed first, so every failure leaves 0; an empty file also gives 0 and differs only in the
    // result.
    out = 0;
    if (!m_path)
        return false;
    AssertNotOnUiThreadForFileAccess(m_path->native(), "a look at");
    std::error_code ec;
    if (!fs::is_regular_file(*m_path, ec) || ec)
        return false;
    std::uintmax_t size = fs::file_size(*m_path, ec);
    if (ec)
        return false;
    out = size;
    return true;
}

bool LQXPath::RemoveFile() const {
    if (!m_path)
        return false;
    std::error_code ec;
    // The status follows links, so a link to a directory and a dangling link are both refused. For
    // a link to a file, the removal below takes the link and leaves its target.
    fs::file_status status = fs::status(*m_path, ec);
    if (ec || !fs::exists(status) || fs::is_directory(status))
        return false;
    bool removed = fs::remove(*m_path, ec);
    return removed && !ec;
}

bool LQXPath::RemoveDirectory() const {
    if (!m_path)
        return false;
    try {
        std::error_code ec;
        if (!fs::is_directory(*m_path, ec) || ec)
            return false;
        // Deletes the whole tree, and an error part way can leave some of it already gone. The
        // error value of the count is the largest uintmax_t, hence the comparison with -1.
        std::uintmax_t count = fs::remove_all(*m_path, ec);
        return !ec && count != static_cast<std::uintmax_t>(-1);
    } catch (...) {
        return false;
    }
}

bool LQXPath::CopyTo(const LQXPath& destination) const {
    if (!m_path || !destination.m_path)
        return false;
    QXFileDescriptor from(QXOpenForReading(m_path->native()));
    if (!from.Valid())
        return false;
    struct stat st {};
    // Checking the open descriptor, not the name, ensures that the file tested is the one copied.
    // Directories, pipes and devices are refused.
    if (::fstat(from.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Reads of a regular file never block; drop the flag all the same.
    int flags = ::fcntl(from.Get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(from.Get(), F_SETFL, flags & ~O_NONBLOCK);
    // O_EXCL makes "never overwrite" hold even against a racing writer, and
    // refuses a symbolic link at the destination instead of following it.
    const std::string& target = destination.m_path->native();
    int fd;
    do {
        // The new file takes the source's permission bits, less the process umask; set-user-ID,
        // set-group-ID and sticky bits are masked off. With umask 022 a source of 0664 gives 0644.
        fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, st.st_mode & 0777);
    } while (fd < 0 && errno == EINTR);
    QXFileDescriptor to(fd);
    if (!to.Valid())
        return false;
    bool copied = CopyContents(from.Get(), to.Get());
    // Close comes first in the condition so that it runs even after a failed copy, and because it
    // can report a late write error that makes the copy incomplete.
    copied = to.Close() && copied;
    if (!copied)
        ::unlink(target.c_str()); // ours: O_EXCL created it
    return copied;
}

bool FileURLToPath(const std::wstring& url, LQXPath& out) {
    if (url.compare(0, 8, L"file:///") != 0)
        return false;
    LQXPath path;
    if (!path.Append(url.substr(7)))
        return false;
    out = path;
    return true;
}

bool BrowserURLToPath(const std::wstring& url, LQXPath& out) {
    const size_t schemeLength = sizeof(kFileScheme) / sizeof(wchar_t) - 1;
    if (url.compare(0, schemeLength, kFileScheme) != 0)
        return false;
    std::wstring rest = url.substr(schemeLength);
    // The query and fragment are cut before decoding, so an escaped "%3F" survives as a question
    // mark in the file name.
    size_t cut = rest.find_first_of(L"?#");
    if (cut != std::wstring::npos)
        rest.erase(cut);
    if (rest.empty() || rest.front() != L'/' || rest.find(L'\0') != std::wstring::npos)
        return false;
    // Escapes stand for UTF-8 bytes; other characters are taken as text.
    std::string bytes;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != L'%') {
            std::string encoded;
            if (!WideStringToUTF8(std::wstring(1, rest[i]), encoded))
                return false;
            bytes += encoded;
            continue;
        }
        // Both digits must lie inside the text; "/%4" has size 3 and its escape starts at 1, so 1
        // + 2 >= 3 refuses it.
        if (i + 2 >= rest.size())
            return false;
        int hi = HexValue(rest[i + 1]);
        int lo = HexValue(rest[i + 2]);
        // "%00" is refused because it would put a zero byte into the path.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
            return false;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        // Skips the two digits; the loop's own step passes the percent sign.
        i += 2;
    }
    std::wstring text;
    // Decoding waits until all bytes are collected because one character may span several escapes:
    // "%C3%A9" is a single é.
    if (!UTF8ToWideString(bytes, text))
        return false;
    LQXPath path;
    if (!path.Append(text))
        return false;
    out = path;
    return true;
}
