#pragma once

#include "framework/core/LQXPath.h"

#include <string>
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
    // A short token of the identity (16 hex digits), for a picture's URL.
    std::string Token() const;
};
