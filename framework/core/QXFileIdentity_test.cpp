// A file's identity: the whole of it tells two files apart while the
// program runs; its stamp, which the program keeps beside what it made of
// the file, holds what a mount of the file's share keeps (size, modification
// and change time) and names the file as it is whether written now or by an
// earlier version, which put the device and inode before it.

#include "framework/core/QXFileIdentity.h"

#include <gtest/gtest.h>

#include <string>

namespace {

QXFileIdentity Identity() {
    QXFileIdentity identity;
    identity.device = 2049;
    identity.inode = 1234567;
    identity.size = 40000;
    identity.modified = {1717243200, 123456789};
    identity.changed = {1717243260, 5};
    return identity;
}

TEST(QXFileIdentity, TheStampHoldsWhatAMountKeepsAndTheWholeTellsFilesApart) {
    const QXFileIdentity identity = Identity();
    EXPECT_EQ(identity.Stamp(), "40000 bytes, written 1717243200.123456789, changed 1717243260.5");
    EXPECT_EQ(identity.Text(), "2049:1234567 " + identity.Stamp());

    QXFileIdentity remounted = identity;
    remounted.device = 51;
    remounted.inode = 3;
    EXPECT_EQ(remounted.Stamp(), identity.Stamp());
    EXPECT_FALSE(remounted == identity) << "the same file to the running program only on its own mount";
    EXPECT_NE(remounted.Token(), identity.Token());
}

TEST(QXFileIdentity, AStampNamesTheFileAsItIs) {
    const QXFileIdentity identity = Identity();
    const std::string own = identity.Stamp();
    struct Case {
        const char* name;
        std::string stamp;
        bool names;
    };
    const Case cases[] = {
        {"its own", own, true},
        {"an earlier version's", "2049:1234567 " + own, true},
        {"an earlier version's, mounted again", "51:3 " + own, true},
        {"another size", "40001 bytes, written 1717243200.123456789, changed 1717243260.5", false},
        {"another modification time", "40000 bytes, written 1717243200.123456788, changed 1717243260.5",
         false},
        {"another change time", "40000 bytes, written 1717243200.123456789, changed 1717243260.6", false},
        {"an earlier version's of another size",
         "2049:1234567 40001 bytes, written 1717243200.123456789, changed 1717243260.5", false},
        {"cut short", own.substr(0, own.size() - 1), false},
        {"something before it", "x " + own, false},
        {"a device without an inode", "2049: " + own, false},
        {"an inode without a device", ":3 " + own, false},
        {"no blank before it", "51:3" + own, false},
        {"a longer change time", own + "0", false},
        {"empty", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(identity.IsStampedBy(c.stamp), c.names) << c.name << ": " << c.stamp;
}

} // namespace
