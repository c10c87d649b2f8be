#include "app/pages/QXHomeScripts.h"

#include "framework/core/QXUtf.h"

#include <gtest/gtest.h>

namespace {

// The update notice's text comes from the locale files: a translation that
// is not a valid format shows as written instead of failing.
TEST(QXHomeScripts, TheNoticeTextTakesTheApplicationsName) {
    struct Case {
        const wchar_t* format;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"A new version of %1% is available.", L"A new version of Glimmerbox is available."},
        {L"%1% %1%", L"Glimmerbox Glimmerbox"},
        {L"Nothing to fill", L"Nothing to fill"},
        {L"", L""},
        {L"100%", L"100%"},
        {L"%2% needs two", L"%2% needs two"},
        {L"%1$s too", L"Glimmerbox too"},
        {L"broken %1", L"broken %1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUTF8(c.format));
        EXPECT_EQ(FormatWithOneArgument(c.format, L"Glimmerbox"), c.expected);
    }
}

} // namespace
