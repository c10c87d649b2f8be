/*
 * Tests the locale service against real XML and DTD files written into a test folder. The fixture
 * writes a framework file and an application file with a DTD for each language, a test then
 * changes or removes some of them, runs Initialize and looks keys up through Text. The language
 * comes from LC_ALL at the time a loader is made, so a test that depends on it sets the variable
 * before Initialize. The last test goes through an activity and the registered service instead of
 * the fixture's own one.
 */
#include "framework/core/QXLocaleService.h"

#include "framework/core/QXLocaleXMLLoader.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXBareActivity.h"
#include "framework/core/testing/QXLocaleTestFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using qxtesting::ScopedEnvironment;

// The XML declaration matters: the loader splices a DTD in at its end mark, and without one the
// entities used in the body would stay undeclared.
std::string StringsFile(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n" + body + "</Root>\n";
}

class QXLocaleServiceTest : public QXLocaleTestFolder {
protected:
    // The framework's and the application's files, English and Japanese.
    void WriteBothFiles() {
        // Holds one case for each filing rule: a repeated key, a missing key, an empty text, an
        // element with another name, nested markup with a comment, a String outside Strings, and a
        // second Strings group.
        Write("templates/Vantile/Strings.xml",
              StringsFile(
                  "<Strings>\n"
                  "  <String key=\"string.QXFrame.000000\">&frame;</String>\n"
                  "  <String key=\"string.QXShared.000000\">framework text</String>\n"
                  "  <String key=\"string.QXFrame.000001\">plain</String>\n"
                  "  <String key=\"string.QXFrame.000001\">second of the same key</String>\n"
                  "  <String>no key</String>\n"
                  "  <String key=\"string.QXFrame.000002\"></String>\n"
                  "  <Other key=\"string.QXOther.000000\">not a String</Other>\n"
                  "  <String key=\"string.QXFrame.000003\">a <B>bold</B> word<!-- note --></String>\n"
                  "</Strings>\n"
                  "<Ignored><String key=\"string.QXIgnored.000000\">outside Strings</String></Ignored>\n"
                  "<Strings><String key=\"string.QXFrame.000004\">second group</String></Strings>\n"));
        // Both languages declare the same entity name with different text, so one XML file gives
        // "Frame" or its Japanese text depending on the loader's language.
        Write("locales/en/templates/Vantile/Strings.dtd", "<!ENTITY frame \"Frame\">");
        Write("locales/ja/templates/Vantile/Strings.dtd", "<!ENTITY frame \"フレーム\">");
        // The QXShared key is in the framework's file too, which is read first, so the text given
        // here is not expected to come out.
        Write("templates/Glimmerbox/Strings.xml",
              StringsFile("<Strings>\n"
                          "  <String key=\"string.QXApp.000000\">&app;</String>\n"
                          "  <String key=\"string.QXShared.000000\">application text</String>\n"
                          "  <String key=\"string.QXApp.000001\">&app; &#37;1&#37;</String>\n"
                          "</Strings>\n"));
        Write("locales/en/templates/Glimmerbox/Strings.dtd", "<!ENTITY app \"Photos\">");
        Write("locales/ja/templates/Glimmerbox/Strings.dtd", "<!ENTITY app \"写真\">");
    }

    // Checks the result code and that a pointer comes back even for NotFound, so a call whose
    // return value is dropped is still a full check. The fallback keeps a null pointer from being
    // made into a wstring after the check has failed.
    std::wstring Text(const std::wstring& key, QXResult expected = QXResult::Ok) {
        const wchar_t* text = nullptr;
        EXPECT_EQ(m_service->GetString(key, text), expected) << ToUTF8(key);
        EXPECT_NE(text, nullptr) << ToUTF8(key);
        return text ? text : L"<null>";
    }

    // Called directly, without being registered anywhere. A test that needs an empty map again
    // puts a new service here.
    std::shared_ptr<QXLocaleService> m_service = std::make_shared<QXLocaleService>();
};

