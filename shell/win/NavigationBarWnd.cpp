/*
 * Builds the top bar from three keyed children, a toolbar section on each side (0 and 2) and the
 * caption between them (1), and places a row of caption buttons at its top right corner. The rows
 * are all made hidden at creation; one is then chosen from tablet mode, full screen and maximised
 * state. The chosen row is shared state: both the bar's height and the layout are worked out from
 * it. A change of window state therefore takes effect here only once a layout pass, or a direct
 * selection, has run.
 */
#include "shell/win/NavigationBarWnd.h"

#include "framework/core/IQXApplicationService.h"
#include "framework/core/QXSystemQueries.h"
#include "framework/view/QXToolbar.h"
#include "shell/win/ApplicationBarChildToolbar.h"
#include "shell/win/ApplicationBarLayout.h"
#include "shell/win/CaptionToolbar.h"
#include "shell/win/CaptionWnd.h"

#include <initializer_list>

namespace {

// Gives the toolbar section under `key` a model of these action texts.
bool SetSectionItems(ApplicationBarWnd& bar, int key, std::initializer_list<const wchar_t*> items) {
    std::shared_ptr<ApplicationBarChildWnd> child;
    if (!bar.FindChild(key, child))
        return false;
    auto section = std::dynamic_pointer_cast<ApplicationBarChildToolbar>(child);
    if (!section)
        return false;
    auto model = std::make_shared<QXToolbar>();
    for (const wchar_t* item : items)
        (void)model->Add(item); // Ok for any text
    return section->GetActionToolbar().SetToolbar(model);
}

void MaxSize(CaptionToolbar& toolbar, int& width, int& height) {
    toolbar.GetToolbarCtrl().GetMaxSize(width, height);
}

} // namespace

NavigationBarWnd::NavigationBarWnd() : ApplicationBarWnd(kTop) {}

NavigationBarWnd::~NavigationBarWnd() = default;

bool NavigationBarWnd::OnCreate() {
    if (!CreateChildToolbar(0) || !CreateChildToolbar(2))
        return false;
    if (!SetSectionItems(*this, 0, {L"PreviousView"}) ||
        !SetSectionItems(*this, 2, {L"ReturnRootView", L"ShowSettingView"}))
        return false;
    // Each row is stored at the index that is its set number, so kSetCount must not exceed the
    // five slots of m_captionToolbars.
    for (int set = 0; set < CaptionToolbar::kSetCount; ++set) {
        auto toolbar = std::make_shared<CaptionToolbar>(set);
        if (!toolbar->Create(Widget()))
            return false;
        gtk_widget_hide(toolbar->GetWidget());
        m_captionToolbars[set] = std::move(toolbar);
    }
    auto caption = std::make_shared<CaptionWnd>();
    if (!caption->Create(Widget()))
        return false;
    m_caption = caption;
    // The caption copies the height of the left section, so this must follow the creation and
    // filling of section 0.
    std::shared_ptr<ApplicationBarChildWnd> left;
    QXSize size;
    if (FindChild(0, left))
        left->GetSize(size);
    caption->SetHeight(size.height);
    if (!AddChild(1, caption))
        return false;
    // Comes last because it can only choose among rows that exist; until it has run, GetBarHeight
    // answers 0.
    SelectCaptionToolbar();
    return true;
}

int NavigationBarWnd::GetBarHeight() {
    if (!m_current)
        return 0;
    int width = 0, height = 0;
    MaxSize(*m_current, width, height);
    // At 96 dpi a 32 pixel row and 32 pixel caption buttons give 64, or 65 with a 1 pixel border
    // strip in full screen.
    return ApplicationBarWnd::GetBarHeight() + height;
}

void NavigationBarWnd::ApplyThemeSizes() {
    // The base goes first so that the left section already has its new size when the caption
    // copies it below.
    ApplicationBarWnd::ApplyThemeSizes();
    for (const auto& toolbar : m_captionToolbars)
        if (toolbar)
            toolbar->ApplyThemeSizes();
    std::shared_ptr<ApplicationBarChildWnd> left;
    QXSize size;
    if (m_caption && FindChild(0, left)) {
        left->GetSize(size);
        m_caption->SetHeight(size.height);
    }
}

void NavigationBarWnd::LayoutChildren() {
    ApplicationBarWnd::LayoutChildren();
    // Chosen again on each layout, before the row is measured, so that the row placed is the one
    // for the present state.
    SelectCaptionToolbar();
    if (!m_current)
        return;
    int width = 0, height = 0;
    MaxSize(*m_current, width, height);
    // The rectangle is given by its edges, not by a width: with a client width of 800 and a row
    // 140 wide it runs from 660 to 800.
    MoveChildWidget(m_current->GetWidget(), {ClientWidth() - width, 0, ClientWidth(), height});
}

void NavigationBarWnd::SelectCaptionToolbar() {
    const int set = SelectCaptionButtonSet(IsTabletMode(), IsFullScreen(), IsMaximised());
    const std::shared_ptr<CaptionToolbar>& chosen = m_captionToolbars[set];
    // A missing row leaves the present one shown, and choosing the same row again causes no hiding
    // and showing.
    if (!chosen || chosen == m_current)
        return;
    if (m_current)
        gtk_widget_hide(m_current->GetWidget());
    gtk_widget_show(chosen->GetWidget());
    m_current = chosen;
}

int NavigationBarWnd::GetCurrentCaptionSet() const {
    return m_current ? m_current->GetSet() : -1;
}

bool NavigationBarWnd::IsMaximised() const {
    // The toolkit answers with the topmost ancestor even if that is no window, hence the toplevel
    // check; a bar not yet in a realised window counts as not maximised.
    GtkWidget* top = Widget() ? gtk_widget_get_toplevel(Widget()) : nullptr;
    GdkWindow* window = top && gtk_widget_is_toplevel(top) ? gtk_widget_get_window(top) : nullptr;
    return window && (gdk_window_get_state(window) & GDK_WINDOW_STATE_MAXIMIZED);
}
