#include "shell/win/HookForMenuToOwnerDrawMenu.h"

#include "platform/ImportHooks.h"
#include "platform/WebContextMenuFilter.h"
#include "shell/win/MenuTheme.h"
#include "shell/win/OwnerDrawMenu.h"
#include "shell/win/OwnerDrawMenuPainting.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

constexpr const char* kGtkLibrary = "libgtk-3.so.0";
// Object data on a menu: set while a ModalPopupMenu marks it, and the owner
// a modal menu was recorded with.
constexpr const char* kModalKey = "glimmerbox-modal-popup";
constexpr const char* kModalOwnerKey = "glimmerbox-modal-popup-owner";

using PopupAtPointer = void (*)(GtkMenu*, const GdkEvent*);
using PopupAtRect = void (*)(GtkMenu*, GdkWindow*, const GdkRectangle*, GdkGravity, GdkGravity,
                             const GdkEvent*);
using PopupAtWidget = void (*)(GtkMenu*, GtkWidget*, GdkGravity, GdkGravity, const GdkEvent*);
using Popup = void (*)(GtkMenu*, GtkWidget*, GtkWidget*, GtkMenuPositionFunc, gpointer, guint, guint32);
using PopupForDevice = void (*)(GtkMenu*, GdkDevice*, GtkWidget*, GtkWidget*, GtkMenuPositionFunc, gpointer,
                                GDestroyNotify, guint, guint32);

// The real functions, which the replacements call. Never call GTK's popup
// functions by name in this file: the names lead to the replacements.
std::atomic<PopupAtPointer> g_popupAtPointer = nullptr;
std::atomic<PopupAtRect> g_popupAtRect = nullptr;
std::atomic<PopupAtWidget> g_popupAtWidget = nullptr;
std::atomic<Popup> g_popup = nullptr;
std::atomic<PopupForDevice> g_popupForDevice = nullptr;

// The widget a window of the toolkit belongs to.
GtkWidget* WidgetOfWindow(GdkWindow* window) {
    gpointer widget = nullptr;
    if (window)
        gdk_window_get_user_data(window, &widget);
    return widget && GTK_IS_WIDGET(widget) ? GTK_WIDGET(widget) : nullptr;
}

// Converts around one real popup call.
class PopupScope {
public:
    PopupScope(GtkMenu* menu, GtkWidget* at) : m_menu(menu) {
        HookForMenuToOwnerDrawMenu::Get().BeforePopup(menu, at);
    }
    ~PopupScope() { HookForMenuToOwnerDrawMenu::Get().AfterPopup(m_menu); }
    PopupScope(const PopupScope&) = delete;
    PopupScope& operator=(const PopupScope&) = delete;

private:
    GtkMenu* m_menu;
};

void PopupAtPointerHook(GtkMenu* menu, const GdkEvent* event) {
    PopupScope scope(menu, nullptr);
    if (const auto real = g_popupAtPointer.load())
        real(menu, event);
}

void PopupAtRectHook(GtkMenu* menu, GdkWindow* window, const GdkRectangle* rect, GdkGravity rectAnchor,
                     GdkGravity menuAnchor, const GdkEvent* event) {
    PopupScope scope(menu, WidgetOfWindow(window));
    if (const auto real = g_popupAtRect.load())
        real(menu, window, rect, rectAnchor, menuAnchor, event);
}

void PopupAtWidgetHook(GtkMenu* menu, GtkWidget* widget, GdkGravity widgetAnchor, GdkGravity menuAnchor,
                       const GdkEvent* event) {
    PopupScope scope(menu, widget);
    if (const auto real = g_popupAtWidget.load())
        real(menu, widget, widgetAnchor, menuAnchor, event);
}

void PopupHook(GtkMenu* menu, GtkWidget* parentShell, GtkWidget* parentItem, GtkMenuPositionFunc position,
               gpointer data, guint button, guint32 time) {
    PopupScope scope(menu, parentItem ? parentItem : parentShell);
    if (const auto real = g_popup.load())
        real(menu, parentShell, parentItem, position, data, button, time);
}

