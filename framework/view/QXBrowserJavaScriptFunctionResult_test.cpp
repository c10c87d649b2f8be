/*
 * Checks the three receivers of script results by handing each a text and comparing both the
 * returned result and the caller's variable. The variable starts with a value that differs from
 * the expected one, so a receiver that wrote nothing would be noticed.
 */
#include "framework/view/QXBrowserJavaScriptFunctionResult.h"

#include <gtest/gtest.h>

namespace {

TEST(QXBrowserJavaScriptFunctionResult, BoolIsTrueOnlyForTrueInLowerOrUpperCase) {
    const struct {
        const wchar_t* text;
        bool value;
    } cases[] = {{L"true", true}, {L"TRUE", true},   {L"True", false},  {L"tRUE", false}, {L"1", false},
                 {L"", false},    {L" true", false}, {L"true ", false}, {L"false", false}};
    for (const auto& c : cases) {
        bool value = !c.value; // every call sets the variable
        QXBrowserJavaScriptFunctionResultBool receiver(&value);
        EXPECT_EQ(receiver.SetResult(c.text), QXResult::Ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(QXBrowserJavaScriptFunctionResult, UIntReadsUnsignedDecimal32Bit) {
    // Leading zeros are accepted, so 007 gives 7. The limit is tested on both sides: 4294967295
    // fits, 4294967296 does not, and the 23 digits after it would overflow even 64 bits.
    const struct {
        const wchar_t* text;
        QXResult result;
        std::uint32_t value;
    } cases[] = {
        {L"42", QXResult::Ok, 42},
        {L"0", QXResult::Ok, 0},
        {L"007", QXResult::Ok, 7},
        {L"4294967295", QXResult::Ok, 4294967295u},
        {L"4294967296", QXResult::False, 0},
        {L"99999999999999999999999", QXResult::False, 0},
        {L"", QXResult::False, 0},
        {L"4x", QXResult::False, 0},
        {L" 42", QXResult::False, 0},
        {L"42 ", QXResult::False, 0},
        {L"-1", QXResult::False, 0},
        {L"+1", QXResult::False, 0},
        {L"\x0664\x0662", QXResult::False, 0}, // digits of another script
    };
    for (const auto& c : cases) {
        // No case expects 123, so the zeros below prove that a refused text resets the variable.
        std::uint32_t value = 123;
        QXBrowserJavaScriptFunctionResultUInt receiver(&value);
        EXPECT_EQ(receiver.SetResult(c.text), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(QXBrowserJavaScriptFunctionResult, NoRetValueIgnoresTheTextAndNullVariablesAreRefused) {
    QXBrowserJavaScriptFunctionResultNoRetValue ignore;
    EXPECT_EQ(ignore.SetResult(L"anything"), QXResult::Ok);
    // The texts are valid ones, so the refusal comes from the null pointer alone.
    QXBrowserJavaScriptFunctionResultBool noBool(nullptr);
    EXPECT_EQ(noBool.SetResult(L"true"), QXResult::NullArgument);
    QXBrowserJavaScriptFunctionResultUInt noUInt(nullptr);
    EXPECT_EQ(noUInt.SetResult(L"1"), QXResult::NullArgument);
}

} // namespace
