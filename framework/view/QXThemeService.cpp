/*
 * Keeps the list of installed themes, the settings of the selected and the default theme, and the
 * chosen hue and depth, and answers look-ups from them. Initialize lists the themes, applies the
 * stored preferences and loads a theme; the setters then change the state, store the choice and
 * announce it. Values and files are sought in the selected theme first and in the default theme
 * second. One non-recursive mutex guards the state, so methods release it before they call a
 * method that locks, or code that may call back.
 */
#include "framework/view/QXThemeService.h"

#include "framework/core/IQXActionService.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXSystemQueries.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUtf.h"
#include "framework/view/QXColorPalette.h"
#include "framework/view/QXFrameBackground.h"
#include "platform/Display.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr const wchar_t* kSelectedThemeKey = L"vantile.themeService.selectedTheme";
constexpr const wchar_t* kColorKey = L"vantile.themeService.color";
constexpr const wchar_t* kColorDepthKey = L"vantile.themeService.colorDepth";
constexpr const wchar_t* kEnableTouchUIKey = L"vantile.themeService.enableTouchUI";
constexpr const wchar_t* kDefaultTheme = L"default";
constexpr const char* kThemeFile = "theme.xml";

// Asks the directory service anew at each call and writes `folder` only when the directory exists.
bool GetThemesFolder(LQXPath& folder) {
    std::shared_ptr<IQXDirectoryService> directories;
    if (GetDirectoryService(directories) != QXResult::Ok)
        return false;
    LQXPath path;
    if (directories->GetDirectory(kQXDirThemes, path, false) != QXResult::Ok || !path.IsDirectory())
        return false;
    folder = path;
    return true;
}

LQXPath Joined(const LQXPath& folder, const std::wstring& name) {
    // Append changes the path it is called on, so the work is done on a copy.
    LQXPath path(folder);
    path.Append(name);
    return path;
}

// The names of the folders directly below `themes` that hold a
// "theme.xml", in byte order.
std::vector<std::wstring> ListThemes(const LQXPath& themes) {
    std::vector<std::string> found;
    std::error_code error;
    // With the error_code forms a folder that cannot be read ends the loop with the names found so
    // far instead of throwing.
    for (std::filesystem::directory_iterator it(themes.GetPath(), error), end; !error && it != end;
         it.increment(error)) {
        // A separate error per entry, so that one unreadable entry is skipped without ending the
        // walk.
        std::error_code entryError;
        if (!it->is_directory(entryError))
            continue;
        if (std::filesystem::is_regular_file(it->path() / kThemeFile, entryError))
            found.push_back(it->path().filename().native());
    }
    // Sorting the native bytes before conversion keeps the order independent of the locale:
    // "Zebra" comes before "aqua".
    std::sort(found.begin(), found.end());
    std::vector<std::wstring> names;
    for (const auto& name : found) {
        std::wstring wide;
        // A folder name that is not valid UTF-8 is left out, so it is neither counted nor
        // selectable.
        if (UTF8ToWideString(name, wide))
            names.push_back(std::move(wide));
    }
    return names;
}

bool ClimbsOut(const LQXPath& relative) {
    const auto& path = relative.GetPath();
    // Compares whole path parts: "a..b" passes, while "x/../y" is refused even though it would
    // stay inside.
    return std::any_of(path.begin(), path.end(), [](const auto& part) { return part == ".."; });
}

// A depth written as an unsigned decimal number (digits only); 4 for any
// other text. A number too large for a depth stays too large.
unsigned ParseDepth(const std::wstring& text) {
    // An empty text and signs count as other text, so "-1" gives 4 and not a refusal.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return QXColorPalette::kDefaultDepth;
    // Stops the number from wrapping round into the valid range. "99999999999" runs 9, 99, 999,
    // 1000 and then stays at 1000, which SelectColorDepth refuses.
    constexpr unsigned kCeiling = 1000;
    unsigned depth = 0;
    for (wchar_t c : text)
        depth = std::min(depth * 10 + static_cast<unsigned>(c - L'0'), kCeiling);
    return depth;
}

void TellListeners() {
    FireEvent<EQXTheme>([](EQXTheme& listener) { return listener.OnThemeChanged(); });
}

} // namespace

