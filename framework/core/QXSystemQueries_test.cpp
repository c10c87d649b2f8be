#include "framework/core/QXSystemQueries.h"

#include "GlimmerboxVersion.h"
#include "platform/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <climits>
#include <fstream>
#include <vector>

namespace {

TEST(QXScreenQueries, ScaleForDPIRoundsHalvesAwayFromZero) {
    struct Case {
        std::int32_t n;
        float dpi;
        std::int32_t expected;
    };
    const Case cases[] = {
        {10, 144.0f, 15},
        {12, 96.0f, 12},
        {12, 120.0f, 15},
        {10, 120.0f, 13},
        {-10, 120.0f, -13},
        {6, 144.0f, 9},
        {0, 192.0f, 0},
        {1, 120.0f, 1},
        {INT_MAX, 192.0f, INT_MAX},
        {INT_MIN, 192.0f, INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaleForDPIAt(c.n, c.dpi), c.expected) << c.n << " at " << c.dpi;
}

TEST(QXScreenQueries, ScaleSizeToFitShrinksTheLongerSideOnly) {
    struct Case {
        std::int32_t width, height, limit, outWidth, outHeight;
    };
    const Case cases[] = {
        {4000, 3000, 1000, 1000, 750},
        {4000, 3000, 5000, 4000, 3000},
        {3000, 4000, 1000, 750, 1000},
        {1000, 1000, 1000, 1000, 1000},
        {1001, 333, 1000, 1000, 332},
        {4000, 3000, -5, 0, 0},
        {0, 0, 10, 0, 0},
        {INT_MAX, INT_MAX, INT_MAX - 1, INT_MAX, INT_MAX},
    };
    for (const auto& c : cases) {
        std::int32_t w = -1, h = -1;
        ScaleSizeToFit(c.width, c.height, c.limit, w, h);
        EXPECT_EQ(w, c.outWidth) << c.width << "x" << c.height << " in " << c.limit;
        EXPECT_EQ(h, c.outHeight) << c.width << "x" << c.height << " in " << c.limit;
    }
}

TEST(QXVersionQueries, NumbersAndTextFollowTheProductVersion) {
    struct Case {
        const wchar_t* text;
        std::int32_t a, b, c, d;
    };
    const Case cases[] = {
        {L"1.2.0.345", 1, 2, 0, 345},
        {L"1, 2, 0, 345", 1, 2, 0, 345},
        {L"1.2", 1, 2, 0, 0},
        {L"1.2.3.4.5", 1, 2, 3, 4},
        {L"", 0, 0, 0, 0},
        {L"x.7,,9", 0, 7, 0, 9},
    };
    for (const auto& c : cases) {
        std::int32_t a = -1, b = -1, cc = -1, d = -1;
        ParseVersionNumbers(c.text, a, b, cc, d);
        EXPECT_EQ((std::vector<std::int32_t>{a, b, cc, d}), (std::vector<std::int32_t>{c.a, c.b, c.c, c.d}))
            << testing::PrintToString(std::wstring(c.text));
    }

    std::wstring text;
    FormatVersionString(1, 2, 0, 345, text);
    EXPECT_EQ(text, L"1.2.0 64Bit - Build 345");
    FormatVersionString(1, 2, 3, 345, text);
    EXPECT_EQ(text, L"1.2.3 64Bit (bate) - Build 345");

    std::wstring expected;
    FormatVersionString(GLIMMERBOX_VERSION_MAJOR, GLIMMERBOX_VERSION_MINOR, GLIMMERBOX_VERSION_PATCH, 0,
                        expected);
    GetVersionString(text);
    EXPECT_EQ(text, expected);
    GetProductName(text);
    EXPECT_EQ(text, L"Glimmerbox");

    text = L"unchanged";
    EXPECT_FALSE(GetVersionResourceValue(L"\\StringFileInfo\\041104b0\\Comments", text));
    EXPECT_FALSE(GetVersionResourceValue(L"\\StringFileInfo\\040904b0\\ProductName", text));
    EXPECT_EQ(text, L"unchanged");
}

TEST(QXVersionQueries, NamesComeFromTheExecutable) {
    std::wstring name, windowClass;
    GetExecutableName(name);
    EXPECT_EQ(name, L"qx_core_tests");
    GetMainWindowClassName(windowClass);
    EXPECT_EQ(windowClass, L"___qx_core_testsWindowClass___");
    EXPECT_FALSE(IsTabletMode());
}

class QXShellOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_root.Path().empty());
        m_folder = m_root.String() + "/My Photos \xc3\xa9t\xc3\xa9";
        ASSERT_EQ(g_mkdir(m_folder.c_str(), 0700), 0);
        m_file = m_folder + "/a b.jpg";
        std::ofstream(m_file) << "x";
    }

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

    platform::testing::TemporaryFolder m_root{"shellopen"};
    std::string m_folder, m_file;
};

TEST_F(QXShellOpenTest, WebUrlsFoldersAndFilesAreResolved) {
    struct Case {
        std::wstring target;
        QXShellOpenKind kind;
        std::string uri;
    };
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
        std::string uri = "old";
        EXPECT_FALSE(ResolveShellOpenTarget(target, kind, uri));
        EXPECT_TRUE(uri.empty());
        EXPECT_FALSE(ShellOpen(target));
    }
}

TEST(QXMemoryQueries, ProcKilobyteLinesAreRead) {
    const std::string meminfo = "MemTotal:       16318048 kB\n"
                                "MemFree:         1234567 kB\n"
                                "MemAvailable:    8000000 kB\n"
                                "Bogus:           12 MB\n"
                                "Empty:\n"
                                "Huge:            99999999999999999999 kB\n";
    std::uint64_t bytes = 7;
    EXPECT_TRUE(ReadProcKilobytes(meminfo, "MemAvailable", bytes));
    EXPECT_EQ(bytes, 8000000ull * 1024);
    EXPECT_TRUE(ReadProcKilobytes(meminfo, "MemTotal", bytes));
    EXPECT_EQ(bytes, 16318048ull * 1024);
    bytes = 7;
    for (const char* key : {"Mem", "Bogus", "Empty", "Huge", "Missing"})
        EXPECT_FALSE(ReadProcKilobytes(meminfo, key, bytes)) << key;
    EXPECT_EQ(bytes, 7u);
}

TEST(QXMemoryQueries, FiguresFollowTheProcess) {
    std::uint64_t before = GetProcessWorkingSetSize();
    EXPECT_GT(before, 1u << 20);
    // Touching 64 MiB makes it resident.
    std::vector<char> block(64u << 20);
    for (std::size_t i = 0; i < block.size(); i += 4096)
        block[i] = static_cast<char>(i);
    std::uint64_t after = GetProcessWorkingSetSize();
    EXPECT_GE(after, before + (48u << 20));

    EXPECT_TRUE(HasEnoughFreeMemory(0));
    EXPECT_TRUE(HasEnoughFreeMemory(1u << 20));
    EXPECT_EQ(block[4096], static_cast<char>(4096));
}

} // namespace
