/*
 * Splits an action text into name and arguments, with the pointer overload testing for null and
 * leaving the work to the string_view one.
 */
#include "framework/core/QXActionText.h"

bool ParseActionString(const wchar_t* text, std::wstring& name, std::wstring& arguments) {
    if (!text)
        return false;
    return ParseActionString(std::wstring_view(text), name, arguments);
}

bool ParseActionString(std::wstring_view text, std::wstring& name, std::wstring& arguments) {
    // Built apart first: the text may be a view of either out string.
    if (!text.empty() && text.back() == L')') {
        auto open = text.find(L'(');
        if (open != std::wstring_view::npos && open < text.size() - 1) {
            std::wstring head(text.substr(0, open));
            // The 2 stands for the two parentheses: Show(a|b) has 9 characters and open is 4, so 3
            // characters are taken from position 5.
            std::wstring inner(text.substr(open + 1, text.size() - open - 2));
            name = std::move(head);
            arguments = std::move(inner);
            return true;
        }
    }
    name = std::wstring(text);
    return true;
}
