#pragma once

#include "framework/core/QXRect.h"

#include <cairo.h>

#include <cstdint>
#include <string>

class LQXPNGToolbarCtrl;

// What a PNG toolbar asks of its owner about its buttons. A button is known
// by the 32-bit data it was added with; rectangles are in screen pixels.
class LQXPNGToolbarListener {
public:
    virtual ~LQXPNGToolbarListener() = default;
    // True when the listener painted the control's background itself; false
    // (the default) lets the parent's background show.
    virtual bool DrawBackground(LQXPNGToolbarCtrl& control, const QXRect& rect, cairo_t* cr) {
        (void)control;
        (void)rect;
        (void)cr;
        return false;
    }
    virtual void IsButtonEnabled(std::uint32_t data, bool& enabled) = 0;
    virtual void OnButtonClicked(std::uint32_t data, const QXRect& rect) = 0;
    // No button has a drop-down arrow yet: the default does nothing.
    virtual void OnDropDown(std::uint32_t data, const QXRect& rect) {
        (void)data;
        (void)rect;
    }
    // An empty text (the default) shows no tooltip.
    virtual void GetToolTipText(std::uint32_t data, std::wstring& text) {
        (void)data;
        (void)text;
    }
};
