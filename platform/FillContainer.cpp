/*
 * Defines a GTK container that requests no space and lays its visible children over its own area,
 * or where a layout function puts them. GTK reaches the code through the class functions set in
 * class init: adding and removing maintain the child list, and size allocation walks it to place
 * each child. The list and the layout function live on the heap from instance init until finalize.
 * Whether the container has its own window must be settled before it is realized, because that
 * decides both the window made and the coordinates children are placed in.
 */
#include "platform/FillContainer.h"

#include <algorithm>
#include <vector>

namespace {

struct GlimmerboxFill {
    GtkContainer parent;
    // Holds plain pointers in the order of adding; the reference to each child is the one GTK
    // takes when its parent is set.
    std::vector<GtkWidget*>* children;
    platform::FillLayout* layout;
};

struct GlimmerboxFillClass {
    GtkContainerClass parent_class;
};

GType glimmerbox_fill_get_type();
// Generates the type function and glimmerbox_fill_parent_class, and calls the init and class init
// functions by their exact names, so those cannot be renamed alone.
G_DEFINE_TYPE(GlimmerboxFill, glimmerbox_fill, GTK_TYPE_CONTAINER)

GlimmerboxFill* AsFill(gpointer object) {
    return G_TYPE_CHECK_INSTANCE_CAST(object, glimmerbox_fill_get_type(), GlimmerboxFill);
}

void FillInit(GlimmerboxFill* self) {
    // GObject allocates the instance as zeroed memory and runs no C++ constructors, so C++ objects
    // are held by pointer and created here.
    self->children = new std::vector<GtkWidget*>();
    self->layout = new platform::FillLayout();
    gtk_widget_set_has_window(GTK_WIDGET(self), FALSE);
}

void glimmerbox_fill_init(GlimmerboxFill* self) {
    FillInit(self);
}

void FillFinalize(GObject* object) {
    GlimmerboxFill* self = AsFill(object);
    delete self->children;
    delete self->layout;
    // The parent's finalize comes last because the chain ends by freeing the instance itself.
    G_OBJECT_CLASS(glimmerbox_fill_parent_class)->finalize(object);
}

void FillAdd(GtkContainer* container, GtkWidget* child) {
    GlimmerboxFill* self = AsFill(container);
    self->children->push_back(child);
    gtk_widget_set_parent(child, GTK_WIDGET(container));
}

void FillRemove(GtkContainer* container, GtkWidget* child) {
    GlimmerboxFill* self = AsFill(container);
    auto it = std::find(self->children->begin(), self->children->end(), child);
    if (it == self->children->end())
        return;
    // Read before unparenting, which may drop the last reference and free the child.
    bool wasVisible = gtk_widget_get_visible(child);
    self->children->erase(it);
    gtk_widget_unparent(child);
    if (wasVisible)
        gtk_widget_queue_resize(GTK_WIDGET(container));
}

void FillForall(GtkContainer* container, gboolean, GtkCallback callback, gpointer data) {
    GlimmerboxFill* self = AsFill(container);
    // The callback may remove children (destroy does), so walk a copy.
    std::vector<GtkWidget*> copy = *self->children;
    for (GtkWidget* child : copy)
        callback(child, data);
}

// Serves both width and height. Answering zero without asking the children lets the container
// shrink below what they would like.
void FillPreferredSize(GtkWidget*, gint* minimum, gint* natural) {
    *minimum = 0;
    *natural = 0;
}

void FillRealize(GtkWidget* widget) {
    // Without a window of its own the widget draws in its parent's, which the default realize sets
    // up.
    if (!gtk_widget_get_has_window(widget)) {
        GTK_WIDGET_CLASS(glimmerbox_fill_parent_class)->realize(widget);
        return;
    }
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    gtk_widget_set_realized(widget, TRUE);
    GdkWindowAttr attributes{};
    attributes.x = allocation.x;
    attributes.y = allocation.y;
    attributes.width = allocation.width;
    attributes.height = allocation.height;
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.visual = gtk_widget_get_visual(widget);
    attributes.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK;
    // The mask says that the x, y and visual fields are filled in; GDK reads the size, type and
    // class regardless.
    GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes,
                                       GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
    gtk_widget_set_window(widget, window);
    // Registering ties the window to this widget, so that GTK delivers the window's events here.
    gtk_widget_register_window(widget, window);
}

void FillSizeAllocate(GtkWidget* widget, GtkAllocation* allocation) {
    GlimmerboxFill* self = AsFill(widget);
    // GTK never gives less than one pixel each way, even for an empty area.
    GtkAllocation own = *allocation;
    gtk_widget_set_allocation(widget, &own);

    GtkAllocation area = own;
    if (gtk_widget_get_has_window(widget)) {
        if (gtk_widget_get_realized(widget))
            gdk_window_move_resize(gtk_widget_get_window(widget), own.x, own.y, own.width, own.height);
        // Children of a container with its own window are placed relative to that window. An
        // allocation of 200 x 100 at (30, 40) gives the area (0, 0, 200, 100) here, but stays at
        // (30, 40) without a window.
        area.x = 0;
        area.y = 0;
    }
    // Iterating over a copy keeps the loop's iterators valid if placing a child changes the list.
    std::vector<GtkWidget*> copy = *self->children;
    for (GtkWidget* child : copy) {
        if (!gtk_widget_get_visible(child))
            continue;
        GtkAllocation place = *self->layout ? (*self->layout)(child, area) : area;
        place = platform::ClampToArea(place, area);
        // GTK wants every child measured before it is placed.
        gint ignored = 0;
        gtk_widget_get_preferred_width(child, &ignored, nullptr);
        gtk_widget_get_preferred_height(child, &ignored, nullptr);
        gtk_widget_size_allocate(child, &place);
    }
}

void glimmerbox_fill_class_init(GlimmerboxFillClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = FillFinalize;
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->get_preferred_width = FillPreferredSize;
    widgetClass->get_preferred_height = FillPreferredSize;
    widgetClass->realize = FillRealize;
    widgetClass->size_allocate = FillSizeAllocate;
    GtkContainerClass* containerClass = GTK_CONTAINER_CLASS(klass);
    containerClass->add = FillAdd;
    containerClass->remove = FillRemove;
    containerClass->forall = FillForall;
}

} // namespace

