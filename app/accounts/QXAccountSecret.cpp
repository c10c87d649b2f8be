#include "app/accounts/QXAccountSecret.h"

#include "framework/core/IQXDirectoryService.h"
#include "framework/core/LQXPath.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cwctype>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kSecretBytes = 32;
constexpr std::size_t kSecretDigits = kSecretBytes * 2;

// The key file in the user's folder, which is made (0700) when `create`.
bool KeyFilePath(bool create, LQXPath& path) {
    std::shared_ptr<IQXDirectoryService> directories;
    if (GetDirectoryService(directories) != QXResult::Ok || !directories)
        return false;
    return directories->GetDirectory(kQXDirUser, path, create) == QXResult::Ok &&
           path.Append(kQXAccountSecretFileName);
}

bool IsSecretText(const std::string& text) {
    if (text.size() != kSecretDigits)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Reads the key file: a regular file of exactly the secret's length.
QXResult ReadKeyFile(const LQXPath& path, std::string& text) {
    const int fd = open(path.GetPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? QXResult::NotFound : QXResult::Failed;
    struct stat info {};
    std::array<char, kSecretDigits + 1> buffer{};
    ssize_t got = -1;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == static_cast<off_t>(kSecretDigits)) {
        do {
            got = read(fd, buffer.data(), buffer.size());
        } while (got < 0 && errno == EINTR);
    }
    close(fd);
    if (got != static_cast<ssize_t>(kSecretDigits))
        return QXResult::Failed;
    text.assign(buffer.data(), kSecretDigits);
    return IsSecretText(text) ? QXResult::Ok : QXResult::Failed;
}

// Makes the key file with a new secret; another thread or process that made
// it first wins, and its secret is read instead.
QXResult MakeKeyFile(const LQXPath& path, std::string& text) {
    std::array<std::uint8_t, kSecretBytes> bytes{};
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return QXResult::Failed;
    static const char kDigits[] = "0123456789abcdef";
    std::string made;
    for (std::uint8_t b : bytes) {
        made += kDigits[b >> 4];
        made += kDigits[b & 15];
    }
    // The whole secret goes to a private temporary file first, which is then
    // linked under the key file's name: the name never shows a half-written
    // secret, and an existing key file is never replaced.
    std::string temporary = path.GetPath().native() + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return QXResult::Failed;
    bool written = fchmod(fd, 0600) == 0 &&
                   write(fd, made.data(), made.size()) == static_cast<ssize_t>(made.size()) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    const bool linked = written && link(temporary.c_str(), path.GetPath().c_str()) == 0;
    const int linkError = errno;
    unlink(temporary.c_str());
    if (linked) {
        text = made;
        return QXResult::Ok;
    }
    if (written && linkError == EEXIST)
        return ReadKeyFile(path, text);
    return QXResult::Failed;
}

} // namespace

QXResult GetAccountSecret(bool create, std::wstring& secret) {
    LQXPath path;
    if (!KeyFilePath(create, path))
        return create ? QXResult::Failed : QXResult::NotFound;
    std::string text;
    QXResult result = ReadKeyFile(path, text);
    if (result == QXResult::NotFound && create)
        result = MakeKeyFile(path, text);
    if (result != QXResult::Ok)
        return result;
    secret.assign(text.begin(), text.end());
    return QXResult::Ok;
}
