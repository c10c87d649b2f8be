/*
 * Checks that joined fields split back unchanged, and how stray '%' signs are read.
 */
#include "framework/core/QXActionFields.h"

#include <gtest/gtest.h>

namespace {

using Fields = std::vector<std::wstring>;

TEST(QXActionFields, EveryFieldComesBackWhateverItHolds) {
    const Fields cases[] = {
        {L"PhotoAlbum", L"Folder", L"me", L"/trip"},
        {L"PhotoAlbum", L"Folder", L"me", L"/a|b/c|"},
        {L"100%", L"%7C", L"%25", L"%"},
        {L"", L"", L""},
        {L"旅行|写真"},
        {L""},
    };
    // Fields that already look encoded are the hard case: "%7C" is written as "%257C" and must
    // come back as "%7C".
    for (const Fields& fields : cases) {
        std::wstring text = JoinActionFields(fields);
        EXPECT_EQ(SplitActionFields(text), fields) << text;
    }
    EXPECT_EQ(JoinActionFields({L"PhotoAlbum", L"Folder", L"me", L"/a|b"}), L"PhotoAlbum|Folder|me|/a%7Cb");
    EXPECT_EQ(EncodeActionField(L"50%|"), L"50%25%7C");
}

TEST(QXActionFields, ReadingLeavesOtherPercentSignsAlone) {
    // "%41" is no known code, and "%2" and "%" are too short to be one.
    EXPECT_EQ(SplitActionFields(L"a%7cb|%41|%2|%"), (Fields{L"a|b", L"%41", L"%2", L"%"}));
}

} // namespace
