#pragma once

#include <string>

// Whether a file system's reads answer (or fail) without waiting on anyone:
// a local disk's or memory's (ext2/3/4, XFS, Btrfs, F2FS, tmpfs and the like),
// as the kernel names its kind (statfs's f_type). A network share, a FUSE
// mount (a cloud drive's placeholders, a phone) or a kind not known here is
// not: a read there may wait on a server for good.
bool IsLocalDiskKind(unsigned long kind);

// Whether `path` lies on such a file system: one statfs of the path, which
// reads nothing of its file. False when it cannot be looked at. Workers.
bool LiesOnLocalDisk(const std::string& path);
