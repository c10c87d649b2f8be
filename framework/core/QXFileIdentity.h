#pragma once

#include "framework/core/LQXPath.h"

#include <string>
#include <string_view>
#include <tuple>

#include <sys/stat.h>

// The identity of a file's contents as the file system tells it: device,
// inode, size, modification and change time. A file written over in place,
// even at the same size with its times put back, has another change time;
// one replaced by another file another inode. What the program made of a
// file (the facts it learnt, a shown picture, a tile) carries this, and a
// page names a picture by it, so a changed file is never taken for the one
// it replaced.
struct QXFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};

    static QXFileIdentity Of(const struct stat& status);
    // Looks at the file at `path` (following links). False when it cannot
    // be looked at. Off the UI thread for any file not the program's own.
    static bool Read(const LQXPath& path, QXFileIdentity& identity);

    // Whether it was learnt from a file at all.
    bool Known() const { return device != 0 || inode != 0; }
    auto Key() const {
        return std::tuple(device, inode, size, modified.tv_sec, modified.tv_nsec, changed.tv_sec,
                          changed.tv_nsec);
    }
    friend bool operator==(const QXFileIdentity& a, const QXFileIdentity& b) { return a.Key() == b.Key(); }
    friend bool operator<(const QXFileIdentity& a, const QXFileIdentity& b) { return a.Key() < b.Key(); }

    // "D:I S bytes, written M.N, changed C.N".
    std::string Text() const;

    // What the program writes beside what it made of a file (a tile, a
    // preview, a shown picture) to tell later, in another run, whether the
    // file is still the one it was made from: "S bytes, written M.N, changed
    // C.N", what the file keeps when its file system is mounted again (after
    // a reboot, a share plugged in again). The device number is given anew
    // at each mount, and so is the inode number on a FUSE share (libfuse's
    // own numbering) or an SMB share mounted without the server's numbers;
    // either would have every tile of such a share made again after each
    // mount. The change time tells what they told besides: a file written
    // over, replaced by another or renamed into place has the kernel's time
    // of that change, which no copy or editor puts back.
    std::string Stamp() const;
    // Whether `stamp` names this file as it is: a Stamp of it, or the Text
    // an earlier version wrote, whose device and inode are passed over.
    bool IsStampedBy(std::string_view stamp) const;
    // A short token of the identity (16 hex digits), for a picture's URL.
    std::string Token() const;
};
