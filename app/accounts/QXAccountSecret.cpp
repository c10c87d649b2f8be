#include "app/accounts/QXAccountSecret.h"

#include "app/accounts/QXAccountSecretStore.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/LQXPath.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cwctype>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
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
    // Only the user's own file, and only the user may read it: a key file
    // that others can read is made private before it is used.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == static_cast<off_t>(kSecretDigits) &&
        info.st_uid == geteuid() && ((info.st_mode & 077) == 0 || fchmod(fd, 0600) == 0)) {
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

bool NewSecret(std::string& made) {
    std::array<std::uint8_t, kSecretBytes> bytes{};
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return false;
    static const char kDigits[] = "0123456789abcdef";
    made.clear();
    for (std::uint8_t b : bytes) {
        made += kDigits[b >> 4];
        made += kDigits[b & 15];
    }
    return true;
}

// Makes the key file with a new secret; another thread or process that made
// it first wins, and its secret is read instead.
QXResult MakeKeyFile(const LQXPath& path, std::string& text) {
    std::string made;
    if (!NewSecret(made))
        return QXResult::Failed;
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

// The keyring and what it said, per user folder, for the rest of the run:
// a keyring that does not answer is not asked again for every account file.
struct KeyringState {
    std::mutex lock;
    std::shared_ptr<IQXAccountSecretStore> store;
    std::map<std::string, platform::SecretAnswer> answers;
    std::map<std::string, std::string> secrets;
};

KeyringState& Keyring() {
    static KeyringState state;
    return state;
}

std::filesystem::path NotePath(const LQXPath& keyFile) {
    return keyFile.GetPath().parent_path() / kQXAccountSecretKeyringNoteName;
}

bool HasNote(const LQXPath& keyFile) {
    struct stat info {};
    return lstat(NotePath(keyFile).c_str(), &info) == 0;
}

void WriteNote(const LQXPath& keyFile) {
    const int fd = open(NotePath(keyFile).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return; // without the note a keyring that stops answering later leads to a key file
    static const char kText[] = "The secret of the account tokens is kept in the desktop's keyring.\n";
    (void)!write(fd, kText, sizeof kText - 1);
    close(fd);
}

// The secret from the keyring, or a new one given to it (steps 2 and 3).
// Ok with `text`; NotFound to go on with the key file; NotAvailable or Failed
// to give up. Runs under the keyring lock.
QXResult FromKeyring(KeyringState& keyring, const LQXPath& keyFile, bool create, std::string& text) {
    if (!keyring.store)
        return QXResult::NotFound;
    const std::string place = keyFile.GetPath().parent_path().native();
    if (auto known = keyring.secrets.find(place); known != keyring.secrets.end()) {
        text = known->second;
        return QXResult::Ok;
    }
    auto answer = keyring.answers.find(place);
    if (answer == keyring.answers.end() || answer->second == platform::SecretAnswer::Absent) {
        std::string found;
        const platform::SecretAnswer said = keyring.store->LookUp(place, found);
        if (said == platform::SecretAnswer::Found && !IsSecretText(found))
            return QXResult::Failed;
        answer = keyring.answers.insert_or_assign(place, said).first;
        if (said == platform::SecretAnswer::Found) {
            keyring.secrets[place] = found;
            text = found;
            return QXResult::Ok;
        }
    }
    if (!create)
        return QXResult::NotFound;
    if (answer->second == platform::SecretAnswer::Unavailable)
        return HasNote(keyFile) ? QXResult::NotAvailable : QXResult::NotFound;
    std::string made;
    if (!NewSecret(made) || !keyring.store->Store(place, made))
        return QXResult::NotFound;
    WriteNote(keyFile);
    answer->second = platform::SecretAnswer::Found;
    keyring.secrets[place] = made;
    text = made;
    return QXResult::Ok;
}

} // namespace

void SetAccountSecretStore(std::shared_ptr<IQXAccountSecretStore> store) {
    KeyringState& keyring = Keyring();
    std::lock_guard guard(keyring.lock);
    keyring.store = std::move(store);
    keyring.answers.clear();
    keyring.secrets.clear();
}

QXResult GetAccountSecret(bool create, std::wstring& secret) {
    LQXPath path;
    if (!KeyFilePath(create, path))
        return create ? QXResult::Failed : QXResult::NotFound;
    std::string text;
    QXResult result = ReadKeyFile(path, text);
    if (result == QXResult::NotFound) {
        // One at a time: two savers never make two secrets.
        KeyringState& keyring = Keyring();
        std::lock_guard guard(keyring.lock);
        result = FromKeyring(keyring, path, create, text);
        if (result == QXResult::NotFound && create)
            result = MakeKeyFile(path, text);
    }
    if (result != QXResult::Ok)
        return result;
    secret.assign(text.begin(), text.end());
    return QXResult::Ok;
}
