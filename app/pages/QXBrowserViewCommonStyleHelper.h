#pragma once

#include "framework/core/QXListeners.h"
#include "framework/view/IQXBrowser.h"

#include <memory>
#include <string>

// Keeps one page's look in step with the window and the theme: the top
// margin that keeps the navigation bar, which slides over the page in full
// screen, off the page's first line, and the page's background (the theme's
// picture, or its background colour) with the theme's colours and the touch
// mode, which the shared style sheet of the pages reads.
//
// A page makes one helper in its Create (margin and background on; the
// about page leaves the background to itself), registers it, hands it its
// browser at every completed document before it fills itself, and in its
// Destroy unregisters and drops it. The helper holds the browser weakly and
// never keeps the page alive. It runs the snippets "js/updateBrowserMargin.js"
// and "js/updateBrowserBackground.js" of the templates' folder
// "Glimmerbox/views/common" in the page; a snippet that cannot be read, a
// browser that is gone and a switched-off part end an update silently.
//
// UI thread only.
class QXBrowserViewCommonStyleHelper : public EQXApplicationClient,
                                       public std::enable_shared_from_this<QXBrowserViewCommonStyleHelper> {
public:
    QXBrowserViewCommonStyleHelper(bool marginEnabled, bool backgroundEnabled);

    // Adds the helper to (takes it off) the listeners of the application
    // client's events; the event service's result.
    QXResult Register();
    QXResult Unregister();

    // Re-runs the margin snippet in the page. Ok.
    QXResult OnFullScreenChanged(bool fullScreen) override;
    QXResult OnClientLayoutChanged() override { return QXResult::Ok; }
    QXResult OnDisplayOrientationChanged(QXDisplayOrientation) override { return QXResult::Ok; }

    // A document of the page has completed: unless it is "about:blank"
    // (then nothing changes), keeps `browser` (when given) as the page's
    // browser and runs both snippets, also when the page lets the helper go
    // meanwhile. Ok. Made shared.
    virtual QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url);
    // Runs the background snippet again (a page that becomes active again
    // after the theme changed). Ok.
    virtual QXResult UpdateBrowserBackground();

    static constexpr const wchar_t* kCommonFolder = L"Glimmerbox/views/common";

private:
    void UpdateBrowserMargin();
    void ApplyBrowserBackground();

    std::weak_ptr<IQXBrowser> m_browser;
    const bool m_marginEnabled;
    const bool m_backgroundEnabled;
};
