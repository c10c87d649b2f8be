/*
 * Joins fields into one text and splits it again. Encoding leaves no '|' inside a field, so
 * splitting before decoding finds only the separators.
 */
#include "framework/core/QXActionFields.h"

namespace {

std::wstring DecodeActionField(const std::wstring& field) {
    std::wstring out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Both characters after the '%' must exist. Decoding is a single pass: "%257C" gives "%7C"
        // and not '|', because the '%' just produced is not looked at again.
        if (field[i] == L'%' && i + 2 < field.size()) {
            std::wstring code = field.substr(i + 1, 2);
            if (code == L"25" || code == L"7C" || code == L"7c") {
                out += code == L"25" ? L'%' : L'|';
                i += 2;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

} // namespace

std::wstring EncodeActionField(const std::wstring& field) {
    std::wstring out;
    out.reserve(field.size());
    for (wchar_t c : field) {
        if (c == L'%')
            out += L"%25";
        else if (c == L'|')
            out += L"%7C";
        else
            out += c;
    }
    return out;
}

std::wstring JoinActionFields(const std::vector<std::wstring>& fields) {
    std::wstring out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0)
            out += L'|';
        out += EncodeActionField(fields[i]);
    }
    return out;
}

std::vector<std::wstring> SplitActionFields(const std::wstring& arguments) {
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = arguments.find(L'|', start);
        // For the last field bar is npos, and substr cuts the oversized count to the end of the
        // text. A '|' at the end thus gives a final empty field.
        fields.push_back(DecodeActionField(arguments.substr(start, bar - start)));
        if (bar == std::wstring::npos)
            return fields;
        start = bar + 1;
    }
}