void PopupForDeviceHook(GtkMenu* menu, GdkDevice* device, GtkWidget* parentShell, GtkWidget* parentItem,
                        GtkMenuPositionFunc position, gpointer data, GDestroyNotify destroy, guint button,
                        guint32 time) {
    PopupScope scope(menu, parentItem ? parentItem : parentShell);
    if (const auto real = g_popupForDevice.load())
        real(menu, device, parentShell, parentItem, position, data, destroy, button, time);
}

// A popover of the toolkit's own (a file chooser's context menu) takes the
// menu theme's style while it is shown.
void OnStyledPopoverHidden(GtkWidget* popover, gpointer) {
    gtk_style_context_remove_class(gtk_widget_get_style_context(popover), kOwnerDrawPopoverStyleClass);
    g_signal_handlers_disconnect_by_func(popover, reinterpret_cast<gpointer>(&OnStyledPopoverHidden),
                                         nullptr);
}

void StylePopover(GtkWidget* popover) {
    GtkStyleContext* style = gtk_widget_get_style_context(popover);
    if (!AreCustomMenusEnabled() || gtk_style_context_has_class(style, kOwnerDrawPopoverStyleClass))
        return;
    gtk_style_context_add_class(style, kOwnerDrawPopoverStyleClass);
    g_signal_connect(popover, "hide", G_CALLBACK(&OnStyledPopoverHidden), nullptr);
}

// Popups that the toolkit opens itself (an entry's context menu, a file
// chooser's) call its popup functions from inside the toolkit, where the
// import hooks do not reach. Every widget that is shown passes this hook
// first: a menu joins the popups of other code, a popover takes the style.
gboolean OnWidgetShown(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count < 1 || !G_VALUE_HOLDS_OBJECT(&values[0]))
        return TRUE;
    gpointer object = g_value_get_object(&values[0]);
    if (GTK_IS_MENU(object))
        HookForMenuToOwnerDrawMenu::Get().CatchToolkitPopup(GTK_MENU(object));
    else if (GTK_IS_POPOVER(object))
        StylePopover(GTK_WIDGET(object));
    return TRUE; // the hook stays for the whole run
}

void InstallShowHook() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The class is kept for the whole run, so the signal stays known.
        g_type_class_ref(GTK_TYPE_WIDGET);
        if (const guint show = g_signal_lookup("show", GTK_TYPE_WIDGET))
            g_signal_add_emission_hook(show, 0, &OnWidgetShown, nullptr, nullptr);
    });
}

// Redirects `name` to `replacement`, keeping the real function in `real`.
// A function redirected before (a second installation) keeps the real one
// found the first time: the engine then answers the replacement itself.
template <class Function>
void HookPopupFunction(const char* name, Function replacement, std::atomic<Function>& real) {
    if (!real.load()) {
        // Looked up before the redirection, so a replacement never runs
        // without its real function.
        void* library = dlopen(kGtkLibrary, RTLD_LAZY | RTLD_NOLOAD);
        if (library) {
            real = reinterpret_cast<Function>(dlsym(library, name));
            dlclose(library);
        }
    }
    void* prior = nullptr;
    if (!platform::ImportHookEngine::Get().HookImport(kGtkLibrary, name, reinterpret_cast<void*>(replacement),
                                                      &prior))
        return; // a function GTK lacks is simply not redirected
    if (prior && prior != reinterpret_cast<void*>(replacement))
        real = reinterpret_cast<Function>(prior);
}

} // namespace

HookForMenuToOwnerDrawMenu& HookForMenuToOwnerDrawMenu::Get() {
    // Never destroyed: replacements may run on any thread until the end.
    static auto* hook = new HookForMenuToOwnerDrawMenu();
    return *hook;
}

void HookForMenuToOwnerDrawMenu::AttachMenu(GtkWidget* owner, GtkMenu* menu, bool& failed) {
    failed = false;
    auto converted = std::make_shared<OwnerDrawMenu>(menu);
    if (!converted->SwitchToOwnerDraw(true)) {
        // The conversion has put back what it changed.
        failed = true;
        return;
    }
    m_ownerDrawn.Set(menu, std::move(converted));
    m_owners.PushMenu(owner, menu);
}

