#pragma once

#include <string>

namespace platform {

// Tells the start-up benchmark (bench/startup_bench.cpp) when a page has
// finished loading. Only when the environment variable
// GLIMMERBOX_DOCUMENT_COMPLETE_SOCKET holds the number of an inherited
// descriptor of a local datagram socket does every web view send it the
// address of each document it completed, one datagram each (UTF-8, no line
// end), after the view's own handler has run. Only that benchmark sets the
// variable; without it nothing is sent and nothing else changes. A send
// never blocks and never raises SIGPIPE: a reader that is slow or gone only
// loses the message.
inline constexpr const char* kDocumentCompleteSocketVariable = "GLIMMERBOX_DOCUMENT_COMPLETE_SOCKET";

// The descriptor that `value` names when it is an open local datagram
// socket and not one of the standard three, else -1.
int DocumentCompleteSocketFrom(const char* value);

// Sends `uri` to `socket` without waiting; whether it went.
bool SendDocumentComplete(int socket, const std::string& uri);

// Sends `uri` to the socket the variable names (read once, on the first
// call, which also keeps the descriptor from later child processes). Any
// thread.
void ReportDocumentComplete(const std::string& uri);

} // namespace platform
