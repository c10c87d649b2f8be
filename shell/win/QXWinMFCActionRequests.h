#pragma once

#include <memory>
#include <string>

namespace platform {
class MainFrameWindow;
}

// Driving the running program from its end-to-end tests and the slideshow
// benchmark. Only when the environment variable GLIMMERBOX_ACTION_REQUESTS
// is "1" at start does the program's single-instance socket (in the user's
// runtime folder, mode 0600, peers of the same user only) answer these
// requests; otherwise they are refused like any unknown request. Runs on the
// UI thread.
//
//   "run <action text>"  runs the action text as a toolbar button or a page
//                        link would (ExecuteAction); answers "ok <result>",
//                        the result's number.
//   "view"               answers "view <view string of the active view>",
//                        then " showing <index>" when that page tells which
//                        photo it shows; "view" alone without a view.
//   "handover"           answers "handover " and DescribeInstanceHandOvers
//                        (InstanceHandOver.h): what later starts handed over.
//   "heap"               answers "heap <bytes>": what the program's heap
//                        holds now (GetProcessHeapInUse).
//   "caption"            answers "caption <text>": the caption the
//                        navigation bar shows (whole, as the view gave it);
//                        "caption" alone before the bars exist.
//   "layout", "mark on", "mark off", "box <id>", "frames start", "frames stop"
//                        where the main window's parts lie on the screen
//                        (WindowLayoutRequests.h), once the main window is
//                        known (SetActionRequestFrame).
//
// Anything else answers "unknown".
inline constexpr const char* kQXActionRequestsVariable = "GLIMMERBOX_ACTION_REQUESTS";

// Whether the variable asks for the requests.
bool ActionRequestsWanted();

// The main window the layout requests look at.
void SetActionRequestFrame(std::weak_ptr<platform::MainFrameWindow> frame);

// The answer to one request (UTF-8 text, without its line feed).
std::string AnswerActionRequest(const std::string& request);
