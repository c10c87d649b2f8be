#pragma once

#include "framework/core/testing/TemporaryFolder.h"
#include "platform/MainFrameWindow.h"
#include "platform/PageBox.h"
#include "platform/WebView.h"
#include "platform/testing/WebTesting.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace platform::testing {

// A web view in a shown main frame, with every event written down in order.
// The web view tests name it WebViewTest.
class WebViewFixture : public GtkFixture {
protected:
    // How long a page of this machine, or a failure, is waited for.
    static constexpr std::chrono::seconds kLoadTimeout{60};

    void SetUp() override {
        GtkFixture::SetUp();
        frame = std::make_unique<platform::MainFrameWindow>("test", 400, 300);
        page = std::make_unique<platform::PageBox>();
        view = std::make_unique<platform::WebView>();
        page->SetContent(view->Widget());
        frame->AddPage(page->Widget());
        frame->SetActivePage(page->Widget());
        frame->ShowPage(page->Widget());
        frame->Show();
        view->SetBeforeNavigate([this](const std::string& uri) {
            events.push_back("before " + uri);
            return uri.find(cancelMark) != std::string::npos;
        });
        view->SetNavigateComplete([this](const std::string& uri) { events.push_back("navigate " + uri); });
        view->SetDocumentComplete([this](const std::string& uri) {
            events.push_back("document " + uri);
            ++documents;
        });
        view->SetTitleChanged([this](const std::string& title) { titles.push_back(title); });
        // A loaded machine can be slow to answer; the limit itself is tested
        // on its own.
        view->SetScriptTimeout(std::chrono::seconds(60));
    }
    void TearDown() override {
        if (frame && page)
            frame->RemovePage(page->Widget());
        view.reset();
        page.reset();
        frame.reset();
        GtkFixture::TearDown();
    }

    // Loads `uri` and waits for its document.
    bool Load(const std::string& uri) {
        int before = documents;
        view->LoadUri(uri);
        return RunUntil([&] { return documents > before; }, kLoadTimeout);
    }
    std::string WritePage(const std::string& name, const std::string& body,
                          const std::string& title = "Page") {
        return WriteTextFile(folder.Path(), name,
                             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                                 "</title></head><body>" + body + "</body></html>");
    }

    qxtesting::TemporaryFolder folder;
    std::unique_ptr<platform::MainFrameWindow> frame;
    std::unique_ptr<platform::PageBox> page;
    std::unique_ptr<platform::WebView> view;
    std::vector<std::string> events;
    std::vector<std::string> titles;
    int documents = 0;
    std::string cancelMark = "http://vantile-action/";
};

} // namespace platform::testing
