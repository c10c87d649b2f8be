/*
 * Drives a preference service through a real folder of XML files and checks what it holds, returns
 * and writes back. A typical test writes the default files and the user's file, starts a service
 * on them, calls its operations, and then reads the item through Describe or the user's file as
 * raw bytes. A second start in the same test stands for a restart of the application and shows
 * what survived in the file. The files must be in place before the start, since loading happens
 * there. The last tests reach the service through the service manager, the view events, the free
 * functions and an activity.
 */
#include "framework/core/QXXMLPreferenceService.h"

#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXBareActivity.h"
#include "framework/core/testing/QXPreferenceTestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The texts go into the XML exactly as given, so a caller must pass them already escaped, as
// "&lt;a&gt;" for "<a>". The default key "a.k" is the one the merge table describes afterwards.
std::string Pref(const std::string& kind, const std::string& value, const std::string& description,
                 const std::string& key = "a.k") {
    return "  <Pref key=\"" + key + "\" value=\"" + value + "\" kind=\"" + kind + "\" description=\"" +
           description + "\"/>\n";
}

// One item as the service's operations show it: "absent", or the kind, the
// current value, "(default X)" when it has one, and the description.
std::string Describe(IQXPreferenceService& service, const wchar_t* key) {
    // The checks here are EXPECT_ because the ASSERT_ macros leave with a plain return, which does
    // not compile in a function that returns a string. After a failed check the function therefore
    // goes on and still returns a text.
    bool exists = false;
    EXPECT_EQ(service.Exists(key, exists), QXResult::Ok);
    if (!exists)
        return "absent";
    unsigned count = 0;
    EXPECT_EQ(service.GetCount(count), QXResult::Ok);
    // The typed getters refuse a key of another kind, so the kind has to be found first, by
    // walking the listing. Were an existing integer missing from the listing, the start value
    // Boolean would make GetBoolean return False and fail the test.
    QXPreferenceKind kind = QXPreferenceKind::Boolean;
    for (unsigned i = 0; i < count; ++i) {
        std::wstring found;
        QXPreferenceKind k;
        EXPECT_EQ(service.GetItemAt(i, found, k), QXResult::Ok);
        if (found == key)
            kind = k;
    }
    std::string current, fallback;
    switch (kind) {
    // The default is read even for an item that has none: the service then answers Ok with a zero
    // or empty value, and the hasDefault check below keeps it out of the text.
    case QXPreferenceKind::Boolean: {
        bool v = false, d = false;
        EXPECT_EQ(service.GetBoolean(key, v), QXResult::Ok);
        EXPECT_EQ(service.GetDefaultBoolean(key, d), QXResult::Ok);
        current = v ? "true" : "false";
        fallback = d ? "true" : "false";
        break;
    }
    case QXPreferenceKind::Integer: {
        std::int32_t v = 0, d = 0;
        EXPECT_EQ(service.GetInteger(key, v), QXResult::Ok);
        EXPECT_EQ(service.GetDefaultInteger(key, d), QXResult::Ok);
        current = std::to_string(v);
        fallback = std::to_string(d);
        break;
    }
    case QXPreferenceKind::String: {
        std::wstring v, d;
        EXPECT_EQ(service.GetString(key, v), QXResult::Ok);
        EXPECT_EQ(service.GetDefaultString(key, d), QXResult::Ok);
        current = ToUTF8(v);
        fallback = ToUTF8(d);
        break;
    }
    case QXPreferenceKind::Password: {
        std::wstring v, d;
        // Passwords are read with the passphrase "pass", so an item enciphered with another one
        // fails here instead of being described.
        EXPECT_EQ(service.GetPassword(key, L"pass", v), QXResult::Ok);
        EXPECT_EQ(service.GetDefaultPassword(key, L"pass", d), QXResult::Ok);
        current = ToUTF8(v);
        fallback = ToUTF8(d);
        break;
    }
    }
    bool hasDefault = false;
    EXPECT_EQ(service.HasDefault(key, hasDefault), QXResult::Ok);
    std::wstring description;
    EXPECT_EQ(service.GetDescription(key, description), QXResult::Ok);
    // The parts are joined by single spaces even when one is empty. An empty string value gives
    // two spaces, as in "string  u", and an empty description leaves one at the end, as in
    // "integer 1 ". The expected texts depend on this.
    return ToUTF8(PreferenceKindText(kind)) + " " + current +
           (hasDefault ? " (default " + fallback + ")" : "") + " " + ToUTF8(description);
}

class QXXMLPreferenceServiceTest : public QXPreferenceTestEnvironment {};

