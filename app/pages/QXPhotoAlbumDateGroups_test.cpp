/*
 * Checks the date grouping from a single time up to the finished script text, and the size of tile
 * batches. The first test follows each time through GetGroupDate, GetGroupKey and
 * GetGroupDisplayHTML in a chosen time zone. The fixture tests fill a fake loader with five items
 * and compare what CollectPhotoGroups and WriteGroupsText produce together. Expected texts are
 * compared in full, so a changed blank in a heading or a different index order makes them fail.
 */
#include "app/pages/QXPhotoAlbumDateGroups.h"
#include "app/pages/testing/QXAlbumPageFakes.h"
#include "framework/core/testing/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qxtesting::ScopedTimeZone;

// GetGroupDate reads the result as UTC, so the local day depends on the zone in force during the
// test.
QXDateTime At(int year, int month, int day, int hour, int minute) {
    return QXDateTime(QXDate(year, month, day),
                      boost::posix_time::hours(hour) + boost::posix_time::minutes(minute));
}

TEST(QXPhotoAlbumDateGroups, EachKindGivesItsKeyAndExactHeading) {
    struct Case {
        const char* zone;
        QXDateTime taken;
        std::uint32_t kind;
        std::wstring key, heading;
    };
    // The last three rows expect nothing at all: a not-a-date-time, an infinite time and the
    // unknown kind 4 each leave the date unset.
    const Case cases[] = {
        // 23:30 UTC is already the next day at UTC+9 (a Sunday).
        {"JST-9", At(2015, 7, 4, 23, 30), kGroupByDay, L"20150705",
         L"<div class=\"date\">     <div class=\"day\">     \t2015<span class=\"sep\">/</span>07<span "
         L"class=\"sep\">/</span>05     </div>     <div class=\"week\">Sunday</div> </div> "},
        {"UTC0", At(2015, 7, 4, 23, 30), kGroupByDay, L"20150704",
         L"<div class=\"date\">     <div class=\"day\">     \t2015<span class=\"sep\">/</span>07<span "
         L"class=\"sep\">/</span>04     </div>     <div class=\"week\">Saturday</div> </div> "},
        {"UTC0", At(2016, 2, 29, 12, 0), kGroupByMonth, L"201602",
         L"<div class=\"datemonth\">     <div class=\"month\">02</div>     <div class=\"rth\">         <div "
         L"class=\"moonthen\">February</div>         <div class=\"year\">2016</div>     </div> </div> "},
        // New Year's Eve in New York is already the new year in UTC.
        {"EST5", At(2021, 1, 1, 3, 0), kGroupByYear, L"2020",
         L"<div class=\"dateyear\"> \t<div class=\"year\">2020</div> </div> "},
        {"UTC0", At(2021, 1, 1, 3, 0), kGroupAll, L"0", L""},
        // A scanned photo from before 1970 keeps its year.
        {"UTC0", At(1965, 3, 10, 8, 0), kGroupByYear, L"1965",
         L"<div class=\"dateyear\"> \t<div class=\"year\">1965</div> </div> "},
        {"UTC0", QXDateTime(), kGroupByDay, L"", L""},
        {"UTC0", QXDateTime(boost::posix_time::pos_infin), kGroupByDay, L"", L""},
        {"UTC0", At(2015, 7, 4, 23, 30), 4, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " kind " + std::to_string(c.kind));
        // The zone has to be in place before GetGroupDate runs, since the conversion to local time
        // happens there.
        ScopedTimeZone zone(c.zone);
        // Starts as not-a-date, which is what the key and heading functions see when GetGroupDate
        // leaves it alone.
        QXDate date;
        GetGroupDate(c.taken, c.kind, date);
        std::wstring key, heading;
        GetGroupKey(date, c.kind, key);
        GetGroupDisplayHTML(date, c.kind, heading);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(heading, c.heading);
    }
}

// Photos 0 and 2 dated, 1 and 3 without a date (3 only created, long ago).
class QXPhotoGroupsTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 5; ++i) {
            auto item = std::make_shared<QXFakeTileItem>();
            // The loader and m_items share each item, so dates set through m_items below are what
            // the loader hands out.
            m_items.push_back(item);
            m_loader.items.push_back(item);
        }
        m_items[0]->taken = At(2014, 5, 6, 10, 0);
        m_items[2]->taken = At(2014, 5, 20, 10, 0);
        m_items[3]->created = At(2013, 1, 2, 10, 0);
        // An hour after item 0 on the same day, so the two share a day group although their
        // indices lie apart.
        m_items[4]->taken = At(2014, 5, 6, 11, 0);
    }
    // Runs one batch as a whole: collects into a fresh map, then writes it, so nothing carries
    // over between calls.
    std::wstring Text(std::uint32_t first, std::uint32_t count, std::uint32_t kind, bool latestFirst) {
        QXPhotoGroupMap groups;
        CollectPhotoGroups(m_loader, first, count, kind, groups);
        std::wstring text;
        WriteGroupsText(groups, kind, latestFirst, text);
        return text;
    }

    // Fixes the zone so that the expected dates do not depend on the machine running the test.
    ScopedTimeZone m_zone{"UTC0"};
    std::vector<std::shared_ptr<QXFakeTileItem>> m_items;
    QXFakeAlbumLoader m_loader;
};