bool HasTouchPointerDevice() {
    return platform::HasTouchScreen();
}

QXThemeService::QXThemeService(QXThemeSystem system)
    : m_system(std::move(system)), m_colorIndex(QXColorPalette::kDefaultHueIndex),
      m_colorDepth(QXColorPalette::kDefaultDepth) {
    // Calling an empty std::function throws, so both are filled here and the methods can call them
    // unchecked.
    if (!m_system.screenDpi)
        m_system.screenDpi = GetScreenDPI;
    if (!m_system.hasTouchScreen)
        m_system.hasTouchScreen = HasTouchPointerDevice;
}

QXResult QXThemeService::GetName(std::wstring& name) {
    name = L"QXThemeService";
    return QXResult::Ok;
}

QXResult QXThemeService::Initialize() {
    LQXPath themes;
    if (!GetThemesFolder(themes))
        return QXResult::NotAvailable;
    {
        // The lock ends with this block, because the selections and LoadTheme below lock the same
        // mutex and would deadlock.
        std::lock_guard lock(m_mutex);
        m_themeNames = ListThemes(themes);
    }

    // A setting that is missing or not one of ours leaves the default in
    // place: the reads keep their preset values and the selections refuse.
    std::wstring color;
    (void)GetPreferenceString(kColorKey, color);
    (void)SelectColorByName(color);

    std::int32_t depth = QXColorPalette::kDefaultDepth;
    (void)GetPreferenceInteger(kColorDepthKey, depth);
    // A negative depth wraps to a value far above 8 and is refused.
    (void)SelectColorDepth(static_cast<unsigned>(depth));

    std::wstring theme;
    // Only a failed read takes the default name here; a stored empty name goes on to LoadTheme,
    // which finds no such theme and falls back as well.
    if (GetPreferenceString(kSelectedThemeKey, theme) != QXResult::Ok)
        theme = kDefaultTheme;
    // A theme that does not load falls back to the default one inside.
    (void)LoadTheme(theme.c_str());
    return QXResult::Ok;
}

// Works in three steps: under the lock it settles the name, the index and the folders; without it,
// it reads the files; under it again, it moves the settings in. The default settings go in first,
// since look-ups fall back on them.
QXResult QXThemeService::LoadTheme(const wchar_t* themeName) {
    if (!themeName)
        return QXResult::NullArgument;
    LQXPath themes;
    bool haveThemes = GetThemesFolder(themes);

    std::wstring toLoad = kDefaultTheme;
    bool needDefaults = false;
    {
        std::lock_guard lock(m_mutex);
        // The comparison is exact, so "Dark" does not find "dark". The folder is built from the
        // listed name or "default", so text such as "../x" cannot lead elsewhere.
        auto found = std::find(m_themeNames.begin(), m_themeNames.end(), themeName);
        if (found != m_themeNames.end()) {
            toLoad = *found;
            m_selectedIndex = static_cast<int>(found - m_themeNames.begin());
        } else {
            // The default theme's own place, so the index names what is loaded.
            auto fallback = std::find(m_themeNames.begin(), m_themeNames.end(), kDefaultTheme);
            m_selectedIndex =
                fallback == m_themeNames.end() ? 0 : static_cast<int>(fallback - m_themeNames.begin());
        }
        if (haveThemes) {
            m_defaultFolder = Joined(themes, kDefaultTheme);
            m_selectedFolder = Joined(themes, toLoad);
        }
        needDefaults = m_defaultSettings.empty();
    }
    if (!haveThemes)
        return QXResult::NotAvailable;

    // The files are read without the lock; only the results are swapped in.
    if (needDefaults) {
        QXThemeSettings defaults;
        if (!LoadThemeFolder(Joined(themes, kDefaultTheme), defaults))
            return QXResult::NotAvailable;
        std::lock_guard lock(m_mutex);
        m_defaultSettings = std::move(defaults);
    }
    QXThemeSettings selected;
    bool loaded = LoadThemeFolder(Joined(themes, toLoad), selected);
    std::lock_guard lock(m_mutex);
    // Moved in even when loading failed, so that values of the previously selected theme do not
    // linger; look-ups then fall through to the default theme.
    m_selectedSettings = std::move(selected);
    return loaded ? QXResult::Ok : QXResult::NotAvailable;
}