void HookForMenuToOwnerDrawMenu::AttachModelessMenu(GtkWidget* owner, GtkMenu* menu, bool& failed) {
    AttachMenu(owner, menu, failed);
    if (failed)
        return;
    ThreadPopups* popups = m_threadPopups.GetThreadHookData();
    if (!popups) {
        m_threadPopups.SetThreadHookData(std::make_unique<ThreadPopups>());
        popups = m_threadPopups.GetThreadHookData();
    }
    popups->attached.emplace_back(owner, menu);
    WatchMenuTree(*popups, menu);
}

void HookForMenuToOwnerDrawMenu::DetachMenu(GtkWidget* owner, GtkMenu* menu) {
    (void)m_owners.RemoveMenu(owner, menu); // a menu the owner does not hold has nothing to remove
    // Taken out of the table first, restored outside its lock.
    if (const auto converted = m_ownerDrawn.Remove(menu))
        (void)converted->RestoreItems(true); // a refused step leaves the rest as the conversion made it
}

std::shared_ptr<OwnerDrawMenu> HookForMenuToOwnerDrawMenu::FindOwnerDrawMenu(GtkMenu* menu) const {
    return m_ownerDrawn.Find(menu);
}

GtkMenu* HookForMenuToOwnerDrawMenu::GetTopMenu(GtkWidget* owner) const {
    return static_cast<GtkMenu*>(const_cast<void*>(m_owners.GetTopMenu(owner)));
}

std::size_t HookForMenuToOwnerDrawMenu::OwnerMenuCount(GtkWidget* owner) const {
    return m_owners.MenuCount(owner);
}

bool HookForMenuToOwnerDrawMenu::HasThreadPopups() const {
    return m_threadPopups.GetThreadHookData() != nullptr;
}

void HookForMenuToOwnerDrawMenu::BeforePopup(GtkMenu* menu, GtkWidget* at) {
    if (!menu || !GTK_IS_MENU(menu) || !AreCustomMenusEnabled() || FindOwnerDrawMenu(menu))
        return;
    GtkWidget* owner = PopupMenuOwner(menu, at);
    bool failed = false;
    if (ModalPopupMenu::IsModal(menu)) {
        AttachMenu(owner, menu, failed);
        if (!failed)
            g_object_set_data(G_OBJECT(menu), kModalOwnerKey, owner);
        return;
    }
    AttachModelessMenu(owner, menu, failed);
}

void HookForMenuToOwnerDrawMenu::CatchToolkitPopup(GtkMenu* menu) {
    if (!menu || !AreCustomMenusEnabled() || FindOwnerDrawMenu(menu) || ModalPopupMenu::IsModal(menu))
        return;
    // A submenu opens with its top menu, which converted it already.
    if (GtkWidget* attached = gtk_menu_get_attach_widget(menu); attached && GTK_IS_MENU_ITEM(attached))
        return;
    for (GtkWidget* item : GetMenuItems(menu))
        if (OwnerDrawMenu::IsOwnerDrawn(item))
            return;
    bool failed = false;
    AttachModelessMenu(PopupMenuOwner(menu, nullptr), menu, failed); // on failure GTK draws it
}

void HookForMenuToOwnerDrawMenu::AfterPopup(GtkMenu* menu) {
    ThreadPopups* popups = m_threadPopups.GetThreadHookData();
    if (!popups || !menu || gtk_widget_get_visible(GTK_WIDGET(menu)))
        return;
    // The popup did not show the menu: nothing will hide it, so it is put
    // back now.
    const auto attached = std::find_if(popups->attached.begin(), popups->attached.end(),
                                       [&](const auto& entry) { return entry.second == menu; });
    if (attached == popups->attached.end())
        return;
    if (popups->shownMenus.empty())
        FinishThreadPopups();
}

