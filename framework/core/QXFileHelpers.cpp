/*
 * Opens streams, reads whole files, makes private folders and resolves real paths, reporting each
 * failure as a plain false. The two OpenStdioFile forms share one body, and ReadTextFile goes
 * through ReadBinaryFile, which leaves the descriptor work to QXReadRegularFile. No state is kept
 * between calls, and the folder code allows for another thread changing the file system between
 * its steps.
 */
#include "framework/core/QXFileHelpers.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/core/QXFileDescriptor.h"
#include "framework/core/QXUiThreadFileAccess.h"
#include "framework/core/QXUtf.h"

bool OpenStdioFile(const LQXPath& path, std::FILE*& out, const std::wstring& mode) {
    out = nullptr;
    std::string narrow;
    for (wchar_t c : mode) {
        // wchar_t may be signed, so the lower bound refuses negative values as well as NUL, which
        // would cut the mode short in fopen.
        if (c <= 0 || c > 0x7F)
            return false;
        narrow.push_back(static_cast<char>(c));
    }
    if (narrow.find('e') == std::string::npos)
        narrow.push_back('e'); // close-on-exec
    if (path.GetPath().empty())
        return false;
    AssertNotOnUiThreadForFileAccess(path.GetPath().native(), "an open");
    out = std::fopen(path.GetPath().c_str(), narrow.c_str());
    return out != nullptr;
}

bool OpenStdioFile(const LQXPath& path, QXStdioFile& out, const std::wstring& mode) {
    std::FILE* file = nullptr;
    bool opened = OpenStdioFile(path, file, mode);
    // Runs on failure too, with null, so a stream that out already held is closed either way.
    out.reset(file);
    return opened;
}

bool ReadBinaryFile(const LQXPath& path, std::string& out) {
    out.clear();
    if (path.GetPath().empty())
        return false;
    // Never waits on a FIFO or device: regular files only.
    if (!QXReadRegularFile(path.GetPath().native(), out, std::numeric_limits<std::int32_t>::max())) {
        out.clear();
        return false;
    }
    return true;
}

bool ReadTextFile(const LQXPath& path, std::wstring& out) {
    // Until the conversion at the end runs, out is not touched: after a missing or unreadable file
    // it still holds its former text.
    if (!path.Exists())
        return false;
    std::string bytes;
    if (!ReadBinaryFile(path, bytes))
        return false;
    size_t start = 0;
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF)
        start = 3;
    return UTF8ToWideString(bytes.data() + start, bytes.size() - start, out);
}

bool CreatePrivateDirectories(const LQXPath& path) {
    const std::filesystem::path& full = path.GetPath();
    if (full.empty())
        return false;
    auto isFolder = [](const std::filesystem::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    try {
        std::filesystem::path current;
        // For "/a/b" current grows through "/", "/a" and "/a/b"; a trailing slash gives an empty
        // last part, which is skipped.
        for (const auto& part : full) {
            current /= part;
            if (part.empty() || isFolder(current))
                continue;
            // EEXIST can mean that another thread made the folder since the look above, or that a
            // file is in the way; the second look tells which.
            if (::mkdir(current.c_str(), 0700) != 0 && (errno != EEXIST || !isFolder(current)))
                return false;
        }
    } catch (...) {
        return false;
    }
    return isFolder(full);
}

bool ResolveRealPathBelow(const LQXPath& folder, const LQXPath& path, LQXPath& real) {
    if (folder.GetPath().empty() || path.GetPath().empty())
        return false;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::canonical(folder.GetPath(), error);
    if (error)
        return false;
    const std::filesystem::path resolved = std::filesystem::canonical(path.GetPath(), error);
    if (error)
        return false;
    // Component by component: "/res" is no prefix of "/resources".
    auto inner = resolved.begin();
    for (auto outer = base.begin(); outer != base.end(); ++outer, ++inner) {
        if (inner == resolved.end() || *inner != *outer)
            return false;
    }
    // Nothing left over means that path is the folder itself, which is not below it. For "/res"
    // and "/res/a.png" inner stands at "a.png" here.
    if (inner == resolved.end())
        return false;
    try {
        LQXPath made(resolved.wstring());
        if (made.GetPath().empty())
            return false;
        real = made;
    } catch (const std::exception&) { // memory, or a name the wide form cannot hold
        return false;
    }
    return true;
}