QXResult QXThemeService::SetTheme(const wchar_t* themeName) {
    DebugAssertUiThread("QXThemeService::SetTheme");
    // A failure ends the call here, before anything is stored or announced. An unknown name does
    // not fail: "Nowhere" loads "default", yet "Nowhere" is what gets stored.
    QXResult result = LoadTheme(themeName);
    if (result != QXResult::Ok)
        return result;
    // The theme is in use for this run even when it cannot be kept.
    (void)SetPreferenceString(kSelectedThemeKey, themeName);
    // LoadTheme has released the lock by now, so listeners may query this service from their
    // callbacks.
    RefreshFrameBackground();
    TellListeners();
    (void)ExecuteActionAsync(L"RefreshView"); // queued; its result is not waited for
    return QXResult::Ok;
}

QXResult QXThemeService::GetThemeFolder(std::wstring& folder) {
    std::lock_guard lock(m_mutex);
    std::wstring text;
    m_selectedFolder.GetString(text);
    folder = std::move(text);
    return QXResult::Ok;
}

QXResult QXThemeService::GetThemeCount(int& count) {
    std::lock_guard lock(m_mutex);
    count = static_cast<int>(m_themeNames.size());
    return QXResult::Ok;
}

QXResult QXThemeService::GetThemeName(unsigned index, std::wstring& name) {
    std::lock_guard lock(m_mutex);
    // The index is unsigned, so one comparison covers the range; `name` is untouched on failure.
    if (index >= m_themeNames.size())
        return QXResult::InvalidArgument;
    name = m_themeNames[index];
    return QXResult::Ok;
}

QXResult QXThemeService::GetThemeIndex(int& index) {
    std::lock_guard lock(m_mutex);
    index = m_selectedIndex;
    return QXResult::Ok;
}

// Looks on disk at each call, in the selected theme and then in the default one, and writes `path`
// only when a file is found. A relative path that has no text form or contains ".." is refused
// before any folder is tried.
QXResult QXThemeService::FindThemeFile(const LQXPath& relative, LQXPath& path) {
    std::wstring text;
    if (!relative.GetString(text) || ClimbsOut(relative))
        return QXResult::False;
    std::lock_guard lock(m_mutex);
    for (const LQXPath* folder : {&m_selectedFolder, &m_defaultFolder}) {
        // Before a theme is loaded there is no folder to look in, not even
        // the working folder.
        if (folder->GetPath().empty())
            continue;
        LQXPath candidate = Joined(*folder, text);
        if (candidate.Exists()) {
            path = candidate;
            return QXResult::Ok;
        }
    }
    return QXResult::False;
}

// A value the reader rejects counts as missing: with "gap" set to "wide" in the selected theme and
// "4" in the default one, an integer look-up gives 4. The reader runs under the lock, so neither
// it nor the DPI function it may call can use a method of this service that locks.
template <typename Read> QXResult QXThemeService::Lookup(const wchar_t* key, Read&& read) {
    if (!key)
        return QXResult::NotAvailable;
    std::lock_guard lock(m_mutex);
    for (const QXThemeSettings* settings : {&m_selectedSettings, &m_defaultSettings}) {
        auto it = settings->find(std::wstring_view(key));
        if (it != settings->end() && read(it->second))
            return QXResult::Ok;
    }
    return QXResult::NotAvailable;
}

QXResult QXThemeService::GetThemeBool(const wchar_t* key, bool& value) {
    return Lookup(key, [&](const QXThemeItem& item) { return ReadThemeBoolean(item, value); });
}

QXResult QXThemeService::GetThemeString(const wchar_t* key, std::wstring& value) {
    return Lookup(key, [&](const QXThemeItem& item) { return ReadThemeString(item, value); });
}

QXResult QXThemeService::GetThemeInt(const wchar_t* key, int& value) {
    return Lookup(key,
                  [&](const QXThemeItem& item) { return ReadThemeInteger(item, m_system.screenDpi, value); });
}

QXResult QXThemeService::GetPaletteColor(int hue, int depth, int role, std::uint8_t& opacity,
                                         std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
    return QXColorPalette::GetPaletteColor(hue, depth, role, opacity, red, green, blue);
}

