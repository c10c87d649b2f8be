#pragma once

#include "shell/win/ApplicationBarWnd.h"

#include <array>
#include <memory>
#include <string>

class CaptionWnd;
class CaptionToolbar;

// The bar along the top of the main window, standing in for a title bar: a
// "PreviousView" button at the left, the active view's caption in the
// middle, "ReturnRootView" and "ShowSettingView" at the right, and above
// them at the top right the caption buttons that fit the window's state
// (see SelectCaptionButtonSet).
class NavigationBarWnd final : public ApplicationBarWnd {
public:
    NavigationBarWnd();
    ~NavigationBarWnd() override;

    // 0 until a caption-button row is shown; then the row of toolbar
    // sections and caption, the caption buttons above it and, in full
    // screen, the border strip.
    int GetBarHeight() override;
    // The row as every bar lays it out, then the caption buttons of the
    // window's state at the top right.
    void LayoutChildren() override;
    // The sections, the caption's height and every caption-button row.
    void ApplyThemeSizes() override;
    // Shows the caption-button row that fits the window's state (tablet
    // mode, full screen, maximised) and hides the one shown before.
    void SelectCaptionToolbar();

    // The caption window (child 1); null before creation.
    const std::shared_ptr<CaptionWnd>& GetCaptionWnd() const { return m_caption; }
    // The caption-button row shown now; null before the first selection.
    const std::shared_ptr<CaptionToolbar>& GetCurrentCaptionToolbar() const { return m_current; }
    // The set number of the row shown now; -1 before the first selection.
    int GetCurrentCaptionSet() const;

protected:
    bool OnCreate() override;

private:
    bool IsMaximised() const;

    std::shared_ptr<CaptionWnd> m_caption;
    std::array<std::shared_ptr<CaptionToolbar>, 5> m_captionToolbars;
    std::shared_ptr<CaptionToolbar> m_current;
};
