// The shipped strings files, read through the real loader in both languages.
#include "framework/core/QXLocaleService.h"
#include "framework/core/QXLocaleXMLLoader.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>

namespace {

using qxtesting::ScopedEnvironment;
using Texts = std::map<std::string, std::string>;

// A variable that is set but empty counts as unset, and the source tree's resources folder is
// used.
std::string ResourceFolder() {
    const char* variable = std::getenv("GLIMMERBOX_RESOURCES");
    return variable && *variable ? variable : std::string(GLIMMERBOX_SOURCE_DIR) + "/resources";
}

// Keys that the program looks up, with the texts used as a format of one
// argument ("%1%").
const char* const kUsedKeys[] = {
    "string.QXHomeView.000000",
    "string.QXHomeView.000001",
    "string.QXHomeView.000002",
    "string.QXHomeView.000003",
    "string.QXHomeView.000004",
    "string.QXHomeView.000005",
    "string.QXHomeView.000006",
    "string.QXHomeView.000007",
    "string.QXHomeView.000008",
    "string.QXHomeView.000009",
    "string.QXHomeView.000010",
    "string.QXHomeView.000011",
    "string.QXNewAccountOthersListView.000000",
    "string.QXNewAccountOthersView.000000",
    "string.QXNewAccountOthersView.000001",
    "string.QXNewAccountOthersView.000002",
    "string.QXPhotoSite500px.000000",
    "string.QXPhotoSiteDropbox.000000",
    "string.QXPhotoSiteFacebook.000000",
    "string.QXPhotoSiteFlickr.000000",
    "string.QXPhotoSiteFlickr.000001",
    "string.QXPhotoSiteFolder.000000",
    "string.QXPhotoSiteMixi.000000",
    "string.QXPhotoSiteOneDrive.000000",
    "string.QXPhotoSitePicasa.000000",
    "string.QXPhotoSiteTumblr.000000",
    "string.QXPhotoSiteOthersBase.000000",
    "string.QXPhotoSiteOthersBase.000001",
    "string.QXPhotoSiteOthersFacebook.000000",
    "string.QXPhotoSiteOthersFacebook.000001",
    "string.QXPhotoSiteOthersMixi.000000",
    "string.QXPhotoSiteOthersPicasa.000000",
    "string.QXPhotoSiteOthersPicasa.000001",
    "string.QXPhotoSlideshowTransitionNormal.000000",
    "string.QXPhotoSlideshowTransitionDissolve.000000",
    "string.QXPhotoSlideshowTransitionSlide.000000",
    "string.QXPhotoSlideshowTransitionMosaic.000000",
    "string.QXWinMFCPhotoSiteFolder.000000",
    "string.QXWinMFCPhotoSiteGoogleDrive.000000",
    "string.QXWinMFCPhotoSiteGoogleDrive.000001",
    "string.QXWinMFCPhotoSiteiCloudPhotos.000000",
    "string.QXWinMFCPhotoSiteiCloudPhotos.000001",
};
// These keys stand in kUsedKeys as well. Here their texts must also contain "%1%", since a
// translation that dropped it would no longer show the argument.
const char* const kFormatKeys[] = {
    "string.QXHomeView.000009",
    "string.QXNewAccountOthersView.000000",
    "string.QXNewAccountOthersView.000001",
};

// Gives each test a directory service over the resource folder and an application service, both
// registered in the shared service manager. ReadFile and ReadBoth turn the strings files into maps
// from key to text, which the first test compares; the second goes through the locale service
// instead.
class QXLocaleResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory service is initialised by hand before it is registered. If that fails, the
        // ASSERT leaves SetUp and the test body does not run.
        auto directories = std::make_shared<QXTestDirectoryService>(ResourceFolder(), m_user.String());
        ASSERT_EQ(directories->Initialize(), QXResult::Ok);
        EXPECT_EQ(GetServiceManager().RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
        EXPECT_EQ(GetServiceManager().RegisterService<IQXApplicationService>(
                      std::make_shared<QXTestApplicationService>(L"Glimmerbox")),
                  QXResult::Ok);
    }
    // Runs after each test, before m_user is destroyed, so the services end while the user folder
    // object still exists. The next test registers its own.
    void TearDown() override { EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok); }

    // Every String of one file as the loader of that language gives it;
    // duplicate keys are a fault of the file.
    static Texts ReadFile(const std::wstring& path, int language) {
        Texts texts;
        QXLocaleXMLLoader loader(language);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns Texts.
        EXPECT_EQ(loader.Load(path), QXResult::Ok) << ToUTF8(path) << " language " << language;
        xmlDocPtr document = nullptr;
        if (loader.GetDocument(document) != QXResult::Ok)
            return texts;
        xmlNode* root = xmlDocGetRootElement(document);
        EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "Root");
        // The outer loop walks the groups under Root, whatever their names, and the inner one
        // their entries. White space between groups is a text node without children, so the inner
        // loop passes over it.
        for (xmlNode* strings = root->children; strings; strings = strings->next) {
            for (xmlNode* string = strings->children; string; string = string->next) {
                // Line breaks and comments between the entries are nodes too and carry no key.
                if (string->type != XML_ELEMENT_NODE)
                    continue;
                // Both libxml2 calls return copies that the caller owns, hence the two xmlFree
                // calls at the end of the body.
                xmlChar* key = xmlGetProp(string, reinterpret_cast<const xmlChar*>("key"));
                xmlChar* text = xmlNodeGetContent(string);
                EXPECT_NE(key, nullptr);
                if (key) {
                    const std::string name = reinterpret_cast<const char*>(key);
                    // A map's emplace leaves an existing entry alone and returns false, so a
                    // repeated key fails here and the first text is kept. Missing content is
                    // stored as an empty text, which the test of all keys then reports.
                    EXPECT_TRUE(texts.emplace(name, text ? reinterpret_cast<const char*>(text) : "").second)
                        << "twice: " << name;
                }
                xmlFree(key);
                xmlFree(text);
            }
        }
        return texts;
    }

    // Merges the two files of one language. They must not share a key; if they do, the test fails
    // and the text of the first file stays.
    static Texts ReadBoth(int language) {
        Texts texts = ReadFile(L"templates/Vantile/Strings.xml", language);
        for (auto& entry : ReadFile(L"templates/Glimmerbox/Strings.xml", language))
            EXPECT_TRUE(texts.insert(entry).second) << "in both files: " << entry.first;
        return texts;
    }

    qxtesting::TemporaryFolder m_user{"qxlocale-user"};
};

