#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <string>

// A named command. The argument text handed to each operation is the text
// between the parentheses of the action text that named it ("" when it had
// none). Actions run on the UI thread.
class IQXAction : public IQXObject {
public:
    // The name the action is registered and invoked under.
    virtual QXResult GetName(std::wstring& name) = 0;
    // The owning domain ("Vantile" for the framework's actions); toolbars
    // find the action's icon by it.
    virtual QXResult GetOwnerName(std::wstring& owner) = 0;
    // Whether a toggle is on.
    virtual QXResult IsChecked(const std::wstring& arguments, bool& checked) = 0;
    // Whether the action can run now.
    virtual QXResult IsEnabled(const std::wstring& arguments, bool& enabled) = 0;
    virtual QXResult Execute(const std::wstring& arguments) = 0;
};

inline constexpr const wchar_t* kFrameworkActionOwner = L"Vantile";

// The common base of actions: a fixed name and owner, no toggle state
// (IsChecked answers NotImplemented and leaves the flag alone) and always
// enabled. The two texts must outlive the action (string literals).
class QXAction : public IQXAction {
public:
    QXAction(const wchar_t* name, const wchar_t* owner) : m_name(name), m_owner(owner) {}

    QXResult GetName(std::wstring& name) override {
        name = m_name;
        return QXResult::Ok;
    }
    QXResult GetOwnerName(std::wstring& owner) override {
        owner = m_owner;
        return QXResult::Ok;
    }
    QXResult IsChecked(const std::wstring&, bool&) override { return QXResult::NotImplemented; }
    QXResult IsEnabled(const std::wstring&, bool& enabled) override {
        enabled = true;
        return QXResult::Ok;
    }

private:
    const wchar_t* m_name;
    const wchar_t* m_owner;
};
