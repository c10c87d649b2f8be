/*
 * Converts typed preference values to and from their file text, and maps each kind to its name and
 * its item class. The FromText methods check the text before they call Assign, so a refused text
 * leaves the current value, the default and the has-default flag as they were.
 * PreferenceKindFromText yields the kind that MakePreferenceItem needs to build the matching item.
 */
#include "framework/core/QXPreferenceItem.h"

#include "framework/core/QXTextHelpers.h"

#include <new>

void PreferenceItemBoolean::ToText(std::wstring& out, bool fromDefault) const {
    out = (fromDefault ? m_default : m_current) ? L"true" : L"false";
}

bool PreferenceItemBoolean::FromText(const std::wstring& text, bool asDefault) {
    // Other texts, such as "TRUE" or an empty one, are not refused: they set false and report
    // success.
    Assign(text == L"true", asDefault);
    return true;
}

void PreferenceItemInteger::ToText(std::wstring& out, bool fromDefault) const {
    out = std::to_wstring(fromDefault ? m_default : m_current);
}

bool PreferenceItemInteger::FromText(const std::wstring& text, bool asDefault) {
    // The files write negative values with '-' and positive ones bare.
    std::int32_t value = 0;
    // The plus sign is ruled out here, whatever the parser makes of it: "+5" fails and "-5" goes
    // on to the parser.
    if ((!text.empty() && text[0] == L'+') || !ParseDecimalInt32(text, value))
        return false;
    Assign(value, asDefault);
    return true;
}

void PreferenceItemString::ToText(std::wstring& out, bool fromDefault) const {
    out = fromDefault ? m_default : m_current;
}

bool PreferenceItemString::FromText(const std::wstring& text, bool asDefault) {
    Assign(text, asDefault);
    return true;
}

void PreferenceItemPassword::ToText(std::wstring& out, bool fromDefault) const {
    // Hands out the stored form as it is; nothing is deciphered here.
    out = fromDefault ? m_default : m_current;
}

bool PreferenceItemPassword::FromText(const std::wstring& text, bool asDefault) {
    if (!IsStoredForm(text))
        return false;
    Assign(text, asDefault);
    return true;
}

bool PreferenceItemPassword::IsStoredForm(const std::wstring& text) {
    // Two digits make a byte, so 16 make one 8-byte block. The empty text passes, as 0 % 16 is 0;
    // 15 digits fail here, and an upper-case "A" fails in the loop.
    if (text.size() % 16 != 0)
        return false;
    for (wchar_t c : text) {
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f')))
            return false;
    }
    return true;
}

const wchar_t* PreferenceKindText(QXPreferenceKind kind) {
    switch (kind) {
    case QXPreferenceKind::Boolean:
        return L"boolean";
    case QXPreferenceKind::Integer:
        return L"integer";
    case QXPreferenceKind::String:
        return L"string";
    case QXPreferenceKind::Password:
        return L"password";
    }
    return L"";
}

bool PreferenceKindFromText(const std::wstring& text, QXPreferenceKind& kind) {
    // Compares with PreferenceKindText, so both directions share one set of names. A new kind must
    // be added to this list as well, or its name will not be read back. Without a match `kind`
    // stays untouched.
    for (QXPreferenceKind k : {QXPreferenceKind::Boolean, QXPreferenceKind::Integer, QXPreferenceKind::String,
                               QXPreferenceKind::Password}) {
        if (text == PreferenceKindText(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

std::shared_ptr<PreferenceItemBase> MakePreferenceItem(QXPreferenceKind kind, std::wstring key) {
    try {
        switch (kind) {
        case QXPreferenceKind::Boolean:
            return std::make_shared<PreferenceItemBoolean>(std::move(key));
        case QXPreferenceKind::Integer:
            return std::make_shared<PreferenceItemInteger>(std::move(key));
        case QXPreferenceKind::String:
            return std::make_shared<PreferenceItemString>(std::move(key));
        case QXPreferenceKind::Password:
            return std::make_shared<PreferenceItemPassword>(std::move(key));
        }
    } catch (const std::bad_alloc&) {
    }
    // Reached when memory runs out and also for a value outside the four kinds.
    return nullptr;
}
