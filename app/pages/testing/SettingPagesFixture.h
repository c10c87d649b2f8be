#pragma once

#include "app/pages/testing/PageTesting.h"

#include "framework/view/IQXBrowser.h"
#include "framework/view/IQXView.h"

#include <functional>
#include <memory>
#include <string>

namespace pagetest {

// A PageFixture whose view service makes the settings and about pages by
// name, with the services and actions those pages use.
class SettingPagesFixture : public PageFixture {
protected:
    void SetUp() override;

    // Shows the page through the view service and waits until it has been
    // filled and `ready` holds in it; the page's browser.
    std::shared_ptr<IQXBrowser> Show(const std::wstring& viewName, const std::wstring& ready);
    // Runs `step`, which loads the page `viewName` afresh, and waits until
    // that new document of the active view satisfies `ready` (the document
    // shown before carries a mark, so it never counts).
    bool AndWaitForFreshPage(const std::function<void()>& step, const std::wstring& viewName,
                             const std::wstring& ready);
    // The active view's browser and name.
    std::shared_ptr<IQXBrowser> ActiveBrowser(std::wstring* viewName = nullptr);
    // Clicks the first element of `selector` in the page; false when there is none.
    bool Click(IQXBrowser& page, const std::wstring& selector);
};

} // namespace pagetest