TEST_F(QXLocaleServiceTest, KnownAndUnknownKeysInBothLanguages) {
    WriteBothFiles();
    struct Case {
        const char* locale;
        const wchar_t* frame;
        const wchar_t* app;
    };
    for (const Case& c :
         {Case{"en_US.UTF-8", L"Frame", L"Photos"}, Case{"ja_JP.UTF-8", L"フレーム", L"写真"}}) {
        ScopedEnvironment locale("LC_ALL", c.locale);
        // A new service for each language: filing does not replace a text, so a second Initialize
        // on the same object would keep the English ones.
        m_service = std::make_shared<QXLocaleService>();
        ASSERT_EQ(m_service->Initialize(), QXResult::Ok) << c.locale;
        EXPECT_EQ(Text(L"string.QXFrame.000000"), c.frame);
        EXPECT_EQ(Text(L"string.QXApp.000000"), c.app);
        // Character reference 37 is the percent sign, so the stored text ends in %1%, as in
        // "Photos %1%".
        EXPECT_EQ(Text(L"string.QXApp.000001"), std::wstring(c.app) + L" %1%");
        EXPECT_EQ(Text(L"string.QXUnknown.000000", QXResult::NotFound), L"");
        EXPECT_EQ(Text(L"", QXResult::NotFound), L"");
    }
}

TEST_F(QXLocaleServiceTest, FilingRules) {
    WriteBothFiles();
    ASSERT_EQ(m_service->Initialize(), QXResult::Ok);
    // Within a file and across files, the first text of a key stays: the
    // application cannot change a framework text.
    EXPECT_EQ(Text(L"string.QXFrame.000001"), L"plain");
    EXPECT_EQ(Text(L"string.QXShared.000000"), L"framework text");
    // An empty text is still a text.
    EXPECT_EQ(Text(L"string.QXFrame.000002"), L"");
    // Only the element's own text children count.
    EXPECT_EQ(Text(L"string.QXFrame.000003"), L"a  word");
    // Every Strings group of the root is read, nothing else.
    EXPECT_EQ(Text(L"string.QXFrame.000004"), L"second group");
    // The key is on an element named Other, which LoadStrings passes over.
    Text(L"string.QXOther.000000", QXResult::NotFound);
    // This String is well formed, but its parent is Ignored and not Strings, so the walk does not
    // go down to it.
    Text(L"string.QXIgnored.000000", QXResult::NotFound);
}

// The text handed out is the stored one: the same pointer every time, good
// for the life of the service, and readable from any thread.
TEST_F(QXLocaleServiceTest, TextsStayWhereTheyAre) {
    WriteBothFiles();
    ASSERT_EQ(m_service->Initialize(), QXResult::Ok);
    const wchar_t* first = nullptr;
    ASSERT_EQ(m_service->GetString(L"string.QXApp.000000", first), QXResult::Ok);
    std::vector<std::thread> readers;
    // Has its full size before the threads start, so each thread writes its own element and
    // nothing is reallocated under them. The index is captured by value because the loop goes on
    // changing it.
    std::vector<const wchar_t*> seen(4, nullptr);
    for (std::size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&, i] {
            for (int n = 0; n < 1000; ++n)
                EXPECT_EQ(m_service->GetString(L"string.QXApp.000000", seen[i]), QXResult::Ok);
        });
    for (auto& reader : readers)
        reader.join();
    for (const wchar_t* text : seen)
        EXPECT_EQ(text, first);
    const wchar_t* unknownA = nullptr;
    const wchar_t* unknownB = nullptr;
    EXPECT_EQ(m_service->GetString(L"string.QXNone.000000", unknownA), QXResult::NotFound);
    EXPECT_EQ(m_service->GetString(L"string.QXNone.000001", unknownB), QXResult::NotFound);
    // Two different unknown keys give the same pointer, since the text for a miss is shared and
    // not made for each key.
    EXPECT_EQ(unknownA, unknownB);
}

TEST_F(QXLocaleServiceTest, WithoutTheFrameworkFileNothingIsFiled) {
    WriteBothFiles();
    // The application's file stays in place, so the NotFound below shows that Initialize stopped
    // at the first file and did not go on to the second.
    std::filesystem::remove(m_resources + "/templates/Vantile/Strings.xml");
    EXPECT_EQ(m_service->Initialize(), QXResult::False);
    Text(L"string.QXApp.000000", QXResult::NotFound);
}

