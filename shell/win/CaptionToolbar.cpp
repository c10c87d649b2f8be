/*
 * Fills a toolbar with the caption buttons of one set and turns clicks on them into window
 * commands. A button carries only its position, so creation and click handling both look the kind
 * up in the same set table. The full screen kinds run their action inside the click, while the
 * others are queued as an idle callback that owns its data and a reference to the window. That
 * callback calls the replacement command when one is set, and CarryOutWindowCommand otherwise; the
 * replacement is shared by all toolbars in the process.
 */
#include "shell/win/CaptionToolbar.h"

#include "framework/core/IQXActionService.h"
#include "framework/core/QXUiThread.h"
#include "framework/view/IQXThemeService.h"

#include <array>
#include <memory>

namespace {

using Kind = CaptionButtonKind;

// The row index is the set number, and the place within a row becomes the button's data: in set 2,
// data 1 means RestoreFullScreen. Reordering a row therefore changes both the layout and what a
// click sends.
const std::array<std::vector<Kind>, CaptionToolbar::kSetCount> kSets = {{
    {Kind::SetFullScreen, Kind::Minimize, Kind::Maximize, Kind::Close},
    {Kind::SetFullScreen, Kind::Minimize, Kind::Restore, Kind::Close},
    {Kind::Minimize, Kind::RestoreFullScreen, Kind::Close},
    {Kind::SetFullScreen, Kind::Close},
    {Kind::RestoreFullScreen, Kind::Close},
}};

CaptionToolbar::WindowCommand& WindowCommandHook() {
    static CaptionToolbar::WindowCommand command;
    return command;
}

struct PostedCommand {
    GtkWindow* window; // holds a reference
    Kind kind;
};

// The window command runs from the main loop after the click, as a posted
// system command would; the window is kept alive until then.
gboolean RunPostedCommand(gpointer data) {
    // Takes back the pointer released in OnButtonClicked, so the struct is freed when this
    // returns.
    std::unique_ptr<PostedCommand> posted(static_cast<PostedCommand*>(data));
    if (const auto& hook = WindowCommandHook())
        hook(posted->window, posted->kind);
    else
        CaptionToolbar::CarryOutWindowCommand(posted->window, posted->kind);
    // The window is touched once more after the command, so the reference may be dropped only
    // after this line.
    gtk_widget_queue_draw(GTK_WIDGET(posted->window));
    g_object_unref(posted->window);
    return G_SOURCE_REMOVE;
}

} // namespace

CaptionToolbar::CaptionToolbar(int set) : m_set(set) {}

const std::vector<CaptionButtonKind>& CaptionToolbar::ButtonsOfSet(int set) {
    static const std::vector<CaptionButtonKind> kNone;
    // The range test comes before the cast because -1 as a size_t would index far beyond the
    // table.
    return set >= 0 && set < kSetCount ? kSets[static_cast<size_t>(set)] : kNone;
}

std::wstring CaptionToolbar::IconPath(CaptionButtonKind kind) {
    static const wchar_t* const kFiles[] = {
        L"FrameMinimizeButton.png", L"FrameMaximizeButton.png",      L"FrameRestoreButton.png",
        L"FrameCloseButton.png",    L"FrameSetFullScreenButton.png", L"FrameRestoreFullScreenButton.png"};
    // Indexed by the enum's value, so the file names must stay in enum order: Close is 3 and picks
    // the fourth name.
    return std::wstring(L"Vantile/frame/") + kFiles[static_cast<int>(kind)];
}

namespace {

void CaptionButtonSize(int& width, int& height) {
    const bool touch = IsTouchUIEnabled();
    width = GetThemeInteger(touch ? L"frame.caption.button.touch.width" : L"frame.caption.button.width");
    height = GetThemeInteger(touch ? L"frame.caption.button.touch.height" : L"frame.caption.button.height");
}

} // namespace

void CaptionToolbar::ApplyThemeSizes() {
    int width = 0, height = 0;
    CaptionButtonSize(width, height);
    // Before Create there is no widget to resize, and Create reads the sizes itself.
    if (GetWidget())
        (void)GetToolbarCtrl().SetImageSize(width, height); // false only for a theme size below 1
}

bool CaptionToolbar::Create(GtkWidget* parent) {
    DebugAssertUiThread("CaptionToolbar::Create");
    int width = 0, height = 0;
    CaptionButtonSize(width, height);
    if (!parent || !LQXPNGToolbar::Create(parent, width, height, this))
        return false;
    const std::vector<CaptionButtonKind>& kinds = ButtonsOfSet(m_set);
    for (size_t position = 0; position < kinds.size(); ++position)
        (void)GetToolbarCtrl().AddButton(LQXPath(IconPath(kinds[position])),
                                         static_cast<std::uint32_t>(position)); // always true
    GetToolbarCtrl().UpdateButtons();
    return true;
}

void CaptionToolbar::SetWindowCommandForTesting(WindowCommand command) {
    WindowCommandHook() = std::move(command);
}

void CaptionToolbar::CarryOutWindowCommand(GtkWindow* window, CaptionButtonKind kind) {
    switch (kind) {
    case Kind::Minimize:
        gtk_window_iconify(window);
        break;
    case Kind::Maximize:
        gtk_window_maximize(window);
        break;
    case Kind::Restore:
        // One kind undoes two states: the first call brings back an iconified window, the second a
        // maximised one.
        gtk_window_deiconify(window);
        gtk_window_unmaximize(window);
        break;
    case Kind::Close:
        gtk_window_close(window);
        break;
    default:
        break;
    }
}

void CaptionToolbar::IsButtonEnabled(std::uint32_t, bool& enabled) {
    enabled = true;
}

void CaptionToolbar::OnButtonClicked(std::uint32_t data, const QXRect&) {
    const std::vector<CaptionButtonKind>& kinds = ButtonsOfSet(m_set);
    if (data >= kinds.size())
        return;
    const CaptionButtonKind kind = kinds[data];
    if (kind == Kind::SetFullScreen || kind == Kind::RestoreFullScreen) {
        (void)ExecuteAction(L"SetFullScreen"); // NotFound only before the framework's actions are registered
        return;
    }
    // For a widget outside a window GTK returns the topmost ancestor, which may be no window,
    // hence the type check before the cast.
    GtkWidget* top = gtk_widget_get_toplevel(GetWidget());
    if (!GTK_IS_WINDOW(top))
        return;
    auto posted = std::make_unique<PostedCommand>(PostedCommand{GTK_WINDOW(g_object_ref(top)), kind});
    g_idle_add(RunPostedCommand, posted.release()); // taken back by RunPostedCommand
}
