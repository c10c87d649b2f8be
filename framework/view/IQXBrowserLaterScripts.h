#pragma once

#include <functional>
#include <string>

// What became of a script sent without waiting.
enum class QXLaterScript {
    Ran,      // the page ran it (a script that threw included)
    NotRun,   // it did not compile, or there is no page to run it
    NoAnswer, // the page did not answer in time; it still runs in its turn
};

// A browser whose page runs in another process can send a script without
// waiting for it: the call returns at once, and `done` hears later, on the
// UI thread through the message-callback service, what became of the
// script. Scripts sent one after another run in the order they were sent,
// also after one whose answer did not come in time.
class IQXBrowserLaterScripts {
public:
    virtual ~IQXBrowserLaterScripts() = default;
    virtual void RunJavaScriptLater(const std::wstring& script, std::function<void(QXLaterScript)> done) = 0;
};
