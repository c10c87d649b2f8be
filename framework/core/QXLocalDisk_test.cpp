// Which file systems are read where a photo is asked for, and which only
// through readers that may be set aside: a local disk's reads always answer,
// a share's or a FUSE mount's may not.

#include "framework/core/QXLocalDisk.h"

#include <gtest/gtest.h>

#include <linux/magic.h>
#include <sys/vfs.h>

#include <filesystem>

namespace {

struct KindCase {
    const char* name;
    unsigned long kind;
    bool local;
};

TEST(QXLocalDisk, OnlyLocalDisksAndMemoryAreTakenToAnswer) {
    const KindCase cases[] = {
        {"ext2/3/4", EXT4_SUPER_MAGIC, true},
        {"XFS", XFS_SUPER_MAGIC, true},
        {"Btrfs", BTRFS_SUPER_MAGIC, true},
        {"F2FS", F2FS_SUPER_MAGIC, true},
        {"tmpfs", TMPFS_MAGIC, true},
        {"FUSE", 0x65735546, false},
        {"NFS", NFS_SUPER_MAGIC, false},
        {"SMB2/CIFS", 0xFE534D42, false},
        {"CIFS", 0xFF534D42, false},
        {"9p", V9FS_MAGIC, false},
        {"overlay (over any file system)", OVERLAYFS_SUPER_MAGIC, false},
        {"proc", PROC_SUPER_MAGIC, false},
        {"unknown", 0x12345678, false},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(IsLocalDiskKind(c.kind), c.local) << c.name;
}

TEST(QXLocalDisk, APathIsLookedAtWhereItLies) {
    // The test's own folder, of whatever kind this machine gives it.
    const std::string folder = std::filesystem::temp_directory_path().string();
    struct statfs where {};
    ASSERT_EQ(::statfs(folder.c_str(), &where), 0) << folder;
    EXPECT_EQ(LiesOnLocalDisk(folder), IsLocalDiskKind(static_cast<unsigned long>(where.f_type))) << folder;
    EXPECT_FALSE(LiesOnLocalDisk("/proc/self/status")) << "proc is no disk";
    EXPECT_FALSE(LiesOnLocalDisk("/no/such/folder/photo.jpg")) << "nothing there to look at";
    EXPECT_FALSE(LiesOnLocalDisk("")) << "no path";
}

} // namespace
