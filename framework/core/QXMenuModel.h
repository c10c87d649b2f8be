#pragma once

#include "framework/core/IQXAction.h"
#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <memory>
#include <string>
#include <vector>

// The tree of one popup menu, as read from a menu file (see QXMenuFile.h):
// folders hold items, separators and column breaks in order. The enabled
// and checked states are never stored: items ask their action each time a
// menu is built.

enum QXMenuKind : int {
    kQXMenuKindItem = 0,
    kQXMenuKindFolder = 1,
    kQXMenuKindSeparator = 2,
    kQXMenuKindBreak = 3,
};

class IQXMenuBase : public IQXObject {
public:
    virtual QXResult GetKind(int& kind) = 0;
};

class IQXMenuItem : public IQXMenuBase {
public:
    virtual QXResult GetLabel(std::wstring& label) = 0;
    virtual QXResult IsEnabled(bool& enabled) = 0;
    virtual QXResult IsChecked(bool& checked) = 0;
    virtual QXResult Execute() = 0;
};

class IQXMenuFolder : public IQXMenuBase {
public:
    virtual QXResult GetName(std::wstring& name) = 0;
    virtual QXResult IsEnabled(bool& enabled) = 0;
    virtual QXResult GetCount(int& count) = 0;
    // The entry at `index`; False (out untouched) past the end.
    virtual QXResult GetItem(unsigned index, std::shared_ptr<IQXMenuBase>& item) = 0;
    // Appends the entry; False for an empty pointer.
    virtual QXResult AddItem(std::shared_ptr<IQXMenuBase> item) = 0;
};

// An entry bound to an action text such as "SortAlbum(date)". The action is
// looked up once, when the item is made; a name that no action carries
// leaves the item without one: shown disabled, and Execute gives False.
class QXMenuItem final : public IQXMenuItem {
public:
    QXMenuItem(const std::wstring& actionText, std::wstring label);

    QXResult GetKind(int& kind) override;
    QXResult GetLabel(std::wstring& label) override;
    QXResult IsEnabled(bool& enabled) override;
    QXResult IsChecked(bool& checked) override;
    QXResult Execute() override;

    // Whether the action text named a registered action.
    bool HasAction() const { return m_action != nullptr; }

private:
    std::shared_ptr<IQXAction> m_action;
    std::wstring m_arguments;
    std::wstring m_label;
};

class QXMenuFolder final : public IQXMenuFolder {
public:
    explicit QXMenuFolder(std::wstring name) : m_name(std::move(name)) {}

    QXResult GetKind(int& kind) override;
    QXResult GetName(std::wstring& name) override;
    QXResult IsEnabled(bool& enabled) override;
    QXResult GetCount(int& count) override;
    QXResult GetItem(unsigned index, std::shared_ptr<IQXMenuBase>& item) override;
    QXResult AddItem(std::shared_ptr<IQXMenuBase> item) override;

private:
    std::wstring m_name;
    std::vector<std::shared_ptr<IQXMenuBase>> m_entries;
};

// An entry with neither label nor action: a line between entries, or the
// start of a new column. Always enabled; the item operations are not
// implemented.
class QXMenuMark : public IQXMenuItem {
public:
    QXResult GetKind(int& kind) override {
        kind = m_kind;
        return QXResult::Ok;
    }
    QXResult GetLabel(std::wstring&) override { return QXResult::NotImplemented; }
    QXResult IsEnabled(bool& enabled) override {
        enabled = true;
        return QXResult::Ok;
    }
    QXResult IsChecked(bool&) override { return QXResult::NotImplemented; }
    QXResult Execute() override { return QXResult::NotImplemented; }

protected:
    explicit QXMenuMark(QXMenuKind kind) : m_kind(kind) {}

private:
    const QXMenuKind m_kind;
};

class QXMenuSeparator final : public QXMenuMark {
public:
    QXMenuSeparator() : QXMenuMark(kQXMenuKindSeparator) {}
};

class QXMenuBreak final : public QXMenuMark {
public:
    QXMenuBreak() : QXMenuMark(kQXMenuKindBreak) {}
};
