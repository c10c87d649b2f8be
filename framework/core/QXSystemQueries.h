#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Questions to the operating system about the screen, the program's own
// executable and version, the user's settings and memory. Handing targets to
// the desktop (ShellOpen) and single-instance start-up are desktop halves in
// framework/core/win.

// Screen. Lengths at 96 DPI become device pixels through the font resolution.
// The display is the platform's: it installs the answers when it takes the
// UI thread. Until then there is no display (96 DPI, no monitor, no cursor).
struct QXScreenQueries {
    std::function<float()> screenDpi;                              // dots per inch
    std::function<std::int32_t()> largestMonitorDimension;         // 0 while unknown
    std::function<bool(std::int32_t& x, std::int32_t& y)> pointer; // false without one
};
void SetScreenQueries(QXScreenQueries queries);

// The screen's horizontal dots per inch, read anew on every call on the UI
// thread (elsewhere the value last read there); 96 without a display.
float GetScreenDPI();
// `dpi` × n / 96 in single precision, to the nearest integer (halves away
// from zero), held within the 32-bit range.
std::int32_t ScaleForDPIAt(std::int32_t n, float dpi);
// ScaleForDPIAt(n, GetScreenDPI()).
std::int32_t ScaleForDPI(std::int32_t n);
// The larger of the widest monitor width and the tallest monitor height.
// Measured on the first call that gets an answer (on the UI thread) and kept
// for the run; 0 while unknown.
std::int32_t GetLargestMonitorDimension();
// The mouse cursor's position on the screen in device pixels; false, with
// `x` and `y` untouched, without a display or off the UI thread.
bool GetCursorPos(std::int32_t& x, std::int32_t& y);
// Shrinks a size so that its longer side is at most `limit`, keeping the
// proportions (factor limit / longer side in single precision, both sides
// truncated); never enlarges. A negative limit counts as 0.
void ScaleSizeToFit(std::int32_t width, std::int32_t height, std::int32_t limit, std::int32_t& outWidth,
                    std::int32_t& outHeight);

// Executable and version.

// The value of the version resource at a query path such as
// "\StringFileInfo\041104b0\ProductVersion" (ProductVersion, FileVersion and
// ProductName are known); true when found, out unchanged otherwise.
bool GetVersionResourceValue(const std::wstring& query, std::wstring& out);
void GetProductVersion(std::wstring& out);
void GetProductName(std::wstring& out);
// The numbers of a version text: every '.', ',' or the end closes a field,
// read as a decimal integer (leading blanks and sign allowed, no digits give
// 0); fields past the fourth are ignored, missing ones stay 0.
void ParseVersionNumbers(std::wstring_view text, std::int32_t& a, std::int32_t& b, std::int32_t& c,
                         std::int32_t& d);
// ParseVersionNumbers of the product version.
void GetProductVersionNumbers(std::int32_t& a, std::int32_t& b, std::int32_t& c, std::int32_t& d);
// "a.b.c 64Bit", then " (bate)" when c is not 0, then " - Build d".
void FormatVersionString(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::wstring& out);
// FormatVersionString of the product version numbers.
void GetVersionString(std::wstring& out);
// The running executable's file name without folder and extension.
void GetExecutableName(std::wstring& out);
// "___<executable name>WindowClass___".
void GetMainWindowClassName(std::wstring& out);

// User settings and operating system. The desktop has no tablet mode here,
// and the capabilities that the version tests guard are all present.
bool IsTabletMode();
bool IsWindows7OrLater();
bool IsWindows8OrLater();
bool IsWindows8Point1OrLater();

// Memory.

// This process's resident set in bytes (VmRSS of /proc/self/status); 0 when
// it cannot be read.
std::uint64_t GetProcessWorkingSetSize();
// The bytes this process's heap has handed out and not had back: what a run
// keeps, without the pages an allocator holds on to (a sanitizer's
// quarantine, the C library's free lists) that the resident set counts too.
std::uint64_t GetProcessHeapInUse();
// The memory available to programs without swapping (MemAvailable of
// /proc/meminfo), in bytes; false when it cannot be read or reads 0. What
// this process holds is not in it: it is not taken off again.
bool GetAvailableMemory(std::uint64_t& bytes);
// True when the available memory (GetAvailableMemory) is at least `bytes`;
// false when it cannot be read.
bool HasEnoughFreeMemory(std::uint32_t bytes);
// Finds the line "<key>: <number> kB" in the text of a /proc file and sets
// `bytes` to the number times 1024. False when the line is missing or
// malformed, or the value does not fit.
bool ReadProcKilobytes(std::string_view text, std::string_view key, std::uint64_t& bytes);
