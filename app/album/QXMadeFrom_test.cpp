// A tile's time, where its file system keeps no user attributes, is its
// photo's modification time as that file system stores it: the same, or cut
// to the precision it keeps.

#include "app/album/QXMadeFrom.h"

#include <gtest/gtest.h>

namespace {

TEST(QXMadeFrom, AStoredTimeIsTheGivenOneOrItCutToItsFileSystemsPrecision) {
    const timespec given{1717243200, 123456789};
    struct Case {
        const char* name;
        timespec stored;
        bool same;
    };
    const Case cases[] = {
        {"as given", given, true},
        {"whole microseconds", {1717243200, 123456000}, true},
        {"hundreds of nanoseconds", {1717243200, 123456700}, true},
        {"whole seconds", {1717243200, 0}, true},
        {"another second", {1717243201, 123456789}, false},
        {"a nanosecond later", {1717243200, 123456790}, false},
        {"a nanosecond earlier", {1717243200, 123456788}, false},
        {"another microsecond", {1717243200, 123455000}, false},
        {"a later microsecond", {1717243200, 123457000}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsStoredTimeOf(c.stored, given), c.same) << c.name;
}

} // namespace
