#pragma once

// For the browser host's tests: a shown main frame with the host installed,
// a QXBrowserView that is its own browser handler and writes every
// navigation event down, and helpers for the page files the tests write.

#include "framework/core/QXUtf.h"
#include "framework/view/QXBrowserView.h"
#include "framework/view/QXPlatformBrowserView.h"
#include "framework/view/win/QXWinMFCBrowserView.h"
#include "platform/MainFrameWindow.h"
#include "platform/testing/WebTesting.h"

#include <webkit2/webkit2.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hosttest {

inline std::string N(const std::wstring& text) {
    std::string out;
    WideStringToUTF8(text, out);
    return out;
}
inline std::wstring W(const std::string& text) {
    std::wstring out;
    UTF8ToWideString(text, out);
    return out;
}

// A shown main frame, with the host installed as at start-up: every
// QXBrowserView made meanwhile shows its page in it.
class HostFixture : public platform::testing::GtkFixture {
protected:
    void SetUp() override {
        GtkFixture::SetUp();
        frame = std::make_shared<platform::MainFrameWindow>("test", 400, 300);
        frame->Show();
        InstallWinMFCBrowserView(frame);
    }
    void TearDown() override {
        SetPlatformBrowserViewMaker({});
        RunUntilIdle();
        frame.reset();
        GtkFixture::TearDown();
    }
    std::shared_ptr<platform::MainFrameWindow> frame;
};

// Makes the browser trust a test certificate (PEM file) for the loopback
// hosts "127.0.0.1" and "localhost"; false with the reason when it cannot
// be read.
inline bool TrustCertificateOnLoopback(const std::filesystem::path& certificateFile, std::string& error) {
    GError* failure = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_file(certificateFile.c_str(), &failure);
    if (!certificate) {
        error = failure ? failure->message : "unreadable";
        if (failure)
            g_error_free(failure);
        return false;
    }
    for (const char* host : {"127.0.0.1", "localhost"})
        webkit_web_context_allow_tls_certificate_for_host(webkit_web_context_get_default(), certificate,
                                                          host);
    g_object_unref(certificate);
    return true;
}

// An HTML document with a title and a body, UTF-8.
inline std::string Html(const std::string& title, const std::string& body, const std::string& head = "") {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title>" + head +
           "</head><body>" + body + "</body></html>";
}

// A page that handles its own navigation events: each is written down as
// "before <url>", "navigate <url>", "document <url>" (titles separately, as
// they come whenever the engine has one). It cancels the URLs that `cancel`
// picks. The events must name this page as their browser.
class RecordingPage : public QXBrowserView, public IQXBrowserHandler {
public:
    std::vector<std::string> events;
    std::vector<std::string> titles; // "<url> <title>"
    int documents = 0;
    std::function<bool(const std::string&)> cancel = [](const std::string&) { return false; };
    std::function<void(const std::string&)> onDocument;

    QXResult OnBeforeNavigate(const std::shared_ptr<IQXBrowser>& browser, const wchar_t* url,
                              bool& cancelOut) override {
        CheckBrowser(browser);
        std::string text = N(url);
        events.push_back("before " + text);
        cancelOut = cancel(text);
        return QXResult::Ok;
    }
    QXResult OnNavigateComplete(const std::shared_ptr<IQXBrowser>& browser,
                                const std::wstring& url) override {
        CheckBrowser(browser);
        events.push_back("navigate " + N(url));
        return QXResult::Ok;
    }
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser,
                                const std::wstring& url) override {
        CheckBrowser(browser);
        events.push_back("document " + N(url));
        ++documents;
        if (onDocument)
            onDocument(N(url));
        return QXResult::Ok;
    }
    QXResult OnTitleChange(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url,
                           const std::wstring& title) override {
        CheckBrowser(browser);
        titles.push_back(N(url) + " " + N(title));
        return QXResult::Ok;
    }
    // "error <url> <kind number>"; the page shows its own instead while
    // `showOwnOnError` holds.
    QXResult OnNavigateError(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url,
                             QXNavigateError error, bool& shown) override {
        CheckBrowser(browser);
        events.push_back("error " + N(url) + " " + std::to_string(static_cast<int>(error)));
        shown = showOwnOnError;
        return QXResult::Ok;
    }
    bool showOwnOnError = false;

    // Creates the page's window as a page does (colour and handler first),
    // then makes it the active, shown view.
    QXResult Open(bool withColor = false, std::uint8_t red = 0, std::uint8_t green = 0,
                  std::uint8_t blue = 0) {
        if (withColor) {
            EXPECT_EQ(SetBackgroundColor(red, green, blue), QXResult::Ok);
        }
        EXPECT_EQ(SetBrowserHandler(std::dynamic_pointer_cast<IQXBrowserHandler>(shared_from_this())),
                  QXResult::Ok);
        QXResult created =
            Create(L"Test", [](const std::shared_ptr<IQXView>&, QXResult code) { return code; });
        if (created != QXResult::Ok)
            return created;
        bool bars = false;
        EXPECT_EQ(Activate(bars), QXResult::Ok);
        return QXBrowserView::Show();
    }

private:
    void CheckBrowser(const std::shared_ptr<IQXBrowser>& browser) {
        EXPECT_EQ(browser.get(), static_cast<IQXBrowser*>(this)) << "an event named another browser";
    }
};

} // namespace hosttest
