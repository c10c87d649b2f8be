#include "framework/core/QXLocalDisk.h"

#include "framework/core/QXUiThreadFileAccess.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <array>

namespace {

// The kinds of file system on a disk of the machine, or in its memory. Not
// overlay (its layers may lie on any file system), nor any network or FUSE
// file system.
constexpr std::array<unsigned long, 9> kLocalDiskKinds = {
    EXT4_SUPER_MAGIC, // also ext2 and ext3
    XFS_SUPER_MAGIC,  BTRFS_SUPER_MAGIC, F2FS_SUPER_MAGIC, TMPFS_MAGIC, RAMFS_MAGIC,
    0x3153464a, // JFS
    0x2fc12fc1, // ZFS
    0x5346544e, // NTFS (the kernel's ntfs3)
};

} // namespace

bool IsLocalDiskKind(unsigned long kind) {
    return std::find(kLocalDiskKinds.begin(), kLocalDiskKinds.end(), kind) != kLocalDiskKinds.end();
}

bool LiesOnLocalDisk(const std::string& path) {
    if (path.empty())
        return false;
    AssertNotOnUiThreadForFileAccess(path, "a look at the file system");
    struct statfs where {};
    if (::statfs(path.c_str(), &where) != 0)
        return false;
    return IsLocalDiskKind(static_cast<unsigned long>(where.f_type));
}
