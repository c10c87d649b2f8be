/*
 * Turns the text a script function returned into a bool or an unsigned number, writing a default
 * first so that the caller's variable is set even for unusable text.
 */
#include "framework/view/QXBrowserJavaScriptFunctionResult.h"

#include <limits>

QXResult QXBrowserJavaScriptFunctionResultBool::SetResult(const std::wstring& text) {
    if (!m_value)
        return QXResult::NullArgument;
    *m_value = false;
    if (text == L"true" || text == L"TRUE")
        *m_value = true;
    return QXResult::Ok;
}

QXResult QXBrowserJavaScriptFunctionResultUInt::SetResult(const std::wstring& text) {
    if (!m_value)
        return QXResult::NullArgument;
    *m_value = 0;
    if (text.empty())
        return QXResult::False;
    std::uint64_t number = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return QXResult::False;
        number = number * 10 + static_cast<std::uint64_t>(c - L'0');
        // Checked after every digit, so the sum stays at or below 4294967295 * 10 + 9 and cannot
        // overflow 64 bits, however long the text is.
        if (number > std::numeric_limits<std::uint32_t>::max())
            return QXResult::False;
    }
    *m_value = static_cast<std::uint32_t>(number);
    return QXResult::Ok;
}
