/*
 * Checks the language rule twice against one table: first by handing each row's values straight to
 * the function, then by placing them in the environment and asking the locale service. A new row
 * in the table is therefore tried both ways. Failures name the row through Describe.
 */
#include "framework/core/QXLocaleLanguage.h"

#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXLocaleService.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using qxtesting::ScopedEnvironment;

// An empty optional stands for an unset variable and an empty string for one set to nothing. The
// rule treats both alike, but they reach it as different inputs.
struct LanguageCase {
    std::optional<std::string> lcAll;
    std::optional<std::string> lcMessages;
    std::optional<std::string> lang;
    int language;
};

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty
// decides; "ja..." is Japanese, everything else English.
const LanguageCase kLanguageCases[] = {
    {std::nullopt, std::nullopt, std::nullopt, kQXLanguageEnglish},
    {std::nullopt, std::nullopt, "ja_JP.UTF-8", kQXLanguageJapanese},
    {std::nullopt, std::nullopt, "ja", kQXLanguageJapanese},
    {std::nullopt, std::nullopt, "ja_JP.eucJP", kQXLanguageJapanese},
    {std::nullopt, std::nullopt, "en_US.UTF-8", kQXLanguageEnglish},
    {std::nullopt, std::nullopt, "zh_TW.UTF-8", kQXLanguageEnglish},
    {std::nullopt, std::nullopt, "C", kQXLanguageEnglish},
    {std::nullopt, std::nullopt, "C.UTF-8", kQXLanguageEnglish},
    {std::nullopt, std::nullopt, "JA_JP", kQXLanguageEnglish},
    {std::nullopt, "ja_JP.UTF-8", "en_US.UTF-8", kQXLanguageJapanese},
    {std::nullopt, "en_GB.UTF-8", "ja_JP.UTF-8", kQXLanguageEnglish},
    {"ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8", kQXLanguageJapanese},
    {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", kQXLanguageEnglish},
    {"POSIX", std::nullopt, "ja_JP.UTF-8", kQXLanguageEnglish},
    // An empty value counts as unset.
    {"", "", "ja_JP.UTF-8", kQXLanguageJapanese},
    {"", "en_US.UTF-8", "ja_JP.UTF-8", kQXLanguageEnglish},
    {"", "", "", kQXLanguageEnglish},
};

std::string Describe(const LanguageCase& row) {
    auto show = [](const std::optional<std::string>& v) {
        return v ? "\"" + *v + "\"" : std::string("unset");
    };
    return "LC_ALL=" + show(row.lcAll) + " LC_MESSAGES=" + show(row.lcMessages) + " LANG=" + show(row.lang);
}

TEST(QXLocaleLanguageTest, LanguageFromTheLocaleVariables) {
    for (const auto& row : kLanguageCases) {
        // The optional is taken by reference, so the pointer leads into the table's own string and
        // stays valid during the call; a copy would leave it dangling.
        auto pointer = [](const std::optional<std::string>& v) { return v ? v->c_str() : nullptr; };
        EXPECT_EQ(LanguageFromLocaleSettings(pointer(row.lcAll), pointer(row.lcMessages), pointer(row.lang)),
                  row.language)
            << Describe(row);
    }
}

// The service reads the process's environment at every call.
TEST(QXLocaleLanguageTest, TheServiceFollowsTheEnvironment) {
    // One service serves all rows, so a language remembered from an earlier row would show up as a
    // failure.
    QXLocaleService service;
    for (const auto& row : kLanguageCases) {
        // All three variables are given for each row, the unset ones too, so that the locale of
        // the machine running the test does not decide. The three objects live to the end of the
        // loop body, past both service calls.
        ScopedEnvironment lcAll("LC_ALL", row.lcAll);
        ScopedEnvironment lcMessages("LC_MESSAGES", row.lcMessages);
        ScopedEnvironment lang("LANG", row.lang);
        // No row expects -1 or "previous", so a call that returns Ok without writing its result
        // fails below.
        int language = -1;
        std::wstring code = L"previous";
        EXPECT_EQ(service.GetLanguage(language), QXResult::Ok);
        EXPECT_EQ(service.GetLanguageCode(code), QXResult::Ok);
        EXPECT_EQ(language, row.language) << Describe(row);
        EXPECT_EQ(code, row.language == kQXLanguageJapanese ? L"ja" : L"en") << Describe(row);
    }
}

} // namespace
