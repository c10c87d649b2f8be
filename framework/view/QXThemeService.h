#pragma once

#include "framework/view/IQXThemeService.h"
#include "framework/view/QXThemeSettings.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Whether the machine has a touch screen (pens and touch pads do not
// count). UI thread; false elsewhere.
bool HasTouchPointerDevice();

// What the theme service asks the system; an empty function asks the real
// one (GetScreenDPI, HasTouchPointerDevice).
struct QXThemeSystem {
    std::function<float()> screenDpi;
    std::function<bool()> hasTouchScreen;
};

// The theme service over the folders of "_____QXDIR_Themes_____". A theme is
// a folder directly below it holding a "theme.xml"; the names are read once,
// at Initialize, in the byte order of the folder names.
//
// Preferences: "vantile.themeService.selectedTheme" (text, "default" when
// absent), "vantile.themeService.color" (hue name, Cyan when absent or
// unknown), "vantile.themeService.colorDepth" (0 to 8, 4 when absent or out
// of range), "vantile.themeService.enableTouchUI" (whether a touch screen is
// present when absent).
//
// The settings of "default" are read when a theme is first loaded (and again
// only while they are empty), those of the selected theme at every load.
//
// Changes run on the UI thread; the state is behind a lock, so look-ups may
// come from other threads (the slideshow's frame thread). Preferences,
// listeners, the frame background and the action queue are called without
// the lock held.
class QXThemeService final : public IQXThemeService {
public:
    explicit QXThemeService(QXThemeSystem system = {});

    // IQXService. Initialize gives NotAvailable, leaving everything at its
    // start values and reading no preference, when there is no Themes
    // folder; otherwise Ok, also when the selected theme did not load.
    QXResult Initialize() override;
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override;

    // IQXThemeService
    QXResult SetTheme(const wchar_t* themeName) override;
    QXResult GetThemeFolder(std::wstring& folder) override;
    QXResult GetThemeCount(int& count) override;
    QXResult GetThemeName(unsigned index, std::wstring& name) override;
    QXResult Touch() override { return QXResult::Ok; }
    QXResult GetThemeIndex(int& index) override;
    QXResult FindThemeFile(const LQXPath& relative, LQXPath& path) override;
    QXResult GetThemeBool(const wchar_t* key, bool& value) override;
    QXResult GetThemeString(const wchar_t* key, std::wstring& value) override;
    QXResult GetThemeInt(const wchar_t* key, int& value) override;
    QXResult GetPaletteColor(int hue, int depth, int role, std::uint8_t& opacity, std::uint8_t& red,
                             std::uint8_t& green, std::uint8_t& blue) override;
    QXResult GetThemeColor(const wchar_t* key, std::uint8_t& opacity, std::uint8_t& red, std::uint8_t& green,
                           std::uint8_t& blue) override;
    QXResult IsTouchUIEnabled(bool& enabled) override;
    QXResult EnableTouchUI(bool enable) override;
    QXResult GetColorForRole(int role, std::uint8_t& opacity, std::uint8_t& red, std::uint8_t& green,
                             std::uint8_t& blue) override;
    QXResult GetColorIndex(int& index) override;
    QXResult SetColorSetting(const std::wstring& hueName) override;
    QXResult GetColorDepth(int& depth) override;
    QXResult SetColorDepthSetting(const std::wstring& depth) override;
    QXResult SelectColorByName(const std::wstring& hueName) override;
    QXResult SelectColorDepth(unsigned depth) override;

private:
    // Loads the theme of that name, or "default" when no theme has that
    // name. NullArgument for a null name; NotAvailable when the default
    // theme's folder or the selected one cannot be read.
    QXResult LoadTheme(const wchar_t* themeName);
    // The selected theme's setting of `key`, else the default theme's, as
    // `read` takes it; NotAvailable for a null key or no readable value.
    template <typename Read> QXResult Lookup(const wchar_t* key, Read&& read);

    QXThemeSystem m_system;

    mutable std::mutex m_mutex;
    std::vector<std::wstring> m_themeNames;
    int m_selectedIndex = 0;
    // Empty until a theme was loaded.
    LQXPath m_defaultFolder;
    LQXPath m_selectedFolder;
    QXThemeSettings m_defaultSettings;
    QXThemeSettings m_selectedSettings;
    int m_colorIndex;
    int m_colorDepth;
};
