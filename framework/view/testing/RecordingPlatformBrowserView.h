#pragma once

// A recording double of the platform's browser view, installed as the
// platform's maker the way the desktop layer installs its own. It writes
// every call with its arguments into a log and answers `result`; Create
// answers `createResult` and hands it to the completion with the owning
// page. It shows no page: its location is whatever the test sets, and the
// scripts it is asked to run are kept in `scripts`.

#include "framework/view/QXBrowserViewBase.h"
#include "framework/view/QXPlatformBrowserView.h"
#include "framework/view/testing/ViewServiceWorld.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace viewtest {

class RecordingPlatformBrowserView : public QXBrowserViewBase {
public:
    explicit RecordingPlatformBrowserView(Log& log) : m_log(log) {}

    QXResult Create(const std::wstring& viewName, QXViewCompletion completion) override {
        m_log.push_back("Create(" + N(viewName) + ")");
        auto owner = LockOwner();
        if (!owner)
            return QXResult::NotAvailable;
        if (createResult == QXResult::Ok)
            window = TakePendingHandler(); // the window holds the handler now
        if (completion)
            (void)completion(owner, createResult); // not looked at, as by the real window
        return createResult;
    }
    QXResult Destroy(QXViewCompletion completion) override {
        window.reset();
        return Note(std::string("Destroy(") + (completion ? "completion" : "none") + ")");
    }
    QXResult GetViewString(std::wstring&) override { return Note("GetViewString"); }
    QXResult Activate(bool& showBars) override {
        showBars = false;
        return Note("Activate");
    }
    QXResult Show() override { return Note("Show"); }
    QXResult Hide() override { return Note("Hide"); }
    QXResult Deactivate() override { return Note("Deactivate"); }
    QXResult GetToolbar(int index, std::shared_ptr<IQXToolbar>&) override {
        return Note("GetToolbar(" + std::to_string(index) + ")");
    }
    QXResult Touch() override { return Note("Touch"); }

    QXResult SetBackgroundColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
        return Note("SetBackgroundColor(" + std::to_string(r) + "," + std::to_string(g) + "," +
                    std::to_string(b) + ")");
    }
    QXResult Navigate(const wchar_t* url) override {
        return Note("Navigate(" + N(url ? url : L"null") + ")");
    }
    QXResult Reserved1() override { return Note("Reserved1"); }
    QXResult GetLocationName(std::wstring& name) override {
        name = locationName;
        return Note("GetLocationName");
    }
    QXResult GetLocationURL(std::wstring& url) override {
        url = locationURL;
        return Note("GetLocationURL");
    }
    QXResult Reserved2() override { return Note("Reserved2"); }
    QXResult ExecuteJavaScript(const std::wstring& script) override {
        scripts.push_back(script);
        return Note("ExecuteJavaScript(" + N(script) + ")");
    }
    QXResult ExecuteJavaScriptWithCallback(const std::wstring& script, std::function<void()> done) override {
        scripts.push_back(script);
        if (done)
            done();
        return Note("ExecuteJavaScriptWithCallback(" + N(script) + ")");
    }
    QXResult CallJavaScriptFunction(const std::wstring& name,
                                    std::shared_ptr<IQXBrowserJavaScriptFunctionResult> receiver) override {
        auto answer = functionAnswers.find(name);
        if (receiver && answer != functionAnswers.end()) {
            (void)Note("CallJavaScriptFunction(" + N(name) + ")"); // the receiver's answer is the call's
            return receiver->SetResult(answer->second);
        }
        if (receiver) {
            EXPECT_EQ(receiver->SetResult(L"TRUE"), QXResult::Ok);
        }
        return Note("CallJavaScriptFunction(" + N(name) + ")");
    }
    QXResult CallJavaScriptFunctionWithCallback(const std::wstring& name,
                                                std::function<void(const std::wstring&)> callback) override {
        if (callback)
            callback(L"7");
        return Note("CallJavaScriptFunctionWithCallback(" + N(name) + ")");
    }

    using QXBrowserViewBase::GetPendingHandler;
    using QXBrowserViewBase::GetStartURL;

    QXResult result = QXResult::Ok;
    QXResult createResult = QXResult::Ok;
    std::wstring locationURL = L"file:///index.html";
    std::wstring locationName = L"title";
    std::vector<std::wstring> scripts;
    // What a page function returns, by name; "TRUE" for any other.
    std::map<std::wstring, std::wstring> functionAnswers;
    std::shared_ptr<IQXBrowserHandler> window;

private:
    QXResult Note(std::string call) {
        m_log.push_back(std::move(call));
        return result;
    }
    Log& m_log;
};

// Installs a maker of recording platform views for the life of the object
// and keeps a weak reference to the last one made.
class RecordingPlatformMaker {
public:
    explicit RecordingPlatformMaker(Log& log, QXResult result = QXResult::Ok) {
        SetPlatformBrowserViewMaker([this, &log, result](std::shared_ptr<IQXView>& view) {
            auto made = std::make_shared<RecordingPlatformBrowserView>(log);
            made->result = result;
            made->createResult = createResult;
            last = made;
            view = made;
            return QXResult::Ok;
        });
    }
    ~RecordingPlatformMaker() { SetPlatformBrowserViewMaker({}); }
    RecordingPlatformMaker(const RecordingPlatformMaker&) = delete;
    RecordingPlatformMaker& operator=(const RecordingPlatformMaker&) = delete;

    QXResult createResult = QXResult::Ok; // of the views made from now on
    std::weak_ptr<RecordingPlatformBrowserView> last;
};

} // namespace viewtest
