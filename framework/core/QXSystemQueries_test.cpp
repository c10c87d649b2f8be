/*
 * Checks the answers about screen, version, executable and memory against fixed tables, a fake
 * display and the test process itself. Scaling, version parsing and /proc parsing run over literal
 * cases; the display queries go through process-wide state that the test sets and clears again.
 * The process's memory figures are measured, so they are compared with wide margins instead of
 * exact values. Several out-parameters are preset to odd values to show whether a call wrote them.
 */
#include "framework/core/QXSystemQueries.h"

#include "GlimmerboxVersion.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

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
    // 10 at 120 DPI is 12.5 and becomes 13, -10 becomes -13, and 1 gives 1.25 and so 1. The two
    // extreme rows double to a magnitude of about 2^32, which is held at the ends of the 32-bit
    // range.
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

// The screen's answers come from what the platform installs; without a
// display the core answers as if there were none.
TEST(QXScreenQueries, AnswersComeFromTheInstalledDisplay) {
    std::int32_t x = -7, y = -7;
    SetScreenQueries({});
    EXPECT_EQ(GetScreenDPI(), 96.0f);
    EXPECT_EQ(ScaleForDPI(10), 10);
    EXPECT_FALSE(GetCursorPos(x, y));
    EXPECT_EQ(x, -7);

    SetScreenQueries({[] { return 144.0f; }, [] { return 0; },
                      [](std::int32_t& px, std::int32_t& py) {
                          px = 3;
                          py = 4;
                          return true;
                      }});
    EXPECT_EQ(ScaleForDPI(10), 15);
    ASSERT_TRUE(GetCursorPos(x, y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    // The installed set is process-wide; clearing it keeps the 144 DPI display from reaching tests
    // that run later.
    SetScreenQueries({});
}

TEST(QXScreenQueries, ScaleSizeToFitShrinksTheLongerSideOnly) {
    struct Case {
        std::int32_t width, height, limit, outWidth, outHeight;
    };
    // For 1001 x 333 in 1000 the factor is about 0.999, and 332.67 is truncated to 332. In the
    // last row side and limit both become 2^31 in float, so the factor is 1 and the product is
    // held at INT_MAX.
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

    // ProductName is a known value, but the second path asks for it under a different block, so it
    // is not found either.
    text = L"unchanged";
    EXPECT_FALSE(GetVersionResourceValue(L"\\StringFileInfo\\041104b0\\Comments", text));
    EXPECT_FALSE(GetVersionResourceValue(L"\\StringFileInfo\\040904b0\\ProductName", text));
    EXPECT_EQ(text, L"unchanged");
}

TEST(QXVersionQueries, NamesComeFromTheExecutable) {
    std::wstring name, windowClass;
    // Both names derive from the running binary, so renaming the test executable means changing
    // both literals.
    GetExecutableName(name);
    EXPECT_EQ(name, L"qx_core_tests");
    GetMainWindowClassName(windowClass);
    EXPECT_EQ(windowClass, L"___qx_core_testsWindowClass___");
    EXPECT_FALSE(IsTabletMode());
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
    // "Mem" is only the start of other keys, "Bogus" has another unit, "Empty" has no number and
    // "Huge" exceeds 64 bits; each must fail and leave bytes at 7.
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
    // Asks for 48 of the 64 MiB, which leaves room for other pages to be given back in between.
    EXPECT_GE(after, before + (48u << 20));
    // The heap counts a block while it is held, and not once it is let go.
    const std::uint64_t held = GetProcessHeapInUse();
    EXPECT_GE(held, std::uint64_t{64} << 20);
    {
        std::vector<char> more(32u << 20, 'x');
        EXPECT_GE(GetProcessHeapInUse(), held + (32u << 20));
        EXPECT_EQ(more[1u << 20], 'x');
    }
    // The bound lies halfway into the freed 32 MiB, so the block must be gone from the figure
    // while up to 16 MiB of other heap use is tolerated.
    EXPECT_LT(GetProcessHeapInUse(), held + (16u << 20));

    EXPECT_TRUE(HasEnoughFreeMemory(0));
    EXPECT_TRUE(HasEnoughFreeMemory(1u << 20));
    EXPECT_EQ(block[4096], static_cast<char>(4096));
}

} // namespace
