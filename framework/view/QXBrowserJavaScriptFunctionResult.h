#pragma once

#include "framework/view/IQXBrowser.h"

#include <cstdint>

// Receivers of a script function's text result, each writing into a
// variable of the caller, which must outlive the call.

// "true" or "TRUE" give true; any other text (other capitalisations, "1",
// the empty text) gives false. Ok.
class QXBrowserJavaScriptFunctionResultBool final : public IQXBrowserJavaScriptFunctionResult {
public:
    explicit QXBrowserJavaScriptFunctionResultBool(bool* value) : m_value(value) {}
    QXResult SetResult(const std::wstring& text) override;

private:
    bool* m_value;
};

// The text read as an unsigned decimal number of 32 bits: Ok. Any other text
// (empty, signs, spaces, letters, out of range) leaves 0 and gives False.
class QXBrowserJavaScriptFunctionResultUInt final : public IQXBrowserJavaScriptFunctionResult {
public:
    explicit QXBrowserJavaScriptFunctionResultUInt(std::uint32_t* value) : m_value(value) {}
    QXResult SetResult(const std::wstring& text) override;

private:
    std::uint32_t* m_value;
};

// Ignores the text; Ok.
class QXBrowserJavaScriptFunctionResultNoRetValue final : public IQXBrowserJavaScriptFunctionResult {
public:
    QXResult SetResult(const std::wstring&) override { return QXResult::Ok; }
};
