#include "framework/core/QXMountPlace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const char* const kTable = "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
                           "27 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw\n"
                           "40 27 0:45 / /mnt rw - tmpfs tmpfs rw\n"
                           "63 40 0:63 / /mnt/share rw - fuse.share share rw\n"
                           "64 27 0:64 / /mnt/shared\\040photos rw - fuse.share share rw\n"
                           "71 40 0:71 / /mnt/share rw - fuse.share share rw\n"
                           "broken line\n";

struct PlaceCase {
    const char* path;
    const char* place;
};

// The mount a path lies in is the longest mount point that holds it whole
// components at a time; of two on one point, the later (mounted over the
// other); mount points with spaces are read as the table escapes them.
class MountPlaceTable : public testing::TestWithParam<PlaceCase> {};

TEST_P(MountPlaceTable, NamesTheMountThePathLiesIn) {
    EXPECT_EQ(MountPlaceIn(kTable, GetParam().path), GetParam().place);
}

INSTANTIATE_TEST_SUITE_P(Paths, MountPlaceTable,
                         testing::Values(PlaceCase{"/", "27:254:1:/"},
                                         PlaceCase{"/home/me/photos", "27:254:1:/"},
                                         PlaceCase{"/mnt", "40:0:45:/mnt"},
                                         PlaceCase{"/mnt/sharewolf/a.jpg", "40:0:45:/mnt"},
                                         PlaceCase{"/mnt/share", "71:0:71:/mnt/share"},
                                         PlaceCase{"/mnt/share/2024/a.jpg", "71:0:71:/mnt/share"},
                                         PlaceCase{"/mnt/shared photos/a.jpg", "64:0:64:/mnt/shared photos"},
                                         PlaceCase{"relative/path", ""}, PlaceCase{"", ""}));

TEST(MountPlace, ATableWithoutTheRootNamesNothingForAPathOutsideItsMounts) {
    EXPECT_EQ(MountPlaceIn("21 27 0:20 / /proc rw - proc proc rw\n", "/home"), "");
    EXPECT_EQ(MountPlaceIn("", "/home"), "");
}

// The process's own table: every absolute path lies in some mount, also one
// that does not exist (nothing is looked at but the table). A folder that
// is mounted over, then unmounted lazily while something still waits in it
// (here an open folder) and mounted afresh, is a new place each time.
TEST(MountPlace, AFolderMountedAfreshIsANewPlace) {
    const std::string root = MountPlaceOf("/");
    EXPECT_FALSE(root.empty());
    EXPECT_EQ(MountPlaceOf("/no/such/folder/here"), MountPlaceOf("/no"));

    namespace fs = std::filesystem;
    char pattern[] = "/tmp/mount-place-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string outside = MountPlaceOf(folder);
    if (mount("mount-place", folder.c_str(), "tmpfs", 0, nullptr) != 0) {
        const int error = errno;
        fs::remove(folder);
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << error;
    }
    const std::string first = MountPlaceOf(folder + "/a.jpg");
    EXPECT_NE(first, outside);
    EXPECT_NE(first.find(":" + folder), std::string::npos) << first;
    const int inside = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_GE(inside, 0);
    EXPECT_EQ(umount2(folder.c_str(), MNT_DETACH), 0);
    EXPECT_EQ(MountPlaceOf(folder + "/a.jpg"), outside);
    ASSERT_EQ(mount("mount-place", folder.c_str(), "tmpfs", 0, nullptr), 0);
    const std::string fresh = MountPlaceOf(folder + "/a.jpg");
    EXPECT_NE(fresh, first);
    EXPECT_NE(fresh, outside);
    EXPECT_EQ(umount2(folder.c_str(), MNT_DETACH), 0);
    if (inside >= 0)
        close(inside);
    fs::remove(folder);
}

} // namespace
