#include "shell/win/LQXCaptionEllipsis.h"

#include "framework/core/QXUtf.h"

#include <gtest/gtest.h>

namespace {

// Every character, the ellipsis included, 10 pixels wide.
int TenPerCharacter(const std::wstring& text) {
    return static_cast<int>(text.size()) * 10;
}

TEST(LQXCaptionEllipsis, LongCaptionsEndInAnEllipsisAtAWordBreak) {
    struct Row {
        std::wstring text;
        int width;
        std::wstring expected;
    };
    const Row rows[] = {
        {L"Summer holiday", 200, L"Summer holiday"},
        {L"Summer holiday", 140, L"Summer holiday"}, // exactly fits
        {L"", 0, L""},
        {L"Summer holiday in Kyoto", 180, L"Summer holiday in\u2026"},
        {L"Summer holiday in Kyoto", 179, L"Summer holiday\u2026"},
        {L"Summer holiday in Kyoto", 150, L"Summer holiday\u2026"},
        {L"Summer holiday in Kyoto", 149, L"Summer\u2026"},
        // Not even the first word fits: it is cut by character.
        {L"Summer holiday in Kyoto", 60, L"Summe\u2026"},
        {L"Supercalifragilistic", 50, L"Supe\u2026"},
        // Nothing but the ellipsis fits, or not even that.
        {L"Summer holiday", 10, L"\u2026"},
        {L"Summer holiday", 0, L"\u2026"},
        // Blanks before the cut go; runs of blanks and leading blanks.
        {L"A  B  C", 40, L"A\u2026"},
        {L"  Hello world", 80, L"  Hello\u2026"},
        {L"Hello \t world again", 90, L"Hello\u2026"},
        // Text that is not Latin is cut the same way, at its blanks.
        {L"\u4eac\u90fd\u306e\u79cb \u7d05\u8449\u306e\u5ead", 60, L"\u4eac\u90fd\u306e\u79cb\u2026"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(EllipsizeAtWord(row.text, row.width, TenPerCharacter), row.expected)
            << ToUTF8(row.text) << " in " << row.width;
}

} // namespace