namespace platform {

GtkWidget* NewFillContainer(bool ownWindow) {
    GtkWidget* widget = GTK_WIDGET(g_object_new(glimmerbox_fill_get_type(), nullptr));
    // Overrides the windowless default from instance init, while the widget is still unrealized.
    gtk_widget_set_has_window(widget, ownWindow);
    return widget;
}

bool IsFillContainer(GtkWidget* widget) {
    return widget && G_TYPE_CHECK_INSTANCE_TYPE(widget, glimmerbox_fill_get_type());
}

// An empty function brings back the default of filling the whole area. Other widgets are ignored.
void SetFillLayout(GtkWidget* container, FillLayout layout) {
    if (!IsFillContainer(container))
        return;
    *AsFill(container)->layout = std::move(layout);
    gtk_widget_queue_resize(container);
}

GtkAllocation ClampToArea(GtkAllocation rect, const GtkAllocation& area) {
    // The far edges are taken before x and y move, so cutting off the near side shortens the
    // rectangle instead of shifting it. In an area from 0 to 100, x -10 with width 50 ends at 40
    // and becomes x 0, width 40; x 120 with width 30 becomes x 100, width 0.
    int right = std::min(rect.x + std::max(0, rect.width), area.x + area.width);
    int bottom = std::min(rect.y + std::max(0, rect.height), area.y + area.height);
    rect.x = std::clamp(rect.x, area.x, area.x + area.width);
    rect.y = std::clamp(rect.y, area.y, area.y + area.height);
    rect.width = std::max(0, right - rect.x);
    rect.height = std::max(0, bottom - rect.y);
    return rect;
}

} // namespace platform