TEST_F(QXPhotoGroupsTextTest, GroupsAreWrittenInDateOrderWithTheUndatedLast) {
    struct Case {
        std::uint32_t first, count, kind;
        bool latestFirst;
        std::wstring text;
    };
    // Item 1 has neither time; its group keeps an empty key and heading whatever the kind, and
    // changes only its place with the direction.
    const std::wstring undated = L"{'uid':'','dsp':'',items:[{'uid':'1'}]}";
    // The headings here contain a backslash and a t where the previous test has a real tab,
    // because the writer escapes them for the script string.
    const Case cases[] = {
        {0, 5, kGroupAll, false,
         L"{'uid':'0','dsp':'',items:[{'uid':'0'},{'uid':'2'},{'uid':'3'},{'uid':'4'}]}," + undated},
        {0, 5, kGroupAll, true,
         undated + L",{'uid':'0','dsp':'',items:[{'uid':'0'},{'uid':'2'},{'uid':'3'},{'uid':'4'}]}"},
        {0, 5, kGroupByYear, false,
         L"{'uid':'2013','dsp':'<div class=\"dateyear\"> \\t<div class=\"year\">2013</div> </div> "
         L"',items:[{'uid':'3'}]},"
         L"{'uid':'2014','dsp':'<div class=\"dateyear\"> \\t<div class=\"year\">2014</div> </div> "
         L"',items:[{'uid':'0'},{'uid':'2'},{'uid':'4'}]}," +
             undated},
        // A batch in the middle of the run; an index past the loader's items is left out.
        {2, 5, kGroupByYear, true,
         L"{'uid':'2014','dsp':'<div class=\"dateyear\"> \\t<div class=\"year\">2014</div> </div> "
         L"',items:[{'uid':'2'},{'uid':'4'}]},"
         L"{'uid':'2013','dsp':'<div class=\"dateyear\"> \\t<div class=\"year\">2013</div> </div> "
         L"',items:[{'uid':'3'}]}"},
        {0, 0, kGroupByDay, false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.first << "+" << c.count << " kind " << c.kind << " latest " << c.latestFirst);
        EXPECT_EQ(Text(c.first, c.count, c.kind, c.latestFirst), c.text);
    }
}

TEST_F(QXPhotoGroupsTextTest, DayGroupsKeepTheirKeyAcrossBatches) {
    // Items 0 and 4 are collected into separate maps, which shows that the key comes from the date
    // alone and not from the rest of the batch.
    std::wstring firstBatch = Text(0, 1, kGroupByDay, false);
    std::wstring secondBatch = Text(4, 1, kGroupByDay, false);
    // The 18 characters are 8 up to the opening quote of the key, 8 digits, the closing quote and
    // the comma.
    EXPECT_EQ(firstBatch.substr(0, 18), L"{'uid':'20140506',");
    EXPECT_EQ(secondBatch.substr(0, 18), L"{'uid':'20140506',");
}

TEST(QXPhotoAlbumDateGroups, BatchesHoldAHundredAtMostWithoutWrapping) {
    struct Case {
        std::uint32_t first, count, next, size;
    };
    // In the last two rows a 32-bit end would wrap to 0x10 and 0xFFFFFFEF, both at or below
    // `next`, and the size would come out as 0 instead of 32 and 100.
    const Case cases[] = {
        {0, 250, 0, 100},
        {0, 250, 100, 100},
        {0, 250, 200, 50},
        {0, 250, 250, 0},
        {40, 10, 40, 10},
        {40, 10, 39, 0},
        {0, 0, 0, 0},
        {0xFFFFFFF0u, 0x20, 0xFFFFFFF0u, 0x20}, // the run's end lies past 32 bits
        {0xFFFFFFF0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "+" << c.count << " at " << c.next);
        EXPECT_EQ(GetEmptyTileBatchSize(c.first, c.count, c.next), c.size);
    }
}

} // namespace
