/*
 * Checks the resolver against a real temporary folder whose name holds a space and non-ASCII
 * letters. One table lists targets with the kind and URI they must give, the other lists targets
 * that must be refused. ShellOpen itself is called only with refused targets, so no browser or
 * file manager is started.
 */
#include "framework/core/win/QXShellOpen.h"

#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <fstream>
#include <string>

namespace {

class QXShellOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_root.Path().empty());
        m_folder = m_root.String() + "/My Photos \xc3\xa9t\xc3\xa9";
        ASSERT_EQ(g_mkdir(m_folder.c_str(), 0700), 0);
        m_file = m_folder + "/a b.jpg";
        std::ofstream(m_file) << "x";
    }

    // GLib returns zero-terminated 32-bit units, which match wchar_t on Linux, so the buffer can
    // be read as a wide string. The string copies it before the buffer is freed.
    static std::wstring Wide(const std::string& utf8) {
        gunichar* units = g_utf8_to_ucs4(utf8.c_str(), -1, nullptr, nullptr, nullptr);
        std::wstring wide(reinterpret_cast<wchar_t*>(units));
        g_free(units);
        return wide;
    }
    static std::string Uri(const std::string& path) {
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        std::string text = uri;
        g_free(uri);
        return text;
    }

    qxtesting::TemporaryFolder m_root{"shellopen"};
    std::string m_folder, m_file;
};

TEST_F(QXShellOpenTest, WebUrlsFoldersAndFilesAreResolved) {
    struct Case {
        std::wstring target;
        QXShellOpenKind kind;
        std::string uri;
    };
    // The same file is given once as a path and once as a URL; both must resolve to the folder
    // that holds it.
    const Case cases[] = {
        {L"https://example.com/p?a=1&b=2", QXShellOpenKind::WebUrl, "https://example.com/p?a=1&b=2"},
        {L"http://example.com/", QXShellOpenKind::WebUrl, "http://example.com/"},
        {Wide(m_folder), QXShellOpenKind::Folder, Uri(m_folder)},
        {Wide(m_file), QXShellOpenKind::ContainingFolder, Uri(m_folder)},
        {Wide(Uri(m_file)), QXShellOpenKind::ContainingFolder, Uri(m_folder)},
        {Wide("file://localhost" + m_folder), QXShellOpenKind::Folder, Uri(m_folder)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.target));
        QXShellOpenKind kind{};
        std::string uri;
        ASSERT_TRUE(ResolveShellOpenTarget(c.target, kind, uri));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(uri, c.uri);
    }
    // The table builds its expected URIs with the same GLib call as the code under test, so this
    // fixes the escaping itself: a space becomes %20 and each UTF-8 byte of the accented letter is
    // escaped.
    EXPECT_NE(Uri(m_folder).find("My%20Photos%20%C3%A9t%C3%A9"), std::string::npos);
}

TEST_F(QXShellOpenTest, AnythingElseIsNotOpened) {
    const std::wstring refused[] = {
        L"",
        L"HTTP://example.com/",     // the scheme compares exactly
        L"ftp://example.com/a.jpg", // no other scheme
        L"javascript:alert(1)",
        L"C:/Photos/a.jpg",                // not a path here
        L"photos/a.jpg",                   // relative
        Wide(m_folder + "/missing.jpg"),   // nothing to show
        Wide("file://otherhost" + m_file), // another machine
        L"file:relative",
    };
    for (const auto& target : refused) {
        SCOPED_TRACE(testing::PrintToString(target));
        QXShellOpenKind kind{};
        // Starting from a non-empty value shows that a refusal clears the URI instead of leaving
        // the old one.
        std::string uri = "old";
        EXPECT_FALSE(ResolveShellOpenTarget(target, kind, uri));
        EXPECT_TRUE(uri.empty());
        EXPECT_FALSE(ShellOpen(target));
    }
}

} // namespace