// Compares the two languages key by key: form of the key, text present, same set of keys, and the
// keys listed above found in both.
TEST_F(QXLocaleResourcesTest, EveryKeyHasATextInBothLanguages) {
    const Texts english = ReadBoth(kQXLanguageEnglish);
    const Texts japanese = ReadBoth(kQXLanguageJapanese);
    // The whole key must match: "string.QXPhotoSite500px.000000" does, while a number of five
    // digits would not.
    const std::regex keyForm(R"(string\.QX[A-Za-z0-9]+\.[0-9]{6})");
    for (const auto& [language, texts] : {std::pair{"en", &english}, std::pair{"ja", &japanese}}) {
        for (const auto& [key, text] : *texts) {
            EXPECT_TRUE(std::regex_match(key, keyForm)) << key;
            EXPECT_FALSE(text.empty()) << language << " " << key;
            // The text is checked after parsing, so an "&amp;" in the file arrives as "&" and
            // fails as well.
            EXPECT_EQ(text.find('&'), std::string::npos) << language << " " << key << ": " << text;
        }
    }
    // A map iterates in key order, so the two vectors are equal exactly when the key sets are,
    // however the files order their entries.
    std::vector<std::string> englishKeys, japaneseKeys;
    for (const auto& entry : english)
        englishKeys.push_back(entry.first);
    for (const auto& entry : japanese)
        japaneseKeys.push_back(entry.first);
    EXPECT_EQ(englishKeys, japaneseKeys);

    // Equal key sets are not enough, since a key missing from both files would go unnoticed above.
    for (const char* key : kUsedKeys) {
        EXPECT_TRUE(english.count(key)) << "en lacks " << key;
        EXPECT_TRUE(japanese.count(key)) << "ja lacks " << key;
    }
    for (const char* key : kFormatKeys) {
        for (const Texts* texts : {&english, &japanese}) {
            auto it = texts->find(key);
            // Fatal, because the next line dereferences the iterator.
            ASSERT_NE(it, texts->end()) << key;
            EXPECT_NE(it->second.find("%1%"), std::string::npos) << key << ": " << it->second;
        }
    }
    // The Japanese file is a translation, not a copy.
    EXPECT_NE(english.at("string.QXHomeView.000005"), japanese.at("string.QXHomeView.000005"));
}

// The start step's view: the service over the shipped files.
TEST_F(QXLocaleResourcesTest, TheServiceReadsTheShippedFiles) {
    struct Case {
        const char* locale;
        const wchar_t* cancel;
    };
    for (const Case& c : {Case{"en_US.UTF-8", L"Cancel"}, Case{"ja_JP.UTF-8", L"キャンセル"}}) {
        // LC_ALL outranks LC_MESSAGES and LANG, so it settles the language alone. It is set before
        // the service is created and outlasts it, as locals are destroyed in reverse order.
        ScopedEnvironment variable("LC_ALL", c.locale);
        QXLocaleService service;
        ASSERT_EQ(service.Initialize(), QXResult::Ok) << c.locale;
        for (const char* key : kUsedKeys) {
            const wchar_t* text = nullptr;
            EXPECT_EQ(service.GetString(ToWide(key), text), QXResult::Ok) << c.locale << " " << key;
            // This shows only that some text came back; a text in the wrong language would pass.
            EXPECT_NE(std::wstring(text), L"") << c.locale << " " << key;
        }
        const wchar_t* cancel = nullptr;
        // One text is therefore compared word for word, which ties each locale to its own
        // language.
        EXPECT_EQ(service.GetString(L"string.QXHomeView.000005", cancel), QXResult::Ok);
        EXPECT_EQ(std::wstring(cancel), c.cancel);
    }
}

} // namespace
