// The menus the album page and the photo slider open from their toolbars,
// as shipped: read in each language, every item bound to an action the
// program registers.
#include "app/pages/QXGlimmerboxApplicationActivity.h"
#include "app/pages/testing/QXTestGlimmerboxApplicationService.h"
#include "app/slideshow/IQXPhotoSlideshowFilterService.h"
#include "app/slideshow/IQXPhotoSlideshowTransitionService.h"
#include "framework/core/QXMenuFile.h"
#include "framework/core/QXMenuModel.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXMenuTesting.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/core/win/QXWinMFCDirectoryService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using qxtesting::ScopedEnvironment;
using qxtesting::TemporaryFolder;

// An unset or an empty GLIMMERBOX_RESOURCES both lead to the source tree's resources folder. The
// tests call this while building the override of that same variable, so a folder chosen outside is
// kept and the fallback is otherwise exported for the code under test.
std::string ResourceFolder() {
    const char* variable = std::getenv("GLIMMERBOX_RESOURCES");
    return variable && *variable ? std::string(variable) : std::string(GLIMMERBOX_SOURCE_DIR) + "/resources";
}

// The letter after the label's single '&'; 0 when it has none or more than
// one.
wchar_t MnemonicOf(const std::wstring& label) {
    // "N&ormal" has its mark at 1 and gives 'o'. A mark at the very end has no letter to read, and
    // "&&" counts as two marks, so both give 0.
    const std::size_t at = label.find(L'&');
    if (at == std::wstring::npos || at + 1 >= label.size() || label.find(L'&', at + 1) != std::wstring::npos)
        return 0;
    // Folding the case makes "&Open" and "&open" collide when the caller looks for repeats.
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(label[at + 1])));
}

// Checks every entry below `folder` and collects the labels in order.
void CheckFolder(IQXMenuFolder& folder, const std::string& where, std::vector<std::wstring>& labels) {
    // The fatal checks return from this call only. After one fails inside a subfolder, the folder
    // above goes on with its next entry, and the list of labels may then be short.
    int count = 0;
    ASSERT_EQ(folder.GetCount(count), QXResult::Ok);
    // A fresh set for each folder: a letter must be unique among its neighbours, but a submenu may
    // use it again.
    std::set<wchar_t> mnemonics;
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<IQXMenuBase> entry;
        ASSERT_EQ(folder.GetItem(static_cast<unsigned>(i), entry), QXResult::Ok);
        int kind = -1;
        ASSERT_EQ(entry->GetKind(kind), QXResult::Ok);
        std::wstring label;
        if (kind == kQXMenuKindItem) {
            auto item = std::dynamic_pointer_cast<QXMenuItem>(entry);
            ASSERT_NE(item, nullptr);
            ASSERT_EQ(item->GetLabel(label), QXResult::Ok);
            EXPECT_TRUE(item->HasAction()) << where << ": " << ToUTF8(label) << " names no registered action";
        } else if (kind == kQXMenuKindFolder) {
            auto sub = std::dynamic_pointer_cast<IQXMenuFolder>(entry);
            ASSERT_EQ(sub->GetName(label), QXResult::Ok);
            // A folder's contents are collected before its own name: a folder A holding B and C
            // adds B, C, A. Both languages are walked the same way, so equal positions mean the
            // same entry.
            CheckFolder(*sub, where + "/" + ToUTF8(label), labels);
        } else {
            // Entries of other kinds have no label to read here, so they skip the mnemonic checks
            // and the list.
            continue;
        }
        const wchar_t mnemonic = MnemonicOf(label);
        EXPECT_NE(mnemonic, 0) << where << ": " << ToUTF8(label) << " wants one mnemonic";
        // A label without a usable mnemonic inserts 0, so a second one in the same folder fails
        // here too.
        EXPECT_TRUE(mnemonics.insert(mnemonic).second)
            << where << ": " << ToUTF8(label) << " repeats a mnemonic";
        labels.push_back(label);
    }
}

