#pragma once

#include "framework/core/IQXAction.h"
#include "framework/core/QXMenuModel.h"
#include "framework/core/QXUtf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Helpers for tests of menu files and menus.
namespace qxtesting {

// A toggle whose state the test sets; notes the arguments it ran with.
class ToggleAction final : public QXAction {
public:
    explicit ToggleAction(const wchar_t* name) : QXAction(name, L"Glimmerbox") {}
    QXResult IsChecked(const std::wstring& arguments, bool& checked) override {
        checked = arguments == checkedArgument;
        return QXResult::Ok;
    }
    QXResult IsEnabled(const std::wstring& arguments, bool& enabled) override {
        enabled = arguments != L"off";
        return QXResult::Ok;
    }
    QXResult Execute(const std::wstring& arguments) override {
        runs.push_back(arguments);
        return QXResult::Ok;
    }
    std::wstring checkedArgument;
    std::vector<std::wstring> runs;
};

// The tree as text: an item is its label, a folder "name[...]", a
// separator "-" and a break "|", entries joined by ",".
inline std::string DescribeMenu(IQXMenuFolder& folder) {
    std::string text;
    int count = 0;
    EXPECT_EQ(folder.GetCount(count), QXResult::Ok);
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<IQXMenuBase> entry;
        EXPECT_EQ(folder.GetItem(static_cast<unsigned>(i), entry), QXResult::Ok);
        int kind = -1;
        EXPECT_EQ(entry->GetKind(kind), QXResult::Ok);
        if (i)
            text += ",";
        std::wstring label;
        switch (kind) {
        case kQXMenuKindItem:
            EXPECT_EQ(std::dynamic_pointer_cast<IQXMenuItem>(entry)->GetLabel(label), QXResult::Ok);
            text += ToUTF8(label);
            break;
        case kQXMenuKindFolder: {
            auto sub = std::dynamic_pointer_cast<IQXMenuFolder>(entry);
            EXPECT_EQ(sub->GetName(label), QXResult::Ok);
            text += ToUTF8(label) + "[" + DescribeMenu(*sub) + "]";
            break;
        }
        case kQXMenuKindSeparator:
            text += "-";
            break;
        case kQXMenuKindBreak:
            text += "|";
            break;
        default:
            text += "?";
        }
    }
    return text;
}

// A menu file with an XML declaration around `body`.
inline std::string MenuFile(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body + "\n";
}

} // namespace qxtesting
