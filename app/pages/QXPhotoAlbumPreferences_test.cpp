/*
 * Checks how stored preference values reach the album page, and the small decisions made from
 * them. The fixture restarts the preference service with one value under all four keys, so a
 * single stored number shows the differing ranges and fallbacks of the readers side by side. The
 * other tests need no service, because they call functions that depend on their arguments alone.
 */
#include "app/pages/QXPhotoAlbumPreferences.h"

#include "framework/core/testing/QXPreferenceTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class QXPhotoAlbumPreferencesTest : public QXPreferenceTestEnvironment {
protected:
    // Starts a preference service whose defaults hold `value` for every
    // album-page preference, or none of them for an empty value.
    void UseValue(const std::string& value) {
        // One test calls this helper several times, so the services of the previous value must be
        // ended before new defaults are written. ASSERT_EQ returns from the function on failure,
        // which is why the helper has to be void.
        ASSERT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        SetUp();
        std::string body;
        if (!value.empty()) {
            for (const char* key : {"autoFilter.kind", "autoFilter.order", "sort.kind", "sort.order"})
                body += std::string("<Pref key=\"glimmerBox.qxPhotoAlbum.") + key + "\" value=\"" + value +
                        "\" kind=\"integer\"/>\n";
        }
        WriteDefaults("", body);
        // The defaults are written before Start, so the new service is created with them already
        // in place.
        ASSERT_EQ(GetServiceManager().RegisterService<IQXPreferenceService>(Start()), QXResult::Ok);
    }
};

TEST_F(QXPhotoAlbumPreferencesTest, ReadersFallBackOutsideTheirRange) {
    struct Case {
        std::string stored;
        std::uint32_t filterKind, filterOrder;
        std::int32_t orderRead;
        std::uint32_t sortKind, sortOrder;
    };
    // The stored 7 separates the cases: the filter kind falls back to 1 and the others to 0, while
    // the returned order is still 7.
    const Case cases[] = {
        {"", 0, 0, 0, 0, 0}, // nothing stored reads as 0, not as the fallback
        {"0", 0, 0, 0, 0, 0}, {"1", 1, 1, 1, 1, 1}, {"2", 2, 0, 2, 2, 0},
        {"3", 3, 0, 3, 3, 0}, {"7", 1, 0, 7, 0, 0}, {"-1", 1, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + c.stored);
        UseValue(c.stored);
        // 99 lies outside all the ranges, so a reader that failed to write its result would be
        // noticed.
        std::uint32_t filterKind = 99, filterOrder = 99, sortKind = 99, sortOrder = 99;
        GetPhotoAlbumAutoFilterKind(filterKind);
        EXPECT_EQ(GetPhotoAlbumAutoFilterOrder(filterOrder), c.orderRead);
        GetPhotoAlbumSortKind(sortKind);
        GetPhotoAlbumSortOrder(sortOrder);
        EXPECT_EQ(filterKind, c.filterKind);
        EXPECT_EQ(filterOrder, c.filterOrder);
        EXPECT_EQ(sortKind, c.sortKind);
        EXPECT_EQ(sortOrder, c.sortOrder);
    }
}

TEST(QXPhotoAlbumGroupOrder, OnlySitesThatAllowItPutTheLatestFirst) {
    struct Case {
        bool canChange;
        std::uint32_t order;
        bool latestFirst, ascendingForPage;
    };
    // The order matters only in the first two rows; without the site's permission both answers are
    // false.
    const Case cases[] = {
        {true, 0, false, true},
        {true, 1, true, false},
        {false, 0, false, false},
        {false, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "can change " << c.canChange << " order " << c.order);
        EXPECT_EQ(IsGroupOrderLatestFirst(c.canChange, c.order), c.latestFirst);
        EXPECT_EQ(IsGroupOrderAscendingForPage(c.canChange, c.order), c.ascendingForPage);
    }
}

TEST(QXPhotoAlbumGroupOrder, EachDisplayOrientationHasItsSizePreference) {
    EXPECT_STREQ(GetThumbnailSizePreferenceKey(0), kPhotoAlbumLandscapeSizeKey);
    EXPECT_STREQ(GetThumbnailSizePreferenceKey(2), kPhotoAlbumLandscapeSizeKey);
    EXPECT_STREQ(GetThumbnailSizePreferenceKey(1), kPhotoAlbumPortraitSizeKey);
    EXPECT_STREQ(GetThumbnailSizePreferenceKey(3), kPhotoAlbumPortraitSizeKey);
    // 4 and -1 lie just outside the known orientations on either side; the null result is compared
    // as a pointer, not as text.
    EXPECT_EQ(GetThumbnailSizePreferenceKey(4), nullptr);
    EXPECT_EQ(GetThumbnailSizePreferenceKey(-1), nullptr);
}

} // namespace