// The services and actions as the program's create step makes them, over
// the shipped resource folder.
class QXPageMenusTest : public ::testing::Test {
protected:
    // The application service is registered before the activity's create steps run, and the
    // directory service is initialized only after its registration. A fatal failure stops the
    // steps that follow, but TearDown still runs.
    void SetUp() override {
        SetUiThreadToCurrent(); // the services end on the UI thread
        auto& manager = GetServiceManager();
        ASSERT_EQ(manager.RegisterService<IQXApplicationService>(
                      std::make_shared<QXTestGlimmerboxApplicationService>()),
                  QXResult::Ok);
        ASSERT_EQ(activity.OnCreate(), QXResult::Ok);            // the framework's actions
        ASSERT_EQ(activity.OnCreateApplication(), QXResult::Ok); // the application's
        auto directories = std::make_shared<QXWinMFCDirectoryService>();
        ASSERT_EQ(manager.RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
        ASSERT_EQ(directories->Initialize(), QXResult::Ok);
    }
    // Runs before the members below are destroyed, so the services end while the data folder and
    // the environment overrides are still in place.
    void TearDown() override { EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok); }

    // The order of these members matters: dataHome reads the path of data, so data must be built
    // first, and it is then destroyed after the override that points at it.
    TemporaryFolder data{"qxmenus-app"};
    ScopedEnvironment dataHome{"XDG_DATA_HOME", data.String()};
    ScopedEnvironment resources{"GLIMMERBOX_RESOURCES", ResourceFolder()};
    QXGlimmerboxApplicationActivity activity;
};

TEST_F(QXPageMenusTest, BothMenusReadInEachLanguageWithEveryItemBound) {
    for (const wchar_t* page : {L"PhotoAlbum", L"PhotoSlider"}) {
        const std::wstring path = std::wstring(L"templates/Glimmerbox/views/") + page + L"/menu.xml";
        std::map<std::string, std::vector<std::wstring>> labels;
        for (const char* locale : {"en_US.UTF-8", "ja_JP.UTF-8"}) {
            const std::string where = ToUTF8(page) + " in " + locale;
            SCOPED_TRACE(where);
            // Set before the menu is read and kept until the end of this pass, so the checks run
            // in the same language.
            ScopedEnvironment language("LC_ALL", locale);
            std::shared_ptr<IQXMenuFolder> root;
            ASSERT_TRUE(ReadMenuFile(path, root));
            CheckFolder(*root, where, labels[locale]);
        }
        const auto& english = labels["en_US.UTF-8"];
        const auto& japanese = labels["ja_JP.UTF-8"];
        // Equal sizes are what make the indexing of both lists below valid.
        ASSERT_EQ(english.size(), japanese.size()) << ToUTF8(page);
        // Two empty lists would pass the comparison below without testing anything.
        EXPECT_GE(english.size(), 5u) << ToUTF8(page);
        for (std::size_t i = 0; i < english.size(); ++i)
            EXPECT_NE(english[i], japanese[i]) << ToUTF8(english[i]) << " is not in Japanese";
    }
}

// The label without its mnemonic: "N&ormal" and "ノーマル(&O)" read "Normal"
// and "ノーマル".
std::wstring WithoutMnemonic(std::wstring label) {
    // In "ノーマル(&O)" the bracket is found at 4 and the first four characters are kept. A label that
    // doesn't end in ')' only loses its '&' marks.
    const std::size_t bracket = label.find(L"(&");
    if (bracket != std::wstring::npos && label.back() == L')')
        return label.substr(0, bracket);
    label.erase(std::remove(label.begin(), label.end(), L'&'), label.end());
    return label;
}

