/*
 * Fills toolbars through Add and reads them back by count and index, as a user of the interface
 * would. The tests cover order, copying and refused arguments, and preset outputs show whether a
 * refused call wrote anything.
 */
#include "framework/view/QXToolbar.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> ReadAll(IQXToolbar& toolbar) {
    // If GetCount left this at -1, the loop would not run and the result would be empty.
    int count = -1;
    EXPECT_EQ(toolbar.GetCount(count), QXResult::Ok);
    std::vector<std::wstring> items;
    for (int i = 0; i < count; ++i) {
        std::wstring item;
        EXPECT_EQ(toolbar.GetItem(static_cast<unsigned int>(i), item), QXResult::Ok);
        items.push_back(item);
    }
    return items;
}

TEST(QXToolbarTest, NewToolbarIsEmptyAndRefusesEveryIndex) {
    auto toolbar = std::make_shared<QXToolbar>();
    std::shared_ptr<IQXToolbar> reader = toolbar;
    int count = -1;
    EXPECT_EQ(reader->GetCount(count), QXResult::Ok);
    EXPECT_EQ(count, 0);
    // UINT_MAX is what -1 becomes as an unsigned index, so a negative index from a caller is
    // refused too.
    for (unsigned int index : {0u, 1u, UINT_MAX}) {
        std::wstring item = L"untouched";
        EXPECT_EQ(reader->GetItem(index, item), QXResult::InvalidArgument) << index;
        EXPECT_EQ(item, L"untouched");
    }
}

TEST(QXToolbarTest, ItemsComeBackInInsertionOrderWithDuplicatesAndEmptyTexts) {
    auto toolbar = std::make_shared<QXToolbar>();
    const std::vector<std::wstring> added = {L"ShowNewAccountView",
                                             L"ShowEditAccountView",
                                             L"",
                                             L"ShowNewAccountView",
                                             L"ShowView(PhotoAlbum|dropbox|1234)",
                                             L"Caf\u00e9 \U0001F4F7"};
    for (const auto& text : added)
        ASSERT_EQ(toolbar->Add(text.c_str()), QXResult::Ok);
    EXPECT_EQ(ReadAll(*toolbar), added);
}

TEST(QXToolbarTest, GetItemReplacesOutAndRefusesIndexEqualToCount) {
    auto toolbar = std::make_shared<QXToolbar>();
    ASSERT_EQ(toolbar->Add(L"A"), QXResult::Ok);
    ASSERT_EQ(toolbar->Add(L"B"), QXResult::Ok);

    // Old text in the output shows that GetItem replaces it and does not append.
    std::wstring item = L"previous contents";
    EXPECT_EQ(toolbar->GetItem(1, item), QXResult::Ok);
    EXPECT_EQ(item, L"B");

    item = L"untouched";
    EXPECT_EQ(toolbar->GetItem(2, item), QXResult::InvalidArgument);
    EXPECT_EQ(item, L"untouched");
}

TEST(QXToolbarTest, AddCopiesTheTextAndRefusesNull) {
    auto toolbar = std::make_shared<QXToolbar>();
    wchar_t buffer[] = L"RefreshView";
    ASSERT_EQ(toolbar->Add(buffer), QXResult::Ok);
    // The caller's buffer changes after Add; the toolbar must still give "RefreshView", and the
    // refused null must add no item.
    buffer[0] = L'X';

    EXPECT_EQ(toolbar->Add(nullptr), QXResult::NullArgument);
    EXPECT_EQ(ReadAll(*toolbar), std::vector<std::wstring>{L"RefreshView"});
}

} // namespace
