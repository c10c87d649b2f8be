#pragma once

#include "framework/core/IQXPreferenceService.h"

#include <cstdint>
#include <memory>
#include <string>

// One typed preference: its key, description, current value and, when a
// default layer defined it, its default value. The preference service owns
// its items and guards them with its own lock; an item is not thread-safe.
class PreferenceItemBase {
public:
    explicit PreferenceItemBase(std::wstring key) : m_key(std::move(key)) {}
    virtual ~PreferenceItemBase() = default;

    virtual QXPreferenceKind GetKind() const = 0;
    // The default value's text (fromDefault) or the current value's, in the
    // preference file's form.
    virtual void ToText(std::wstring& out, bool fromDefault) const = 0;
    // Sets the current value from the file form; with asDefault also the
    // default value and the has-default flag. False (nothing changes) for a
    // text that is not a value of this kind.
    virtual bool FromText(const std::wstring& text, bool asDefault) = 0;
    // Has a default and the current value equals it.
    virtual bool IsDefault() const = 0;
    bool HasDefault() const { return m_hasDefault; }

    const std::wstring& GetKey() const { return m_key; }
    const std::wstring& GetDescription() const { return m_description; }
    void SetDescription(std::wstring description) { m_description = std::move(description); }

protected:
    bool m_hasDefault = false;

private:
    std::wstring m_key;
    std::wstring m_description;
};

// The value handling shared by the four kinds.
template <typename Value, QXPreferenceKind Kind> class PreferenceItemOf : public PreferenceItemBase {
public:
    using PreferenceItemBase::PreferenceItemBase;
    static constexpr QXPreferenceKind kKind = Kind;

    QXPreferenceKind GetKind() const override { return Kind; }
    bool IsDefault() const override { return m_hasDefault && m_current == m_default; }

    const Value& GetCurrent() const { return m_current; }
    const Value& GetDefault() const { return m_default; }
    void SetCurrent(Value value) { m_current = std::move(value); }

protected:
    void Assign(Value value, bool asDefault) {
        if (asDefault) {
            m_default = value;
            m_hasDefault = true;
        }
        m_current = std::move(value);
    }
    Value m_current{};
    Value m_default{};
};

// "true" or "false"; only the exact text "true" reads as true.
class PreferenceItemBoolean final : public PreferenceItemOf<bool, QXPreferenceKind::Boolean> {
public:
    using PreferenceItemOf::PreferenceItemOf;
    void ToText(std::wstring& out, bool fromDefault) const override;
    bool FromText(const std::wstring& text, bool asDefault) override;
};

// Decimal with '-' for negative values. A text that is not a decimal number
// of 32 bits (empty, blanks, '+', other characters, out of range) is refused.
class PreferenceItemInteger final : public PreferenceItemOf<std::int32_t, QXPreferenceKind::Integer> {
public:
    using PreferenceItemOf::PreferenceItemOf;
    void ToText(std::wstring& out, bool fromDefault) const override;
    bool FromText(const std::wstring& text, bool asDefault) override;
};

// The text itself.
class PreferenceItemString final : public PreferenceItemOf<std::wstring, QXPreferenceKind::String> {
public:
    using PreferenceItemOf::PreferenceItemOf;
    void ToText(std::wstring& out, bool fromDefault) const override;
    bool FromText(const std::wstring& text, bool asDefault) override;
};

// The enciphered stored form, never the secret itself. Only the empty text
// or a well-formed stored form (lower-case hexadecimal, whole 8-byte cipher
// blocks) is taken, so a secret typed into a file in clear is refused rather
// than carried along and written back.
class PreferenceItemPassword final : public PreferenceItemOf<std::wstring, QXPreferenceKind::Password> {
public:
    using PreferenceItemOf::PreferenceItemOf;
    void ToText(std::wstring& out, bool fromDefault) const override;
    bool FromText(const std::wstring& text, bool asDefault) override;
    static bool IsStoredForm(const std::wstring& text);
};

// The kind names of the preference files: "boolean", "integer", "string",
// "password" (exact, case-sensitive).
const wchar_t* PreferenceKindText(QXPreferenceKind kind);
bool PreferenceKindFromText(const std::wstring& text, QXPreferenceKind& kind);

// A new item of the kind with the key, no default, no description and the
// kind's empty value; null when it cannot be made.
std::shared_ptr<PreferenceItemBase> MakePreferenceItem(QXPreferenceKind kind, std::wstring key);
