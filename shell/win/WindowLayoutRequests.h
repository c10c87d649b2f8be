#pragma once

#include <memory>
#include <string>

namespace platform {
class MainFrameWindow;
}

// Requests of the program's test channel (QXWinMFCActionRequests.h) about
// where the main window's parts lie on the screen, UI thread:
//
//   "layout"    answers "layout window X Y W H content X Y W H view X Y W H
//               inner W H maximised M": the window, its content area and
//               the active page in screen pixels (X, Y of the top-left
//               corner), the page document's innerWidth and innerHeight
//               ("inner 0 0" for a page that is no web page) and whether the
//               window is maximised (0 or 1). Without an active page "view"
//               and "inner" are all 0.
//   "mark on"   lays a plain magenta layer (#ff00ff) over the whole document
//               of the active web page, above everything the page shows;
//               "mark off" takes it away again. Answers "mark 1", or "mark 0"
//               when the active page is no web page.
//   "box ID"    answers "box X Y W H": where the element of the active web
//               page whose id is ID (letters, digits, '-' and '_') lies on
//               the screen; "box 0 0 0 0" when there is no such element or
//               the page does not show it.
//   "shows ID"  answers "shows 1" when the active web page shows its element
//               ID, "shows 0" otherwise; unlike "box", without a question to
//               the display server.
//   "frames start" starts timing the paints of the active page (a
//               slideshow's canvas): answers "frames 1", or "frames 0"
//               without an active page. "frames stop" stops and answers
//               "frames N MEDIAN P99 SHARE": N intervals between paints
//               shorter than a second (those of a running transition), their
//               median and 99th percentile in milliseconds, and the share of
//               them within 25 ms.
//
// Empty for a request that is none of these.
std::string AnswerWindowLayoutRequest(platform::MainFrameWindow& frame, const std::string& request);