// The three layers and their merge, one row per rule: the framework's
// default file, the application's default file, the user's file, and what
// the key "a.k" is afterwards.
TEST_F(QXXMLPreferenceServiceTest, ThreeLayerMerge) {
    // The three file members hold Pref lines, not whole documents; an empty one gives that layer
    // no entry. The expected text is what Describe returns for "a.k".
    struct Row {
        const char* rule;
        std::string framework, application, user;
        std::string expected;
    };
    // Two orders run against each other: among defaults the first valid entry wins, within a file
    // and from framework to application, while in the user's file the last one wins. A skipped
    // entry counts as not there, so the layer beneath shows through: "12abc" from the user leaves
    // the framework's 5, and "1e3" from the framework lets the application's 6 in. Kinds and
    // booleans are case sensitive, but with different results: kind "Integer" is skipped, whereas
    // value "True" is accepted and means false. 4294967296 is 2 to the 32nd, too large for 32
    // bits.
    const Row rows[] = {
        {"a framework default is taken", Pref("integer", "5", "fw"), "", "", "integer 5 (default 5) fw"},
        {"an application default is taken", "", Pref("integer", "6", "app"), "", "integer 6 (default 6) app"},
        {"the framework decides over the application", Pref("integer", "5", "fw"),
         Pref("integer", "6", "app"), "", "integer 5 (default 5) fw"},
        {"... also when the kinds differ", Pref("integer", "5", "fw"), Pref("string", "x", "app"), "",
         "integer 5 (default 5) fw"},
        {"a user entry of a new key has no default", "", "", Pref("string", "mine", "u"), "string mine u"},
        {"a user entry replaces a default of its kind, default gone", Pref("integer", "5", "fw"), "",
         Pref("integer", "10", "u"), "integer 10 u"},
        {"... over the application's default too", "", Pref("boolean", "true", "app"),
         Pref("boolean", "false", "u"), "boolean false u"},
        {"a user entry of another kind is ignored", Pref("integer", "5", "fw"), "", Pref("string", "10", "u"),
         "integer 5 (default 5) fw"},
        {"a user entry equal to the default still drops the default", Pref("integer", "5", "fw"), "",
         Pref("integer", "5", "u"), "integer 5 u"},
        {"an unknown kind is skipped", Pref("integer", "5", "fw"), "", Pref("Integer", "10", "u"),
         "integer 5 (default 5) fw"},
        {"a user boolean True reads as false", Pref("boolean", "true", "fw"), "",
         Pref("boolean", "True", "u"), "boolean false u"},
        {"a user integer that is not a number is skipped", Pref("integer", "5", "fw"), "",
         Pref("integer", "12abc", "u"), "integer 5 (default 5) fw"},
        {"a default integer that is not a number leaves the key to the next layer",
         Pref("integer", "1e3", "fw"), Pref("integer", "6", "app"), "", "integer 6 (default 6) app"},
        {"an integer out of 32 bits is skipped", "", "", Pref("integer", "4294967296", "u"), "absent"},
        {"a password in clear is skipped", "", "", Pref("password", "hunter2", "u"), "absent"},
        {"an entry without value is skipped", Pref("integer", "5", "fw"), "",
         "  <Pref key=\"a.k\" kind=\"integer\" description=\"u\"/>\n", "integer 5 (default 5) fw"},
        {"an empty value is a value", "", "", Pref("string", "", "u"), "string  u"},
        {"an entry without kind is skipped", "", "", "  <Pref key=\"a.k\" value=\"1\"/>\n", "absent"},
        {"the description is optional", "", "", "  <Pref key=\"a.k\" value=\"1\" kind=\"integer\"/>\n",
         "integer 1 "},
        {"an entry with an empty key is skipped", "", "", Pref("integer", "1", "u", ""), "absent"},
        {"the first of two default entries of a file counts",
         Pref("integer", "1", "one") + Pref("integer", "2", "two"), "", "", "integer 1 (default 1) one"},
        {"the last of two user entries counts", "", "",
         Pref("integer", "1", "one") + Pref("integer", "2", "two"), "integer 2 two"},
        {"escaped text is read back", "", "", Pref("string", "&lt;a&gt; &amp; &quot;b&quot;", "d&amp;e"),
         "string <a> & \"b\" d&e"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule);
        // Both default files and the user's file are rewritten for each row, before the start that
        // reads them, so that no entry of the previous row is left over.
        WriteDefaults(row.framework, row.application);
        WritePrefs(UserFile(), row.user);
        auto service = Start();
        EXPECT_EQ(Describe(*service, L"a.k"), row.expected);
    }
}

TEST_F(QXXMLPreferenceServiceTest, EntriesOutsidePrefsPrefAreNotRead) {
    WriteDefaults("", "");
    // Three entries in three places: "a.k" inside a Group element, "a.top" directly under Prefs,
    // and "a.c" inside an XML comment. A count of 1 together with "a.top" being present shows that
    // the other two were passed over.
    WriteFile(UserFile(), "<?xml version=\"1.0\"?>\n<Prefs><Group>" + Pref("integer", "1", "") + "</Group>" +
                              Pref("integer", "2", "", "a.top") + "<!-- " + Pref("integer", "3", "", "a.c") +
                              " --></Prefs>");
    auto service = Start();
    unsigned count = 0;
    EXPECT_EQ(service->GetCount(count), QXResult::Ok);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Describe(*service, L"a.top"), "integer 2 ");
}