TEST_F(QXLocaleServiceTest, AFrameworkFileWithAnotherRootStopsTheLoad) {
    WriteBothFiles();
    // This file is well formed and the loader accepts it; the False comes from the check of the
    // root's name in LoadStrings.
    Write("templates/Vantile/Strings.xml",
          "<?xml version=\"1.0\"?><Strings><String key=\"string.QXFrame.000000\">x</String></Strings>");
    EXPECT_EQ(m_service->Initialize(), QXResult::False);
    Text(L"string.QXFrame.000000", QXResult::NotFound);
    Text(L"string.QXApp.000000", QXResult::NotFound);
}

// The application's file is read after the framework's: its failure leaves
// the framework's texts in place.
TEST_F(QXLocaleServiceTest, AFaultyApplicationFileKeepsTheFrameworkTexts) {
    WriteBothFiles();
    // Without this DTD the entity app is undeclared, so the application's XML file is there but
    // does not load.
    std::filesystem::remove(m_resources + "/locales/en/templates/Glimmerbox/Strings.dtd");
    // The C locale gives English, the language whose DTD was just removed. With Japanese the
    // application's file would still load.
    ScopedEnvironment locale("LC_ALL", "C");
    EXPECT_EQ(m_service->Initialize(), QXResult::False);
    EXPECT_EQ(Text(L"string.QXFrame.000000"), L"Frame");
    Text(L"string.QXApp.000000", QXResult::NotFound);
}

TEST_F(QXLocaleServiceTest, WithoutAnApplicationServiceOnlyTheFrameworkTextsAreFiled) {
    WriteBothFiles();
    auto directories = std::make_shared<QXTestDirectoryService>(m_resources, "");
    EXPECT_EQ(directories->Initialize(), QXResult::Ok);
    // Ends the fixture's services; only a directory service is registered again below. Files can
    // then be found, but Initialize gets no application service after it has filed the framework's
    // texts.
    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
    EXPECT_EQ(GetServiceManager().RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
    ScopedEnvironment locale("LC_ALL", "C");
    EXPECT_EQ(m_service->Initialize(), QXResult::NotAvailable);
    EXPECT_EQ(Text(L"string.QXFrame.000000"), L"Frame");
    Text(L"string.QXApp.000000", QXResult::NotFound);
}

TEST_F(QXLocaleServiceTest, LoadersTakeTheLanguageOfTheMoment) {
    // One service makes both loaders, which shows that the language is read at each call and not
    // kept from the first. German has no language of its own here and gives English.
    for (const char* locale : {"ja_JP.UTF-8", "de_DE.UTF-8"}) {
        ScopedEnvironment variable("LC_ALL", locale);
        std::shared_ptr<IQXLocaleXMLLoader> loader;
        ASSERT_EQ(m_service->CreateXMLLoader(loader), QXResult::Ok);
        // The loader comes back as an interface, so the cast also checks which class was made.
        auto* made = dynamic_cast<QXLocaleXMLLoader*>(loader.get());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetLanguage(), locale[0] == 'j' ? kQXLanguageJapanese : kQXLanguageEnglish);
    }
}

TEST_F(QXLocaleServiceTest, GetLocalizedStringAsksTheRegisteredService) {
    WriteBothFiles();
    // Stays set for the whole test, because the language is read when the activity's start loads
    // the strings.
    ScopedEnvironment locale("LC_ALL", "ja_JP.UTF-8");
    // Asked before the activity exists, the call must still give a pointer that can be read.
    const wchar_t* none = GetLocalizedString(L"string.QXApp.000000");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(std::wstring(none), L"");

    QXBareActivity activity;
    ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
    std::shared_ptr<IQXLocaleService> service;
    // The service can be had as soon as OnCreate is done, although its texts come only with
    // OnStart.
    ASSERT_EQ(GetLocaleService(service), QXResult::Ok);
    std::wstring name;
    EXPECT_EQ(service->GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"QXLocaleService");
    // Before the start step nothing is filed.
    EXPECT_EQ(std::wstring(GetLocalizedString(L"string.QXApp.000000")), L"");
    ASSERT_EQ(activity.OnStart(), QXResult::Ok);
    EXPECT_EQ(std::wstring(GetLocalizedString(L"string.QXApp.000000")), L"写真");
    EXPECT_EQ(std::wstring(GetLocalizedString(L"string.QXFrame.000000")), L"フレーム");
    const wchar_t* unknown = GetLocalizedString(L"string.QXUnknown.000000");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(std::wstring(unknown), L"");
}

} // namespace
