/*
 * Takes a file's identity from a stat result and writes it out as text in three forms. Stamp is
 * the base: Text puts device and inode before it, and Token hashes Text, so a new device number
 * alters both but leaves the Stamp alone. IsStampedBy compares text with a freshly made Stamp and
 * never parses the numbers back.
 */
#include "framework/core/QXFileIdentity.h"

#include "framework/core/QXUiThreadFileAccess.h"

#include <cstdint>

QXFileIdentity QXFileIdentity::Of(const struct stat& status) {
    QXFileIdentity identity;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modified = status.st_mtim;
    identity.changed = status.st_ctim;
    return identity;
}

bool QXFileIdentity::Read(const LQXPath& path, QXFileIdentity& identity) {
    const std::string& native = path.GetPath().native();
    if (native.empty())
        return false;
    AssertNotOnUiThreadForFileAccess(native, "a look at");
    struct stat status {};
    if (::stat(native.c_str(), &status) != 0)
        return false;
    identity = Of(status);
    return true;
}

std::string QXFileIdentity::Text() const {
    return std::to_string(device) + ":" + std::to_string(inode) + " " + Stamp();
}

std::string QXFileIdentity::Stamp() const {
    // The nanoseconds are not padded with zeros: 5 ns after second 1717243260 reads
    // "1717243260.5". That serves for comparing, not as a fraction, and another format would no
    // longer match stamps already written.
    return std::to_string(size) + " bytes, written " + std::to_string(modified.tv_sec) + "." +
           std::to_string(modified.tv_nsec) + ", changed " + std::to_string(changed.tv_sec) + "." +
           std::to_string(changed.tv_nsec);
}

namespace {

// Whether `text` is "D:I", two decimal numbers.
bool IsDeviceAndInode(std::string_view text) {
    // Only the first colon is passed over below, so "51:3" is accepted and "1:2:3" fails at its
    // second colon.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != colon && (text[i] < '0' || text[i] > '9'))
            return false;
    return true;
}

} // namespace

bool QXFileIdentity::IsStampedBy(std::string_view stamp) const {
    // For "51:3 " before the own stamp, the tail matches, a blank precedes it and "51:3" is left
    // to check. The size test comes first because the subtractions after it would wrap on a
    // shorter stamp.
    const std::string own = Stamp();
    if (stamp == own)
        return true;
    // An earlier version's: "D:I " before the same text.
    return stamp.size() > own.size() + 1 && stamp.substr(stamp.size() - own.size()) == own &&
           stamp[stamp.size() - own.size() - 1] == ' ' &&
           IsDeviceAndInode(stamp.substr(0, stamp.size() - own.size() - 1));
}

std::string QXFileIdentity::Token() const {
    // FNV-1a over the text: the token tells one identity from another, it
    // keeps nothing secret.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : Text()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    // Filled from the right with the lowest four bits first, so leading zeros stay and the length
    // is fixed: 0x1f would end in "1f" after fourteen zeros.
    std::string token(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        token[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
    return token;
}
