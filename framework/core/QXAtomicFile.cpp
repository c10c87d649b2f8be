#include "framework/core/QXAtomicFile.h"

#include "framework/core/QXFileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Flushes the folder holding `file`, so a rename within it survives a crash.
// Best effort: some file systems refuse fsync on folders.
void SyncParentFolder(const std::string& file) {
    size_t slash = file.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : file.substr(0, slash == 0 ? 1 : slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool ReplaceFileAtomically(const LQXPath& path, std::string_view bytes, int& error) {
    error = 0;
    const std::string target = path.GetPath().native();
    if (target.empty()) {
        error = EINVAL;
        return false;
    }
    std::string temporary(target);
    temporary.append(".tmp");
    // A stale temporary file of an earlier crash is replaced; O_NOFOLLOW
    // keeps the write off whatever a link there points to.
    ::unlink(temporary.c_str());
    QXFileDescriptor fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.Get() < 0) {
        error = errno;
        return false;
    }
    auto fail = [&] {
        error = errno ? errno : EIO;
        ::unlink(temporary.c_str());
        return false;
    };
    errno = 0;
    if (!QXWriteAll(fd.Get(), bytes.data(), bytes.size()))
        return fail();
    if (::fsync(fd.Get()) != 0)
        return fail();
    if (!fd.Close())
        return fail();
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail();
    SyncParentFolder(target);
    return true;
}

bool MoveFileAside(const LQXPath& path, const std::wstring& suffix, LQXPath& aside) {
    const std::string source = path.GetPath().native();
    struct stat st {};
    if (source.empty() || ::lstat(source.c_str(), &st) != 0)
        return false;
    for (int attempt = 1; attempt < 100; ++attempt) {
        LQXPath candidate(path);
        std::wstring name;
        if (!candidate.GetString(name))
            return false;
        name += suffix;
        if (attempt > 1)
            name += L"." + std::to_wstring(attempt);
        candidate = LQXPath(name);
        const std::string destination = candidate.GetPath().native();
        if (destination.empty())
            return false;
        // renameat2 with RENAME_NOREPLACE never replaces an earlier copy;
        // where the file system lacks it, a hard link does the same.
        if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
            aside = candidate;
            SyncParentFolder(source);
            return true;
        }
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        if (::link(source.c_str(), destination.c_str()) == 0) {
            ::unlink(source.c_str());
            aside = candidate;
            SyncParentFolder(source);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}
