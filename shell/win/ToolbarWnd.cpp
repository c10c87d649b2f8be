/*
 * Creates the three toolbar sections in order, stopping at the first failure.
 */
#include "shell/win/ToolbarWnd.h"

bool ToolbarWnd::OnCreate() {
    return CreateChildToolbar(0) && CreateChildToolbar(1) && CreateChildToolbar(2);
}
