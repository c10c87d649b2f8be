#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace platform {

// Where a child of a fill container goes, given the container's own area (in
// the container's coordinates when it has a window of its own, otherwise in
// its parent's). The result is clamped to the area before it is applied.
using FillLayout = std::function<GtkAllocation(GtkWidget* child, const GtkAllocation& area)>;

// A container that asks for no space of its own and places each visible
// child inside its area: by default over the whole area, otherwise where the
// layout function says. With its own window, children are clipped to it and
// the container can be raised above its siblings.
GtkWidget* NewFillContainer(bool ownWindow);
bool IsFillContainer(GtkWidget* widget);
void SetFillLayout(GtkWidget* container, FillLayout layout);

// `rect` clamped to lie within `area` (width and height never below zero).
GtkAllocation ClampToArea(GtkAllocation rect, const GtkAllocation& area);

} // namespace platform