TEST_F(QXXMLPreferenceServiceTest, FirstStartWritesTheEmptyUserFileAndSecondStartKeepsIt) {
    WriteDefaults(Pref("integer", "5", "fw"), "");
    // The folder must be missing too, not just the file, so that the first start has to make both.
    ASSERT_FALSE(std::filesystem::exists(UserFolder()));
    auto first = Start();
    // A newly made file has CRLF line ends and a Prefs pair on one line, while a saved file has LF
    // only. The save test uses this difference to tell an untouched new file from a written one.
    EXPECT_EQ(ReadFile(UserFile()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Prefs></Prefs>\r\n");
    bool created = false;
    EXPECT_EQ(first->WasUserFileCreated(created), QXResult::Ok);
    EXPECT_TRUE(created);

    // The second start finds the file the first one made. The variable still holds true from the
    // first query, so the false below has to come from the service.
    auto second = Start();
    EXPECT_EQ(second->WasUserFileCreated(created), QXResult::Ok);
    EXPECT_FALSE(created);
    EXPECT_EQ(Describe(*second, L"a.k"), "integer 5 (default 5) fw");
}

TEST_F(QXXMLPreferenceServiceTest, SaveWritesOnlyWhatDiffersFromTheDefaults) {
    // The defaults used here must hold glimmerBox.qxPhotoSlideshow.interval with the value 5 and
    // the description quoted below. A change of either in the resources makes the expected texts
    // of this test wrong.
    UseSourceResources();
    auto service = Start();
    EXPECT_EQ(service->Save(), QXResult::Ok);
    // Nothing changed since the start: the new file stays as it was made.
    EXPECT_EQ(ReadFile(UserFile()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Prefs></Prefs>\r\n");

    // 10 differs from the default 5, so the item is written. Its description comes from the
    // default file and is saved along with it, although only the value was set.
    EXPECT_EQ(service->SetInteger(L"glimmerBox.qxPhotoSlideshow.interval", 10), QXResult::Ok);
    EXPECT_EQ(service->Save(), QXResult::Ok);
    EXPECT_EQ(ReadFile(UserFile()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Prefs>\n"
              "  <Pref key=\"glimmerBox.qxPhotoSlideshow.interval\" value=\"10\" "
              "kind=\"integer\" description=\"Seconds from the start of a slide to the end of "
              "its transition\"/>\n"
              "</Prefs>\n");

    // Back at the default value: nothing to write. An item of the user
    // layer (no default) is written even when its value is empty.
    EXPECT_EQ(service->SetInteger(L"glimmerBox.qxPhotoSlideshow.interval", 5), QXResult::Ok);
    EXPECT_EQ(service->SetString(L"a.new", L""), QXResult::Ok);
    // The line break has to be written as &#10;, because an XML reader turns a raw line break
    // inside an attribute into a space. The description read after the restart below would then no
    // longer match.
    EXPECT_EQ(service->SetDescription(L"a.new", L"line one\nline \"two\" <&>"), QXResult::Ok);
    EXPECT_EQ(service->Save(), QXResult::Ok);
    // A save writes the file anew from the current items rather than adding to it: the interval
    // entry of the previous save is gone now that its value equals the default again.
    EXPECT_EQ(ReadFile(UserFile()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<Prefs>\n"
                                    "  <Pref key=\"a.new\" value=\"\" kind=\"string\" "
                                    "description=\"line one&#10;line &quot;two&quot; &lt;&amp;&gt;\"/>\n"
                                    "</Prefs>\n");

    auto again = Start();
    EXPECT_EQ(Describe(*again, L"a.new"), "string  line one\nline \"two\" <&>");
    EXPECT_EQ(Describe(*again, L"glimmerBox.qxPhotoSlideshow.interval"),
              "integer 5 (default 5) Seconds from the start of a slide to the end of its transition");
}

TEST_F(QXXMLPreferenceServiceTest, AUserValueOverridingADefaultLosesTheDefaultOnTheNextStart) {
    WriteDefaults(Pref("integer", "5", "fw"), "");
    auto service = Start();
    // In the running service the item keeps its default beside the new value 10, and an item with
    // a default cannot be removed: RemoveItem answers False and leaves it.
    EXPECT_EQ(service->SetInteger(L"a.k", 10), QXResult::Ok);
    bool hasDefault = false;
    EXPECT_EQ(service->HasDefault(L"a.k", hasDefault), QXResult::Ok);
    EXPECT_TRUE(hasDefault);
    EXPECT_EQ(service->RemoveItem(L"a.k"), QXResult::False);
    ASSERT_EQ(service->Save(), QXResult::Ok);

    // The saved entry replaces the framework's item on loading, so the default 5 is gone, and "fw"
    // is now the description that was saved with the 10. Without a default the item can be
    // removed, and it is then absent altogether instead of falling back to 5.
    auto next = Start();
    EXPECT_EQ(Describe(*next, L"a.k"), "integer 10 fw");
    EXPECT_EQ(next->RemoveItem(L"a.k"), QXResult::Ok);
    EXPECT_EQ(Describe(*next, L"a.k"), "absent");
}

// A write that the file could not give back at the next start is refused
// and changes nothing; everything accepted comes back after a restart.
TEST_F(QXXMLPreferenceServiceTest, WhatTheFileCannotGiveBackIsRefused) {
    WriteDefaults("", "");
    auto service = Start();
    ASSERT_EQ(service->SetString(L"a.s", L"kept"), QXResult::Ok);
    ASSERT_EQ(service->SetDescription(L"a.s", L"kept"), QXResult::Ok);
    // XML 1.0 has no form for U+0007, for a surrogate on its own or for U+FFFE, not even as a
    // character reference, so none of these three texts could be written in a readable file.
    const std::wstring bell = L"bell\x07";
    const std::wstring surrogate(1, static_cast<wchar_t>(0xD800));
    const std::wstring nonCharacter(1, static_cast<wchar_t>(0xFFFE));
    // Each character takes at least one byte, so this value alone uses up the whole limit and
    // leaves no room for the markup around it.
    const std::wstring tooLong(kQXMaxPreferenceFileBytes, L'x');
    struct Case {
        const char* what;
        std::function<QXResult()> write;
    };
    const Case cases[] = {
        {"control character in a value", [&] { return service->SetString(L"a.s", bell.c_str()); }},
        {"lone surrogate in a value", [&] { return service->SetString(L"a.s", surrogate.c_str()); }},
        {"U+FFFE in a value", [&] { return service->SetString(L"a.s", nonCharacter.c_str()); }},
        {"value too long", [&] { return service->SetString(L"a.s", tooLong.c_str()); }},
        {"control character in a description", [&] { return service->SetDescription(L"a.s", bell.c_str()); }},
        {"description too long", [&] { return service->SetDescription(L"a.s", tooLong.c_str()); }},
        {"control character in a key", [&] { return service->SetInteger((L"a." + bell).c_str(), 1); }},
        {"key too long", [&] { return service->SetBoolean(tooLong.c_str(), true); }},
        {"key of a description too long", [&] { return service->SetDescription(tooLong.c_str(), L"d"); }},
        {"password too long to store",
         [&] {
             // A password is stored as the hex digits of its enciphered bytes and so takes more
             // room than its own length. A quarter of the limit in characters is already refused.
             return service->SetPassword(L"a.p", L"pass",
                                         std::wstring(kQXMaxPreferenceFileBytes / 4, L'p').c_str());
         }},
    };
    for (const Case& c : cases) {
        // The cases share one service. Each is followed by a look at "a.s", so a write that was
        // refused but still changed the item shows up under its own name.
        EXPECT_EQ(c.write(), QXResult::InvalidArgument) << c.what;
        // EXPECT_TRUE on the comparison keeps a failure message short. EXPECT_EQ would print both
        // texts, and a wrongly stored one could be millions of characters long.
        EXPECT_TRUE(Describe(*service, L"a.s") == "string kept kept") << c.what;
    }
    unsigned count = 0;
    EXPECT_EQ(service->GetCount(count), QXResult::Ok);
    EXPECT_EQ(count, 1u); // no refused key was added

    // Near the limit, with characters that take the most room in the file:
    // 6 MiB of quotes, each written as &quot;, and then 4-byte characters.
    // (Both at 1 Mi characters made a file that the reader refused.)
    const std::wstring quotes(1u << 20, L'"');
    // 1,048,576 quotes at six bytes each come to 6,291,456 bytes, or 6 MiB, and are accepted.
    ASSERT_EQ(service->SetString(L"a.quotes", quotes.c_str()), QXResult::Ok);
    // 524,288 characters of four bytes are 2 MiB. That is far less than the accepted quotes, yet
    // it is refused: what counts is the size of the whole file, here over 8 MiB, and not that of
    // the single item.
    EXPECT_EQ(service->SetString(L"a.wide", std::wstring(1u << 19, static_cast<wchar_t>(0x10FFFF)).c_str()),
              QXResult::InvalidArgument);
    // Half as many characters make 1 MiB, and the file of a little over 7 MiB still fits. The key
    // can be added now because the refused call above did not create it.
    const std::wstring wide(1u << 18, static_cast<wchar_t>(0x10FFFF));
    ASSERT_EQ(service->SetString(L"a.wide", wide.c_str()), QXResult::Ok);
    // The escaped size counts here as well: 262,144 ampersands are written as &amp; with five
    // bytes each, 1.25 MiB more, which takes the file past the limit.
    EXPECT_EQ(service->SetDescription(L"a.wide", std::wstring(1u << 18, L'&').c_str()),
              QXResult::InvalidArgument);
    // The tab, carriage return and line feed must come back unchanged. As raw characters in an
    // attribute an XML reader would turn them into spaces.
    ASSERT_EQ(service->SetString(L"a.fine", L"fine \U0001F600 \t\r\n"), QXResult::Ok);
    ASSERT_EQ(service->Save(), QXResult::Ok);
    auto again = Start();
    EXPECT_EQ(Describe(*again, L"a.fine"), "string fine \U0001F600 \t\r\n ");
    EXPECT_EQ(Describe(*again, L"a.s"), "string kept kept");
    std::wstring value;
    EXPECT_EQ(again->GetString(L"a.quotes", value), QXResult::Ok);
    // Compared inside EXPECT_TRUE for the same reason as above: a mismatch would otherwise print
    // two texts of a million characters.
    EXPECT_TRUE(value == quotes);
    EXPECT_EQ(again->GetString(L"a.wide", value), QXResult::Ok);
    EXPECT_TRUE(value == wide);
    bool created = true;
    EXPECT_EQ(again->WasUserFileCreated(created), QXResult::Ok);
    EXPECT_FALSE(created); // read back, not set aside
}

// Saves write the file only when an item changed since the last save that
// went through; a view hidden with nothing changed touches nothing.
TEST_F(QXXMLPreferenceServiceTest, SavesWriteOnlyAfterAChange) {
    WriteDefaults(Pref("integer", "5", "fw"), "");
    auto service = Start();
    // The marker is not XML, which does no harm: the running service works from the items in
    // memory and does not read the file again before it saves.
    const std::string marker = "left as it was";
    struct Step {
        const char* what;
        std::function<void()> change; // null: nothing changes
        bool written;
    };
    // The steps run in this order on one service and lean on each other: the third needs the save
    // of the second, and the removal needs the "a.new" that the step before it made. Setting 7
    // over 7 still counts as a change and is written, so the service goes by the accepted call and
    // does not compare values. The refused write marks nothing as changed.
    const Step steps[] = {
        {"nothing changed since the start", nullptr, false},
        {"a value set", [&] { EXPECT_EQ(service->SetInteger(L"a.k", 7), QXResult::Ok); }, true},
        {"nothing changed since the last save", nullptr, false},
        {"the same value set again", [&] { EXPECT_EQ(service->SetInteger(L"a.k", 7), QXResult::Ok); }, true},
        {"a description set", [&] { EXPECT_EQ(service->SetDescription(L"a.new", L"d"), QXResult::Ok); },
         true},
        {"an item removed", [&] { EXPECT_EQ(service->RemoveItem(L"a.new"), QXResult::Ok); }, true},
        {"a refused write",
         [&] { EXPECT_EQ(service->SetString(L"a.bad", L"\x01"), QXResult::InvalidArgument); }, false},
    };
    for (const Step& step : steps) {
        // The marker goes in before each step, so any write by the service shows as a difference,
        // even one that would repeat the previous file.
        WriteFile(UserFile(), marker);
        // Calling an empty std::function throws std::bad_function_call, so steps without a change
        // must be skipped.
        if (step.change)
            step.change();
        // The hidden view asks for the save. The wait has to stand between this call and the
        // reading of the file, so that the check sees the finished result.
        EXPECT_EQ(service->OnViewHidden(nullptr), QXResult::Ok) << step.what;
        service->WaitForHiddenViewSaves();
        EXPECT_EQ(ReadFile(UserFile()) != marker, step.written) << step.what;
    }
}

// The user's file is opened once at start, however it is then used.
TEST_F(QXXMLPreferenceServiceTest, TheUserFileIsReadOnceAtStart) {
    WriteDefaults(Pref("integer", "5", "fw"), "");
    WritePrefs(UserFile(), Pref("integer", "6", "user"));
    // Non-blocking, so that the reading loop ends: once the queue is empty, read returns -1
    // instead of waiting for another event.
    int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    // The watch needs an existing file, and it is added only after WritePrefs so that the test's
    // own opening of the file does not reach the queue.
    ASSERT_GE(::inotify_add_watch(watcher, UserFile().c_str(), IN_OPEN), 0);
    auto service = Start();
    EXPECT_EQ(Describe(*service, L"a.k"), "integer 6 user");
    int opens = 0;
    // The bytes are read as inotify_event structures, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watcher, buffer, sizeof buffer)) > 0;) {
        // Events have no fixed size: each is a header followed by len bytes of name. The step must
        // add both, or the next header would be read from the wrong place.
        for (char* p = buffer; p < buffer + n;
             p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            opens += (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) != 0;
    }
    ::close(watcher);
    EXPECT_EQ(opens, 1);
}

TEST_F(QXXMLPreferenceServiceTest, AMissingOrBrokenDefaultFileFailsTheLoadAndTheUserFileIsNeverWrittenOver) {
    // Kept as exact bytes, so the comparison at the end would notice even a rewrite with the same
    // content. The 42 also differs from the framework's 5, which tells the two layers apart.
    const std::string userBytes =
        "<?xml version=\"1.0\"?>\n<Prefs>\n" + Pref("integer", "42", "u") + "</Prefs>\n";
    struct Case {
        const char* what;
        bool frameworkPresent;
        std::string applicationBytes;
    };
    // One case for each default file and each kind of failure: the framework's file is not there
    // at all, and the application's file ends in the middle of a tag.
    const Case cases[] = {
        {"framework file missing", false, "<Prefs/>"},
        {"application file broken", true, "<Prefs><Pref"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the default files of the previous case and of the environment; without this the
        // framework file might still exist in the case that needs it missing.
        std::filesystem::remove_all(m_resourceRoot);
        if (c.frameworkPresent)
            WritePrefs(FrameworkFile(), Pref("integer", "5", "fw"));
        WriteFile(ApplicationFile(), c.applicationBytes);
        WriteFile(UserFile(), userBytes);

        auto service = Start(QXResult::False);
        // After a failed load the service still answers with what it had read: the framework's 5
        // when only the application's file was broken. The user's 42 does not appear in either
        // case.
        EXPECT_EQ(Describe(*service, L"a.k"), c.frameworkPresent ? "integer 5 (default 5) fw" : "absent");
        // Changes in memory still work after a failed load, both on the present key and on the
        // absent one. Only writing is refused, which protects a user's file whose entries were
        // never taken in.
        EXPECT_EQ(service->SetInteger(L"a.k", 1), QXResult::Ok);
        EXPECT_EQ(service->Save(), QXResult::NotAvailable);
        EXPECT_EQ(service->Stop(), QXResult::NotAvailable); // the stop's save is refused too
        EXPECT_EQ(ReadFile(UserFile()), userBytes);
    }
}

TEST_F(QXXMLPreferenceServiceTest, WithoutDirectoryOrApplicationServiceTheLoadFails) {
    WriteDefaults("", "");
    // The first start below runs after the services were ended. The second has a directory service
    // again, but that alone is not enough, and the load fails once more.
    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
    Start(QXResult::False);
    EXPECT_EQ(GetServiceManager().RegisterService<IQXDirectoryService>(
                  std::make_shared<QXTestDirectoryService>(m_resourceRoot, m_folder.String() + "/user")),
              QXResult::Ok);
    Start(QXResult::False);
    // Neither of the failed starts may leave a new user's file behind.
    EXPECT_FALSE(std::filesystem::exists(UserFile()));
}

// The share of the operations' contract that tables show best: each row is one
// call on a store holding the framework default "d.int" = 5 (integer),
// "d.flag" = true (boolean) and the user's "u.text" = "hello" (string).
TEST_F(QXXMLPreferenceServiceTest, ReadAndWriteResults) {
    WriteDefaults(Pref("integer", "5", "an int", "d.int") + Pref("boolean", "true", "a flag", "d.flag"), "");
    WritePrefs(UserFile(), Pref("string", "hello", "text", "u.text"));
    struct Row {
        const char* call;
        std::function<QXResult(IQXPreferenceService&)> run;
        QXResult result;
        const wchar_t* key; // then described
        std::string afterwards;
    };
    // A call of the wrong kind gives NotAvailable and leaves the item alone. A null text empties a
    // string value but is refused for a description. Null keys are not treated alike: SetInteger
    // answers NotAvailable, RemoveItem NullArgument. Setting -7 on a default of 5 shows both
    // values, "integer -7 (default 5)".
    const Row rows[] = {
        {"SetInteger of a boolean key", [](auto& s) { return s.SetInteger(L"d.flag", 3); },
         QXResult::NotAvailable, L"d.flag", "boolean true (default true) a flag"},
        {"SetBoolean of an integer key", [](auto& s) { return s.SetBoolean(L"d.int", false); },
         QXResult::NotAvailable, L"d.int", "integer 5 (default 5) an int"},
        {"SetString of a new key", [](auto& s) { return s.SetString(L"n.s", L"v"); }, QXResult::Ok, L"n.s",
         "string v "},
        {"SetString with a null text", [](auto& s) { return s.SetString(L"u.text", nullptr); }, QXResult::Ok,
         L"u.text", "string  text"},
        {"SetInteger keeps the default", [](auto& s) { return s.SetInteger(L"d.int", -7); }, QXResult::Ok,
         L"d.int", "integer -7 (default 5) an int"},
        {"SetInteger of a null key", [](auto& s) { return s.SetInteger(nullptr, 1); }, QXResult::NotAvailable,
         L"d.int", "integer 5 (default 5) an int"},
        {"SetBoolean of an empty key", [](auto& s) { return s.SetBoolean(L"", true); },
         QXResult::NotAvailable, L"", "absent"},
        {"SetDescription of a new key makes a string",
         [](auto& s) { return s.SetDescription(L"n.d", L"about"); }, QXResult::Ok, L"n.d", "string  about"},
        {"SetDescription of any kind", [](auto& s) { return s.SetDescription(L"d.int", L"new"); },
         QXResult::Ok, L"d.int", "integer 5 (default 5) new"},
        {"SetDescription with a null text", [](auto& s) { return s.SetDescription(L"d.int", nullptr); },
         QXResult::NotAvailable, L"d.int", "integer 5 (default 5) an int"},
        {"RemoveItem of a default key", [](auto& s) { return s.RemoveItem(L"d.int"); }, QXResult::False,
         L"d.int", "integer 5 (default 5) an int"},
        {"RemoveItem of a user key", [](auto& s) { return s.RemoveItem(L"u.text"); }, QXResult::Ok, L"u.text",
         "absent"},
        {"RemoveItem of an absent key", [](auto& s) { return s.RemoveItem(L"x.y"); }, QXResult::False, L"x.y",
         "absent"},
        {"RemoveItem of a null key", [](auto& s) { return s.RemoveItem(nullptr); }, QXResult::NullArgument,
         L"x.y", "absent"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        // A new service per row, started from the same files, and no row saves. So the -7 set by
        // one row is not seen by later rows, which expect 5 again.
        auto service = Start();
        EXPECT_EQ(row.run(*service), row.result);
        EXPECT_EQ(Describe(*service, row.key), row.afterwards);
    }
}

TEST_F(QXXMLPreferenceServiceTest, ReadsOfAbsentOrOtherKindsLeaveTheirOutValues) {
    WriteDefaults(Pref("integer", "5", "", "d.int") + Pref("boolean", "true", "", "d.flag"), "");
    auto s = Start();
    // The out values start with the opposite of what is expected, true or "stale", to show that a
    // failed read resets booleans to false and strings to empty.
    bool flag = true;
    EXPECT_EQ(s->GetBoolean(L"d.int", flag), QXResult::False);
    EXPECT_FALSE(flag);
    flag = true;
    EXPECT_EQ(s->GetDefaultBoolean(L"x.y", flag), QXResult::False);
    EXPECT_FALSE(flag);
    std::wstring text = L"stale";
    EXPECT_EQ(s->GetString(L"d.flag", text), QXResult::False);
    EXPECT_EQ(text, L"");
    text = L"stale";
    EXPECT_EQ(s->GetDescription(L"x.y", text), QXResult::False);
    EXPECT_EQ(text, L"");
    // Integers behave differently: a failed read leaves the number as it was. A caller may set its
    // own fallback first, here 77, and keep it for an absent key or one of another kind.
    std::int32_t number = 77;
    EXPECT_EQ(s->GetInteger(L"d.flag", number), QXResult::False);
    EXPECT_EQ(s->GetInteger(L"x.y", number), QXResult::False);
    EXPECT_EQ(number, 77);
    EXPECT_EQ(s->GetInteger(nullptr, number), QXResult::NullArgument);
    // A new string item is no integer.
    EXPECT_EQ(s->SetString(L"n.s", L"12"), QXResult::Ok);
    EXPECT_EQ(s->GetInteger(L"n.s", number), QXResult::False);
    EXPECT_EQ(number, 77);
    // Defaults of items without one.
    EXPECT_EQ(s->SetBoolean(L"n.b", true), QXResult::Ok);
    EXPECT_EQ(s->SetInteger(L"n.i", 9), QXResult::Ok);
    EXPECT_EQ(s->GetDefaultBoolean(L"n.b", flag), QXResult::Ok);
    EXPECT_FALSE(flag);
    // For an item that exists but has no default the call does succeed and overwrites the 77 with
    // 0. Only HasDefault tells such a 0 from a real default of 0.
    EXPECT_EQ(s->GetDefaultInteger(L"n.i", number), QXResult::Ok);
    EXPECT_EQ(number, 0);
    bool isDefault = true;
    EXPECT_EQ(s->IsDefault(L"n.i", isDefault), QXResult::Ok);
    EXPECT_FALSE(isDefault);
    EXPECT_EQ(s->IsDefault(L"d.int", isDefault), QXResult::Ok);
    EXPECT_TRUE(isDefault);
    EXPECT_EQ(s->IsDefault(L"x.y", isDefault), QXResult::False);
    EXPECT_FALSE(isDefault);
    bool hasDefault = true;
    // For an absent key HasDefault and Exists answer Ok with false, while IsDefault just above
    // answers False as its result. The out value is false in each case.
    EXPECT_EQ(s->HasDefault(L"x.y", hasDefault), QXResult::Ok);
    EXPECT_FALSE(hasDefault);
    bool exists = true;
    EXPECT_EQ(s->Exists(L"x.y", exists), QXResult::Ok);
    EXPECT_FALSE(exists);
    EXPECT_EQ(s->Exists(nullptr, exists), QXResult::NullArgument);
}

TEST_F(QXXMLPreferenceServiceTest, ItemsInUtf16KeyOrderAndChildListings) {
    WriteDefaults(Pref("integer", "1", "", "a.b.c") + Pref("integer", "1", "", "a.b.c.d"), "");
    auto s = Start();
    // Added out of order on purpose. wchar_t holds a whole code point here, so plain comparison
    // would put 0xFF21 before 0x1F600, the reverse of the UTF-16 order expected below. "a.b.c"
    // comes before "a.bc" because the dot sorts before the letter.
    const wchar_t* keys[] = {L"a.bc", L"a.b", L"a.b.\uFF21", L"a.b.\U0001F600", L"a.a"};
    for (const wchar_t* key : keys)
        EXPECT_EQ(s->SetBoolean(key, true), QXResult::Ok);
    // Walks the indexes from 0 to the count and keeps the order in which the service hands the
    // items out.
    auto listed = [&] {
        std::vector<std::wstring> ordered;
        unsigned count = 0;
        EXPECT_EQ(s->GetCount(count), QXResult::Ok);
        for (unsigned i = 0; i < count; ++i) {
            std::wstring key;
            QXPreferenceKind kind;
            EXPECT_EQ(s->GetItemAt(i, key, kind), QXResult::Ok);
            ordered.push_back(key);
        }
        return ordered;
    };
    // U+1F600 is D83D DE00 in UTF-16, so it comes before U+FF21.
    EXPECT_EQ(listed(), (std::vector<std::wstring>{L"a.a", L"a.b", L"a.b.c", L"a.b.c.d", L"a.b.\U0001F600",
                                                   L"a.b.\uFF21", L"a.bc"}));
    // The listing follows items added and removed after it.
    EXPECT_EQ(s->SetInteger(L"a.ab", 1), QXResult::Ok);
    EXPECT_EQ(s->RemoveItem(L"a.bc"), QXResult::Ok);
    // Setting a key that exists changes its value and not its place; "a.ab" was inserted between
    // "a.a" and "a.b", and "a.bc" is gone.
    EXPECT_EQ(s->SetBoolean(L"a.a", false), QXResult::Ok);
    EXPECT_EQ(listed(), (std::vector<std::wstring>{L"a.a", L"a.ab", L"a.b", L"a.b.c", L"a.b.c.d",
                                                   L"a.b.\U0001F600", L"a.b.\uFF21"}));
    unsigned count = 0;
    EXPECT_EQ(s->GetCount(count), QXResult::Ok);
    std::wstring key = L"untouched";
    QXPreferenceKind kind = QXPreferenceKind::Password;
    // Valid indexes end at count - 1, so the count itself is the first one refused. The kind is
    // reset to Boolean even then.
    EXPECT_EQ(s->GetItemAt(count, key, kind), QXResult::InvalidArgument);
    EXPECT_EQ(kind, QXPreferenceKind::Boolean);

    QXPreferenceChildItems children;
    children.push_back(nullptr); // appended to, never cleared
    EXPECT_EQ(s->GetChildItems(L"a.b", children), QXResult::Ok);
    std::vector<std::wstring> names;
    // Starts at 1 to step over the null entry put in above, which must not be dereferenced.
    for (size_t i = 1; i < children.size(); ++i) {
        std::wstring full, name;
        EXPECT_EQ(children[i]->GetKey(full), QXResult::Ok);
        EXPECT_EQ(children[i]->GetName(name), QXResult::Ok);
        names.push_back(name);
        // The name is the key without the parent and its dot. Deeper items are listed too, as
        // "c.d" for "a.b.c.d", while "a.b" itself and "a.bc", which merely begins with the same
        // letters, are not.
        EXPECT_EQ(full, L"a.b." + name);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"c", L"c.d", L"\U0001F600", L"\uFF21"}));

    QXPreferenceChildItems defaults;
    EXPECT_EQ(s->GetDefaultChildItems(L"a.b", defaults), QXResult::Ok);
    // Only "a.b.c" and "a.b.c.d" come from the default file; the keys set by this test have no
    // default and are left out.
    EXPECT_EQ(defaults.size(), 2u);
    QXPreferenceChildItems none;
    // A parent without children is no error: the result is Ok and the list stays empty. Only a
    // null parent is refused.
    EXPECT_EQ(s->GetChildItems(L"z", none), QXResult::Ok);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(s->GetChildItems(nullptr, none), QXResult::NullArgument);
}

TEST_F(QXXMLPreferenceServiceTest, PasswordsAreKeptEncipheredAndSurviveARestart) {
    WriteDefaults("", "");
    auto s = Start();
    EXPECT_EQ(s->SetPassword(L"p.token", L"pass", L"first secret"), QXResult::Ok);
    // Setting an existing password replaces it. Both texts contain "secret", so the search of the
    // file below covers the old one as well as the new one.
    EXPECT_EQ(s->SetPassword(L"p.token", L"pass", L"second secret"), QXResult::Ok);
    EXPECT_EQ(s->SetPassword(L"p.empty", L"pass", nullptr), QXResult::Ok);
    std::wstring value;
    EXPECT_EQ(s->GetPassword(L"p.token", L"pass", value), QXResult::Ok);
    EXPECT_EQ(value, L"second secret");
    ASSERT_EQ(s->Save(), QXResult::Ok);

    const std::string file = ReadFile(UserFile());
    EXPECT_EQ(file.find("secret"), std::string::npos) << file;
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(file, match, std::regex("key=\"p.token\" value=\"([0-9a-f]+)\" kind=\"password\"")))
        << file;
    // Sixteen hex digits are eight bytes, so the enciphered text must consist of whole groups of
    // eight bytes.
    EXPECT_EQ(match[1].length() % 16, 0);

    auto again = Start();
    EXPECT_EQ(again->GetPassword(L"p.token", L"pass", value), QXResult::Ok);
    EXPECT_EQ(value, L"second secret");
    EXPECT_EQ(again->GetPassword(L"p.empty", L"pass", value), QXResult::Ok);
    EXPECT_EQ(value, L"");
    // Another passphrase does not give the secret, nor garbage.
    EXPECT_EQ(again->GetPassword(L"p.token", L"other", value), QXResult::Failed);
    EXPECT_EQ(value, L"");
    EXPECT_EQ(again->GetPassword(L"p.token", nullptr, value), QXResult::NullArgument);
    EXPECT_EQ(again->GetPassword(L"p.absent", L"pass", value), QXResult::False);
    // A null key or passphrase gives NullArgument, unlike SetInteger, which answers NotAvailable
    // for a null key. An empty key and a key that holds a plain string give NotAvailable.
    EXPECT_EQ(again->SetPassword(nullptr, L"pass", L"x"), QXResult::NullArgument);
    EXPECT_EQ(again->SetPassword(L"p.token", nullptr, L"x"), QXResult::NullArgument);
    EXPECT_EQ(again->SetPassword(L"", L"pass", L"x"), QXResult::NotAvailable);
    EXPECT_EQ(again->SetString(L"p.plain", L"x"), QXResult::Ok);
    EXPECT_EQ(again->SetPassword(L"p.plain", L"pass", L"y"), QXResult::NotAvailable);
}

TEST_F(QXXMLPreferenceServiceTest, APasswordThatCannotBeEncipheredIsNotStored) {
    WriteDefaults("", "");
    auto s = Start();
    // A passphrase holding a value past U+10FFFF has no UTF-8 form: no key.
    const std::wstring badPassphrase(1, static_cast<wchar_t>(0x110000));
    EXPECT_EQ(s->SetPassword(L"p.new", badPassphrase.c_str(), L"secret"), QXResult::Failed);
    bool exists = true;
    EXPECT_EQ(s->Exists(L"p.new", exists), QXResult::Ok);
    EXPECT_FALSE(exists);

    ASSERT_EQ(s->SetPassword(L"p.old", L"pass", L"kept"), QXResult::Ok);
    // The same failure on an existing item must leave its old password in place, still readable
    // with the old passphrase.
    EXPECT_EQ(s->SetPassword(L"p.old", badPassphrase.c_str(), L"secret"), QXResult::Failed);
    std::wstring value;
    EXPECT_EQ(s->GetPassword(L"p.old", L"pass", value), QXResult::Ok);
    EXPECT_EQ(value, L"kept");
    ASSERT_EQ(s->Save(), QXResult::Ok);
    EXPECT_EQ(ReadFile(UserFile()).find("secret"), std::string::npos);
}

TEST_F(QXXMLPreferenceServiceTest, ServiceFacts) {
    // Made directly, neither registered nor initialized: the name, the priorities and the counter
    // have to be available before the service is started.
    auto s = std::make_shared<QXXMLPreferenceService>();
    std::wstring name;
    EXPECT_EQ(s->GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"QXXMLPreferenceService");
    int priority = 0;
    EXPECT_EQ(s->GetStartPriority(priority), QXResult::Ok);
    // One step inside the ends of the int range at both start and stop, which leaves one more
    // extreme value on each side.
    EXPECT_EQ(priority, INT_MAX - 1);
    EXPECT_EQ(s->GetStopPriority(priority), QXResult::Ok);
    EXPECT_EQ(priority, INT_MIN + 1);
    EXPECT_EQ(s->IncrementCounter(), QXResult::Ok);
    EXPECT_EQ(s->IncrementCounter(), QXResult::Ok);
    EXPECT_EQ(s->DecrementCounter(), QXResult::Ok);
    // Two increments and one decrement leave 1, so the counter starts at 0.
    EXPECT_EQ(s->GetCounter(), 1);
}

// A hidden view saves, through the event service; after Terminate it does not.
TEST_F(QXXMLPreferenceServiceTest, AHiddenViewSavesTheUserFile) {
    WriteDefaults("", "");
    auto& manager = GetServiceManager();
    auto service = std::make_shared<QXXMLPreferenceService>();
    // Registered first, because SetPreferenceInteger below finds the service through the manager.
    // Initialize is then called directly on this one service.
    EXPECT_EQ(manager.RegisterService<IQXPreferenceService>(service), QXResult::Ok);
    ASSERT_EQ(service->Initialize(), QXResult::Ok);
    EXPECT_EQ(SetPreferenceInteger(L"a.k", 3), QXResult::Ok);
    // Showing a view must not save: the 3 is still only in memory, and the file does not name the
    // key until the view is hidden.
    FireEvent<EQXView>([](EQXView& listener) { return listener.OnViewShown(nullptr); });
    EXPECT_EQ(ReadFile(UserFile()).find("a.k"), std::string::npos);
    FireEvent<EQXView>([](EQXView& listener) { return listener.OnViewHidden(nullptr); });
    service->WaitForHiddenViewSaves();
    EXPECT_NE(ReadFile(UserFile()).find("key=\"a.k\" value=\"3\""), std::string::npos);

    // Terminate ends the saving on hidden views but not the service itself: it is still registered
    // and accepts the 4 in memory. The file therefore keeps the 3 until Stop saves once more.
    EXPECT_EQ(service->Terminate(), QXResult::Ok);
    EXPECT_EQ(SetPreferenceInteger(L"a.k", 4), QXResult::Ok);
    FireEvent<EQXView>([](EQXView& listener) { return listener.OnViewHidden(nullptr); });
    service->WaitForHiddenViewSaves();
    EXPECT_NE(ReadFile(UserFile()).find("value=\"3\""), std::string::npos);
    EXPECT_EQ(service->Stop(), QXResult::Ok);
    EXPECT_NE(ReadFile(UserFile()).find("value=\"4\""), std::string::npos);
}

TEST_F(QXXMLPreferenceServiceTest, FreeFunctionsForwardToTheRegisteredService) {
    // "vantile.other" shares its first part with the touch UI key, so HasTouchUIPreference has to
    // look for the exact key to answer false further down.
    WriteDefaults(Pref("boolean", "true", "", "vantile.other"), "");
    std::int32_t number = 0;
    // Nothing is registered yet, so the free functions answer NotAvailable instead of failing on a
    // missing service.
    EXPECT_EQ(SetPreferenceInteger(L"a.i", 1), QXResult::NotAvailable);
    EXPECT_EQ(GetPreferenceInteger(L"a.i", number), QXResult::NotAvailable);
    bool exists = true;
    EXPECT_EQ(HasTouchUIPreference(exists), QXResult::NotAvailable);

    auto service = std::make_shared<QXXMLPreferenceService>();
    EXPECT_EQ(GetServiceManager().RegisterService<IQXPreferenceService>(service), QXResult::Ok);
    EXPECT_EQ(GetServiceManager().InitializeAll(), QXResult::Ok);
    EXPECT_EQ(SetPreferenceInteger(L"a.i", 12), QXResult::Ok);
    EXPECT_EQ(GetPreferenceInteger(L"a.i", number), QXResult::Ok);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(SetPreferenceBoolean(L"a.i", true), QXResult::NotAvailable);
    EXPECT_EQ(SetPreferenceString(L"a.s", L"v"), QXResult::Ok);
    std::wstring text;
    EXPECT_EQ(GetPreferenceString(L"a.s", text), QXResult::Ok);
    EXPECT_EQ(text, L"v");
    bool flag = false;
    EXPECT_EQ(GetPreferenceBoolean(L"vantile.other", flag), QXResult::Ok);
    EXPECT_TRUE(flag);
    EXPECT_EQ(HasTouchUIPreference(exists), QXResult::Ok);
    EXPECT_FALSE(exists);
    // Set to false on purpose: HasTouchUIPreference tells whether the preference exists, not what
    // its value is.
    EXPECT_EQ(SetPreferenceBoolean(L"vantile.themeService.enableTouchUI", false), QXResult::Ok);
    EXPECT_EQ(HasTouchUIPreference(exists), QXResult::Ok);
    EXPECT_TRUE(exists);
}

TEST_F(QXXMLPreferenceServiceTest, TheCommonActivityRegistersAndStartsIt) {
    UseSourceResources();
    QXBareActivity activity;
    ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
    std::shared_ptr<IQXPreferenceService> service;
    // The service can be fetched right after OnCreate, but its values are read only after OnStart.
    // The order of these activity calls matters.
    ASSERT_EQ(GetPreferenceService(service), QXResult::Ok);
    std::wstring name;
    EXPECT_EQ(service->GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"QXXMLPreferenceService");
    ASSERT_EQ(activity.OnStart(), QXResult::Ok);
    std::int32_t interval = 0;
    EXPECT_EQ(GetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", interval), QXResult::Ok);
    EXPECT_EQ(interval, 5);
    EXPECT_EQ(SetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", 8), QXResult::Ok);
    EXPECT_EQ(activity.OnDestroy(), QXResult::Ok); // stops: saves
    EXPECT_NE(ReadFile(UserFile()).find("value=\"8\""), std::string::npos);
}

} // namespace
