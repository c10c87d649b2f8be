#pragma once

#include <functional>
#include <string>

// A browser whose page runs in another process can send a script without
// waiting for it: the call returns at once, and `done` hears later, on the
// UI thread through the message-callback service, whether the script ran.
// Scripts sent one after another run in the order they were sent.
class IQXBrowserLaterScripts {
public:
    virtual ~IQXBrowserLaterScripts() = default;
    virtual void RunJavaScriptLater(const std::wstring& script, std::function<void(bool ran)> done) = 0;
};