void HookForMenuToOwnerDrawMenu::WatchMenuTree(ThreadPopups& popups, GtkMenu* menu) {
    g_object_ref(menu);
    popups.handlers.emplace_back(GTK_WIDGET(menu),
                                 g_signal_connect(menu, "show", G_CALLBACK(&OnMenuShown), nullptr));
    g_object_ref(menu);
    popups.handlers.emplace_back(GTK_WIDGET(menu),
                                 g_signal_connect(menu, "hide", G_CALLBACK(&OnMenuHidden), nullptr));
    if (gtk_widget_get_visible(GTK_WIDGET(menu)))
        popups.shownMenus.insert(GTK_WIDGET(menu));
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* node = children; node; node = node->next)
        if (GTK_IS_MENU_ITEM(node->data))
            if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(node->data));
                GTK_IS_MENU(submenu))
                WatchMenuTree(popups, GTK_MENU(submenu));
    g_list_free(children);
}

void HookForMenuToOwnerDrawMenu::OnMenuShown(GtkWidget* menu, gpointer) {
    if (ThreadPopups* popups = Get().m_threadPopups.GetThreadHookData())
        popups->shownMenus.insert(menu);
}

void HookForMenuToOwnerDrawMenu::OnMenuHidden(GtkWidget* menu, gpointer) {
    HookForMenuToOwnerDrawMenu& hook = Get();
    ThreadPopups* popups = hook.m_threadPopups.GetThreadHookData();
    if (!popups)
        return;
    popups->shownMenus.erase(menu);
    if (popups->shownMenus.empty())
        hook.FinishThreadPopups();
}

void HookForMenuToOwnerDrawMenu::FinishThreadPopups() {
    ThreadPopups* popups = m_threadPopups.GetThreadHookData();
    if (!popups)
        return;
    // Newest first, so each owner's stack pops in the order it was pushed.
    for (auto entry = popups->attached.rbegin(); entry != popups->attached.rend(); ++entry)
        DetachMenu(entry->first, entry->second);
    for (const auto& [widget, handler] : popups->handlers) {
        g_signal_handler_disconnect(widget, handler);
        // Released once the signal that may be running on it has ended.
        g_idle_add(
            [](gpointer object) {
                g_object_unref(object);
                return G_SOURCE_REMOVE;
            },
            widget);
    }
    m_threadPopups.RemoveThreadHookData();
}

bool InstallTrackPopupMenuHooks() {
    static std::mutex installing;
    {
        std::lock_guard lock(installing);
        HookPopupFunction("gtk_menu_popup_at_pointer", &PopupAtPointerHook, g_popupAtPointer);
        HookPopupFunction("gtk_menu_popup_at_rect", &PopupAtRectHook, g_popupAtRect);
        HookPopupFunction("gtk_menu_popup_at_widget", &PopupAtWidgetHook, g_popupAtWidget);
        HookPopupFunction("gtk_menu_popup", &PopupHook, g_popup);
        HookPopupFunction("gtk_menu_popup_for_device", &PopupForDeviceHook, g_popupForDevice);
    }
    InstallShowHook();
    platform::SetWebContextMenuFilterSwitch(&AreCustomMenusEnabled);
    return LoadMenuTheme() >= QXResult::Ok;
}

GtkWidget* PopupMenuOwner(GtkMenu* menu, GtkWidget* at) {
    GtkWidget* attached = menu ? gtk_menu_get_attach_widget(menu) : nullptr;
    GtkWidget* widget = attached ? attached : at;
    return widget ? gtk_widget_get_toplevel(widget) : nullptr;
}

ModalPopupMenu::ModalPopupMenu(GtkMenu* menu) : m_menu(menu) {
    if (m_menu) {
        g_object_ref(m_menu);
        g_object_set_data(G_OBJECT(m_menu), kModalKey, GINT_TO_POINTER(1));
    }
}

ModalPopupMenu::~ModalPopupMenu() {
    if (!m_menu)
        return;
    HookForMenuToOwnerDrawMenu& hook = HookForMenuToOwnerDrawMenu::Get();
    if (hook.FindOwnerDrawMenu(m_menu))
        hook.DetachMenu(static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(m_menu), kModalOwnerKey)), m_menu);
    g_object_set_data(G_OBJECT(m_menu), kModalOwnerKey, nullptr);
    g_object_set_data(G_OBJECT(m_menu), kModalKey, nullptr);
    g_object_unref(m_menu);
}

bool ModalPopupMenu::IsModal(GtkMenu* menu) {
    return menu && g_object_get_data(G_OBJECT(menu), kModalKey) != nullptr;
}