QXResult QXThemeService::GetThemeColor(const wchar_t* key, std::uint8_t& opacity, std::uint8_t& red,
                                       std::uint8_t& green, std::uint8_t& blue) {
    // Collected in a local first, so the four outputs stay as they were when no colour is found.
    QXThemeColor color;
    QXResult result = Lookup(key, [&](const QXThemeItem& item) { return ReadThemeColor(item, color); });
    if (result == QXResult::Ok) {
        opacity = color.opacity;
        red = color.red;
        green = color.green;
        blue = color.blue;
    }
    return result;
}

QXResult QXThemeService::IsTouchUIEnabled(bool& enabled) {
    bool stored = false;
    bool value = false;
    // A stored choice wins. With none, or one that cannot be read as a boolean, the touch screen
    // is asked again at each call.
    if (HasTouchUIPreference(stored) == QXResult::Ok && stored &&
        GetPreferenceBoolean(kEnableTouchUIKey, value) == QXResult::Ok) {
        enabled = value;
        return QXResult::Ok;
    }
    enabled = m_system.hasTouchScreen();
    return QXResult::Ok;
}

QXResult QXThemeService::EnableTouchUI(bool enable) {
    DebugAssertUiThread("QXThemeService::EnableTouchUI");
    (void)SetPreferenceBoolean(kEnableTouchUIKey, enable); // in use even when it cannot be kept
    TellListeners();
    return QXResult::Ok;
}

QXResult QXThemeService::GetColorForRole(int role, std::uint8_t& opacity, std::uint8_t& red,
                                         std::uint8_t& green, std::uint8_t& blue) {
    int index = 0;
    int depth = 0;
    {
        // Both values are copied under one lock, so they belong to the same moment; the palette is
        // then asked without it.
        std::lock_guard lock(m_mutex);
        index = m_colorIndex;
        depth = m_colorDepth;
    }
    return QXColorPalette::GetColorForRole(index, depth, role, opacity, red, green, blue);
}

QXResult QXThemeService::GetColorIndex(int& index) {
    std::lock_guard lock(m_mutex);
    index = m_colorIndex;
    return QXResult::Ok;
}

QXResult QXThemeService::GetColorDepth(int& depth) {
    std::lock_guard lock(m_mutex);
    depth = m_colorDepth;
    return QXResult::Ok;
}

QXResult QXThemeService::SetColorSetting(const std::wstring& hueName) {
    DebugAssertUiThread("QXThemeService::SetColorSetting");
    // Selecting comes first because it also validates: an unknown hue such as "cyan" returns here
    // with nothing stored, repainted or announced.
    QXResult result = SelectColorByName(hueName);
    if (result != QXResult::Ok)
        return result;
    (void)SetPreferenceString(kColorKey, hueName.c_str()); // in use even when it cannot be kept
    RefreshFrameBackground();
    TellListeners();
    return QXResult::Ok;
}

QXResult QXThemeService::SetColorDepthSetting(const std::wstring& depthText) {
    DebugAssertUiThread("QXThemeService::SetColorDepthSetting");
    // The parsed number is stored, not the text, so "deep" is kept as 4.
    unsigned depth = ParseDepth(depthText);
    QXResult result = SelectColorDepth(depth);
    if (result != QXResult::Ok)
        return result;
    (void)SetPreferenceInteger(kColorDepthKey,
                               static_cast<std::int32_t>(depth)); // in use even when it cannot be kept
    RefreshFrameBackground();
    TellListeners();
    return QXResult::Ok;
}

QXResult QXThemeService::SelectColorByName(const std::wstring& hueName) {
    int hue = 0;
    // The result goes into a local, so a name that is not found leaves the current hue in place.
    if (!QXColorPalette::FindHue(hueName, hue))
        return QXResult::False;
    std::lock_guard lock(m_mutex);
    m_colorIndex = hue;
    return QXResult::Ok;
}

QXResult QXThemeService::SelectColorDepth(unsigned depth) {
    // Being unsigned, the depth needs just this upper check.
    if (depth >= static_cast<unsigned>(QXColorPalette::kDepthCount))
        return QXResult::False;
    std::lock_guard lock(m_mutex);
    m_colorDepth = static_cast<int>(depth);
    return QXResult::Ok;
}
