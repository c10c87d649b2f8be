#pragma once

#include "shell/win/ApplicationBarWnd.h"

// The bar along the bottom of the main window: three toolbar sections
// (left, middle, right) that show the active view's three toolbar models.
class ToolbarWnd final : public ApplicationBarWnd {
public:
    ToolbarWnd() : ApplicationBarWnd(kBottom) {}

protected:
    bool OnCreate() override;
};
