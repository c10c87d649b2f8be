#include "app/album/QXPhotoAlbumDataLoaderSite.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/QXPhotoItemSort.h"
#include "framework/core/testing/QXPreferenceTestEnvironment.h"

#include <atomic>
#include <set>

#include <gtest/gtest.h>

namespace {

struct Fixture {
    const wchar_t* id;
    const wchar_t* title;
    const wchar_t* taken; // empty for none
    const wchar_t* created;
    std::uint64_t size;
};

// Five photos: B has only a created time, C and E have no date at all; C and
// D have the same size; titles mix case, a prefix and a letter past ASCII.
const Fixture kPhotos[] = {
    {L"A", L"b", L"2020-01-02 10:00:00", L"", 30},
    {L"B", L"B", L"", L"2019-05-05 08:00:00", 10},
    {L"C", L"bb", L"", L"", 20},
    {L"D", L"a", L"2021-01-01 00:00:00", L"2000-01-01 00:00:00", 20},
    {L"E", L"\u00e9", L"", L"", 5},
};

QXPhotoItemList MakePhotos() {
    QXPhotoItemList items;
    for (const Fixture& f : kPhotos) {
        auto item = std::make_shared<QXPhotoItemCache>();
        (void)item->SetId(f.id); // records always answer Ok
        (void)item->SetTitle(f.title);
        QXDateTime taken, created;
        if (*f.taken) {
            EXPECT_TRUE(ParseDateTime(f.taken, taken));
        }
        if (*f.created) {
            EXPECT_TRUE(ParseDateTime(f.created, created));
        }
        (void)item->SetTakenTime(taken);
        (void)item->SetCreatedTime(created);
        (void)item->SetFileSize(f.size);
        items.push_back(item);
    }
    return items;
}

// "B|A|CE": B, then A, then C and E in either order.
void ExpectGroups(const QXPhotoItemList& items, const std::wstring& groups) {
    std::vector<std::set<wchar_t>> expected(1);
    for (wchar_t c : groups) {
        if (c == L'|')
            expected.emplace_back();
        else
            expected.back().insert(c);
    }
    std::size_t at = 0;
    for (const auto& group : expected) {
        std::set<wchar_t> seen;
        for (std::size_t i = 0; i < group.size() && at < items.size(); ++i, ++at) {
            std::wstring id;
            (void)items[at]->GetId(id);
            seen.insert(id.empty() ? L'?' : id[0]);
        }
        EXPECT_EQ(seen, group) << "group ending at " << at;
    }
    EXPECT_EQ(at, items.size());
}

TEST(QXPhotoItemSort, EveryKindInBothOrders) {
    struct Case {
        QXPhotoSortKind kind;
        bool descending;
        std::wstring groups;
    };
    const Case cases[] = {
        {QXPhotoSortKind::SiteOrder, false, L"A|B|C|D|E"},
        {QXPhotoSortKind::SiteOrder, true, L"A|B|C|D|E"},
        // UTF-16 units, no case folding: upper case first, a prefix before its extensions.
        {QXPhotoSortKind::Title, false, L"B|D|A|C|E"},
        {QXPhotoSortKind::Title, true, L"E|C|A|D|B"},
        // Taken time, else created time; undated after every date ascending.
        {QXPhotoSortKind::Date, false, L"B|A|D|CE"},
        {QXPhotoSortKind::Date, true, L"CE|D|A|B"},
        {QXPhotoSortKind::FileSize, false, L"E|B|CD|A"},
        {QXPhotoSortKind::FileSize, true, L"A|CD|B|E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << static_cast<int>(c.kind) << (c.descending ? " desc" : " asc"));
        auto items = MakePhotos();
        SortPhotoItems(items, c.kind, c.descending);
        ExpectGroups(items, c.groups);
    }
    for (std::int32_t value : {-1, 0, 4, 100})
        EXPECT_EQ(ToPhotoSortKind(value), QXPhotoSortKind::SiteOrder) << value;
}

// Photos whose keys are equal keep the order they came in, in both
// directions, also in runs long enough for a sort that is not stable to mix
// them up.
TEST(QXPhotoItemSort, EqualKeysKeepTheirOrder) {
    QXPhotoItemList items;
    std::vector<std::wstring> ids;
    for (int i = 0; i < 64; ++i) {
        auto item = std::make_shared<QXPhotoItemCache>();
        ids.push_back(std::to_wstring(i));
        (void)item->SetId(ids.back()); // records always answer Ok
        (void)item->SetTitle(i % 2 ? L"odd" : L"even");
        items.push_back(item);
    }
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        auto sorted = items;
        SortPhotoItems(sorted, QXPhotoSortKind::Title, descending);
        std::vector<std::wstring> seen, expected;
        for (const auto& item : sorted) {
            std::wstring id;
            (void)item->GetId(id);
            seen.push_back(id);
        }
        for (int parity : descending ? std::vector<int>{1, 0} : std::vector<int>{0, 1})
            for (int i = parity; i < 64; i += 2)
                expected.push_back(ids[i]);
        EXPECT_EQ(seen, expected);
    }
}

// A title that changes at every read, as a getter reading a changing file
// may: each key is read once, so the sort stays well defined.
TEST(QXPhotoItemSort, EachKeyIsReadOncePerSort) {
    class Restless : public QXPhotoItemCache {
    public:
        QXResult GetTitle(std::wstring& title) override {
            title = std::to_wstring(1000 - reads.fetch_add(1) * 7 % 1000);
            return QXResult::Ok;
        }
        std::atomic<int> reads{0};
    };
    QXPhotoItemList items;
    std::vector<std::shared_ptr<Restless>> restless;
    for (int i = 0; i < 200; ++i) {
        restless.push_back(std::make_shared<Restless>());
        restless.back()->reads = i;
        items.push_back(restless.back());
    }
    SortPhotoItems(items, QXPhotoSortKind::Title, false);
    EXPECT_EQ(items.size(), 200u);
    for (const auto& item : restless)
        EXPECT_EQ(item->reads.load() - static_cast<int>(&item - &restless[0]), 1);
}

class QXPhotoSortPreferencesTest : public QXPreferenceTestEnvironment {
protected:
    void UseSort(const std::string& kind, const std::string& order) {
        ASSERT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        SetUp();
        WriteDefaults("",
                      "<Pref key=\"glimmerBox.qxPhotoAlbum.sort.kind\" value=\"" + kind +
                          "\" kind=\"integer\"/>\n<Pref key=\"glimmerBox.qxPhotoAlbum.sort.order\" value=\"" +
                          order + "\" kind=\"integer\"/>\n");
        ASSERT_EQ(GetServiceManager().RegisterService<IQXPreferenceService>(Start()), QXResult::Ok);
    }
};

TEST_F(QXPhotoSortPreferencesTest, TheAlbumPreferencesChooseKindAndOrder) {
    struct Case {
        std::string kind, order;
        std::wstring groups;
    };
    const Case cases[] = {
        {"1", "0", L"B|D|A|C|E"}, {"1", "1", L"E|C|A|D|B"}, {"1", "7", L"B|D|A|C|E"},
        {"3", "-1", L"E|B|CD|A"}, {"4", "1", L"A|B|C|D|E"}, {"0", "1", L"A|B|C|D|E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + c.kind + " order " + c.order);
        UseSort(c.kind, c.order);
        auto items = MakePhotos();
        QXPhotoAlbumDataLoaderSite::SortItems(items);
        ExpectGroups(items, c.groups);
    }
}

} // namespace
