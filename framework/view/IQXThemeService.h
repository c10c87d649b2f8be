#pragma once

#include "framework/core/IQXService.h"
#include "framework/core/LQXPath.h"

#include <cstdint>
#include <memory>
#include <string>

// The look of the application: the selected theme folder below
// "_____QXDIR_Themes_____" and the settings its "theme.xml" files give by
// key, the user's palette hue (0 to 18) and colour depth (0 to 8), and the
// touch-friendly user interface. Every theme is layered over the theme
// "default": a key or a file missing from the selected theme is taken from
// "default".
//
// Every change is stored in the preferences and announced to the EQXTheme
// listeners. Changes come from the UI thread; look-ups may come from any
// thread.
class IQXThemeService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXThemeService";

    // Loads the theme of that folder name ("default" when there is none of
    // that name) and stores the name as given under
    // "vantile.themeService.selectedTheme"; then the frame background is
    // refreshed, the listeners are told and "RefreshView" is queued.
    // NullArgument for a null name; NotAvailable (nothing stored) when the
    // theme cannot be loaded.
    virtual QXResult SetTheme(const wchar_t* themeName) = 0;
    // The selected theme's folder; empty before a theme was loaded.
    virtual QXResult GetThemeFolder(std::wstring& folder) = 0;
    // The themes found at start, in the order of their folder names.
    virtual QXResult GetThemeCount(int& count) = 0;
    // InvalidArgument when index is not below the count.
    virtual QXResult GetThemeName(unsigned index, std::wstring& name) = 0;
    // Ok; does nothing.
    virtual QXResult Touch() = 0;
    // The position of the selected theme among the names.
    virtual QXResult GetThemeIndex(int& index) = 0;
    // The file at `relative` in the selected theme, else in "default": Ok
    // with `path` set when one exists; False (path untouched) when neither
    // does, when no theme is loaded, and for a relative path that climbs out
    // of the theme folder ("..").
    virtual QXResult FindThemeFile(const LQXPath& relative, LQXPath& path) = 0;

    // The setting of `key` from the selected theme, else from "default",
    // read as the kind asked for (a value that does not read as that kind
    // counts as missing). NotAvailable for a null key and when neither theme
    // has a readable value; the outs are written only on Ok.
    //
    // Booleans: "value" 1, 0, "true" or "false", blanks around allowed.
    virtual QXResult GetThemeBool(const wchar_t* key, bool& value) = 0;
    // Texts: "value" as it stands.
    virtual QXResult GetThemeString(const wchar_t* key, std::wstring& value) = 0;
    // Integers: "value" a decimal integer with optional sign; "<n>dip" is n
    // device-independent pixels, scaled by the screen's DPI at this call
    // (n x dpi / 96 to the nearest integer, halves away from zero).
    virtual QXResult GetThemeInt(const wchar_t* key, int& value) = 0;
    // The colour of a palette hue at a depth for a colour role
    // (QXColorPalette::GetPaletteColor). Ok.
    virtual QXResult GetPaletteColor(int hue, int depth, int role, std::uint8_t& opacity, std::uint8_t& red,
                                     std::uint8_t& green, std::uint8_t& blue) = 0;
    // Colours: "r", "g", "b" and optional "a" (255 when absent), each a
    // decimal number from 0 to 255.
    virtual QXResult GetThemeColor(const wchar_t* key, std::uint8_t& opacity, std::uint8_t& red,
                                   std::uint8_t& green, std::uint8_t& blue) = 0;
    // The stored "vantile.themeService.enableTouchUI" when there is one,
    // otherwise whether the machine has a touch screen. Ok.
    virtual QXResult IsTouchUIEnabled(bool& enabled) = 0;
    // Stores the setting and tells the listeners. Ok.
    virtual QXResult EnableTouchUI(bool enable) = 0;
    // The colour of a role for the current hue and depth. Ok.
    virtual QXResult GetColorForRole(int role, std::uint8_t& opacity, std::uint8_t& red, std::uint8_t& green,
                                     std::uint8_t& blue) = 0;
    virtual QXResult GetColorIndex(int& index) = 0;
    // Selects the hue of that exact name ("Cyan"), stores the name under
    // "vantile.themeService.color", refreshes the frame background and tells
    // the listeners. False (nothing stored) for a name that is no hue name.
    virtual QXResult SetColorSetting(const std::wstring& hueName) = 0;
    virtual QXResult GetColorDepth(int& depth) = 0;
    // The text as an unsigned decimal number (4 when it is not one) selects
    // the depth, which is stored under "vantile.themeService.colorDepth";
    // then as SetColorSetting. False (nothing stored) for a depth above 8.
    virtual QXResult SetColorDepthSetting(const std::wstring& depth) = 0;
    // Select without storing or telling anyone; False (nothing changes) for
    // a name that is no hue name or a depth above 8.
    virtual QXResult SelectColorByName(const std::wstring& hueName) = 0;
    virtual QXResult SelectColorDepth(unsigned depth) = 0;
};

QXResult GetThemeService(std::shared_ptr<IQXThemeService>& service);

// One call on the registered theme service, with the default shown when
// there is no service or no value.

// GetThemeBool; false.
bool GetThemeBoolean(const wchar_t* key);
// GetThemeInt; 0.
int GetThemeInteger(const wchar_t* key);
// GetThemeColor as 0xRRGGBB, opacity dropped; 0.
std::uint32_t GetThemeColor(const wchar_t* key);
// GetThemeColor as 0x00BBGGRR (red in the low byte); 0.
std::uint32_t GetThemeColorRef(const wchar_t* key);
// IsTouchUIEnabled; false.
bool IsTouchUIEnabled();