// One name per filter and transition in each language: the slider's menu
// names each as the settings pages do (their display names).
TEST(QXPageMenuWordsTest, TheSlidersMenuNamesFiltersAndTransitionsAsTheSettingsPagesDo) {
    for (const char* locale : {"en_US.UTF-8", "ja_JP.UTF-8"}) {
        SCOPED_TRACE(locale);
        SetUiThreadToCurrent();
        TemporaryFolder data{"qxmenus-words"};
        ScopedEnvironment dataHome("XDG_DATA_HOME", data.String());
        ScopedEnvironment resources("GLIMMERBOX_RESOURCES", ResourceFolder());
        ScopedEnvironment language("LC_ALL", locale);
        auto& manager = GetServiceManager();
        ASSERT_EQ(manager.RegisterService<IQXApplicationService>(
                      std::make_shared<QXTestGlimmerboxApplicationService>()),
                  QXResult::Ok);
        // The services end with the case, whatever it found.
        struct Ending {
            // Declared after the overrides and before the activity, so on leaving the pass the
            // activity goes first, then the services end, then the environment and the folder are
            // restored. This also holds when a fatal check returns early.
            ~Ending() { EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok); }
        } ending;
        QXGlimmerboxApplicationActivity activity;
        ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
        ASSERT_EQ(activity.OnCreateApplication(), QXResult::Ok); // the filter and transition services
        ASSERT_EQ(manager.RegisterService<IQXDirectoryService>(std::make_shared<QXWinMFCDirectoryService>()),
                  QXResult::Ok);
        ASSERT_EQ(activity.OnStart(), QXResult::Ok);

        std::shared_ptr<IQXMenuFolder> root;
        ASSERT_TRUE(ReadMenuFile(L"templates/Glimmerbox/views/PhotoSlider/menu.xml", root));
        // The folder's item labels after "Random", in order.
        const auto folderLabels = [&](int index) {
            // A lambda that returns a value can't use the fatal checks. A failed lookup leaves the
            // entry null, the cast then gives null too, and the empty list fails the comparison at
            // the end.
            std::vector<std::wstring> labels;
            std::shared_ptr<IQXMenuBase> entry;
            EXPECT_EQ(root->GetItem(static_cast<unsigned>(index), entry), QXResult::Ok);
            auto folder = std::dynamic_pointer_cast<IQXMenuFolder>(entry);
            if (!folder)
                return labels;
            int count = 0;
            (void)folder->GetCount(count);
            // The services' lists are expected without the random choice, so menu entry 1 answers
            // to their index 0.
            for (int i = 1; i < count; ++i) { // 0: Random
                std::shared_ptr<IQXMenuBase> item;
                int kind = -1;
                std::wstring label;
                // The kind is tested before the cast is used, so an entry that isn't an item is
                // passed over.
                if (folder->GetItem(static_cast<unsigned>(i), item) == QXResult::Ok &&
                    item->GetKind(kind) == QXResult::Ok && kind == kQXMenuKindItem &&
                    std::dynamic_pointer_cast<QXMenuItem>(item)->GetLabel(label) == QXResult::Ok)
                    labels.push_back(WithoutMnemonic(label));
            }
            return labels;
        };
        std::vector<std::wstring> filterNames, transitionNames;
        std::shared_ptr<IQXPhotoSlideshowFilterService> filters;
        ASSERT_EQ(GetPhotoSlideshowFilterService(filters), QXResult::Ok);
        int count = 0;
        ASSERT_EQ(filters->GetFilterCount(count), QXResult::Ok);
        for (int i = 0; i < count; ++i) {
            std::shared_ptr<IQXPhotoSlideshowFilter> filter;
            std::wstring name;
            ASSERT_EQ(filters->GetFilterAt(static_cast<std::uint32_t>(i), filter), QXResult::Ok);
            ASSERT_EQ(filter->GetDisplayName(name), QXResult::Ok);
            filterNames.push_back(name);
        }
        std::shared_ptr<IQXPhotoSlideshowTransitionService> transitions;
        ASSERT_EQ(GetPhotoSlideshowTransitionService(transitions), QXResult::Ok);
        ASSERT_EQ(transitions->GetTransitionCount(count), QXResult::Ok);
        for (int i = 0; i < count; ++i) {
            std::shared_ptr<IQXPhotoSlideshowTransition> transition;
            std::wstring name;
            ASSERT_EQ(transitions->GetTransitionAt(static_cast<std::uint32_t>(i), transition), QXResult::Ok);
            ASSERT_EQ(transition->GetDisplayName(name), QXResult::Ok);
            transitionNames.push_back(name);
        }
        // The numbers are zero-based positions in the menu's root, where entries of every kind
        // count, so moving an entry in menu.xml means changing them. The comparison covers number,
        // order and wording.
        EXPECT_EQ(folderLabels(3), filterNames);
        EXPECT_EQ(folderLabels(4), transitionNames);
        // The comparisons above would also pass if menu and services both fell back to English.
        // These fixed names rule that out; index 6 needs at least seven filters.
        if (std::string(locale) == "ja_JP.UTF-8") {
            // Japanese names, not the English ones.
            EXPECT_EQ(filterNames.front(), L"ノーマル");
            EXPECT_EQ(filterNames[6], L"ハイコントラスト");
        } else {
            EXPECT_EQ(filterNames.front(), L"Normal");
            EXPECT_EQ(filterNames[6], L"High Contrast");
        }
    }
}

} // namespace
