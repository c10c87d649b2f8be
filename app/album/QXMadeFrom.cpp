#include "app/album/QXMadeFrom.h"

#include <cerrno>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

constexpr const char* kMadeFromAttribute = "user.glimmerbox.made-from";

// Far more than a stamp takes (some 70 bytes, an earlier version's some 90)
// with a tile's notes (some 120).
constexpr std::size_t kStampBytes = 512;

// What parts a stamp from the notes after it.
constexpr std::string_view kNotesLead = "; ";

} // namespace

bool StampMadeFrom(const LQXPath& made, const QXFileIdentity& source, std::string_view notes) {
    std::string stamp = source.Stamp();
    if (!notes.empty())
        stamp.append(kNotesLead).append(notes);
    return ::setxattr(made.GetPath().c_str(), kMadeFromAttribute, stamp.data(), stamp.size(), 0) == 0;
}

bool MarkMadeFrom(const LQXPath& made, const QXFileIdentity& source) {
    (void)StampMadeFrom(made, source); // told by its time where attributes are not kept
    const timespec times[2] = {{0, UTIME_OMIT}, source.modified};
    return ::utimensat(AT_FDCWD, made.GetPath().c_str(), times, 0) == 0;
}

QXMadeFrom LookAtMadeFrom(const LQXPath& made, const QXFileIdentity& photo, std::string* notes,
                          bool* stamped) {
    if (notes)
        notes->clear();
    if (stamped)
        *stamped = true;
    const char* const path = made.GetPath().c_str();
    char stamp[kStampBytes];
    const ssize_t length = ::getxattr(path, kMadeFromAttribute, stamp, sizeof stamp);
    if (length >= 0) {
        std::string_view text(stamp, static_cast<std::size_t>(length));
        std::string_view after;
        if (const std::size_t lead = text.find(kNotesLead); lead != std::string_view::npos) {
            after = text.substr(lead + kNotesLead.size());
            text = text.substr(0, lead);
        }
        if (!photo.IsStampedBy(text))
            return QXMadeFrom::Other;
        if (notes)
            notes->assign(after);
        return QXMadeFrom::Same;
    }
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
        return QXMadeFrom::Missing;
    case ERANGE:
        return QXMadeFrom::Other; // longer than any stamp
    case ENODATA:
        return QXMadeFrom::Unstamped;
    default:
        break; // no user attributes kept there (ENOTSUP), or none to be had
    }
    if (stamped)
        *stamped = false;
    struct stat status {};
    if (::stat(path, &status) != 0)
        return QXMadeFrom::Missing;
    return IsStoredTimeOf(status.st_mtim, photo.modified) ? QXMadeFrom::Same : QXMadeFrom::Other;
}

bool IsStoredTimeOf(const timespec& stored, const timespec& given) {
    if (stored.tv_sec != given.tv_sec || stored.tv_nsec > given.tv_nsec)
        return false;
    if (stored.tv_nsec == given.tv_nsec)
        return true;
    // Cut to the file system's precision: the stored nanoseconds are a
    // multiple of it, and the given ones lie within it.
    long precision = 1;
    while (precision < 1'000'000'000L && stored.tv_nsec % (precision * 10) == 0)
        precision *= 10;
    return given.tv_nsec - stored.tv_nsec < precision;
}
