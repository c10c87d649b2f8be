#pragma once

#include "app/album/IQXPhotoAlbumLoader.h"
#include "app/album/QXPhotoAlbumCache.h"
#include "app/album/QXPhotoAlbumDataLoaderSite.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/IQXThreadService.h"

#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A thread service that keeps the threads given to it until the test runs
// them on its own thread (Run, then OnRunEnd), or answers every start with a
// chosen failure.
class QXHeldThreadService : public IQXThreadService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"QXHeldThreadService";
        return QXResult::Ok;
    }
    QXResult StartThread(std::shared_ptr<IQXThread> thread, void*) override {
        ++starts;
        if (answer == QXResult::Ok)
            held.push_back(std::move(thread));
        return answer;
    }
    // Runs the oldest held thread; false when none is held.
    bool RunNext() {
        if (held.empty())
            return false;
        auto thread = held.front();
        held.pop_front();
        std::uintptr_t result = 0;
        (void)thread->Run(nullptr, result); // answers are not looked at
        (void)thread->OnRunEnd(result);
        return true;
    }

    QXResult answer = QXResult::Ok;
    int starts = 0;
    std::deque<std::shared_ptr<IQXThread>> held;
};

// A thread service in front of a real one that holds the threads given to
// it while it is shut, as workers that wait on a folder that does not answer
// hold them, until the test lets them go on to the real one: the oldest
// first, or all at once by opening (after which it holds none). UI thread
// only, as the thread service's callers; it starts, stops and ends the real
// one with itself.
class QXGatedThreadService : public IQXThreadService {
public:
    explicit QXGatedThreadService(std::shared_ptr<IQXThreadService> inner) : m_inner(std::move(inner)) {}
    QXResult Initialize() override { return m_inner->Initialize(); }
    QXResult Stop() override { return m_inner->Stop(); }
    QXResult Terminate() override { return m_inner->Terminate(); }
    QXResult GetName(std::wstring& name) override {
        name = L"QXGatedThreadService";
        return QXResult::Ok;
    }
    QXResult StartThread(std::shared_ptr<IQXThread> thread, void* argument) override {
        if (m_open)
            return m_inner->StartThread(std::move(thread), argument);
        held.push_back(std::move(thread));
        return QXResult::Ok;
    }
    // Hands the oldest held thread to the real service; false when none is
    // held.
    bool LetOneGo() {
        if (held.empty())
            return false;
        auto thread = held.front();
        held.pop_front();
        (void)m_inner->StartThread(std::move(thread), nullptr); // a real service starts it
        return true;
    }
    void Open() {
        m_open = true;
        while (LetOneGo()) {
        }
    }
    void Shut() { m_open = false; }
    // Whether the oldest held thread is a `Thread`.
    template <class Thread> bool Holds() const {
        return !held.empty() && std::dynamic_pointer_cast<Thread>(held.front()) != nullptr;
    }

    std::deque<std::shared_ptr<IQXThread>> held;

private:
    std::shared_ptr<IQXThreadService> m_inner;
    bool m_open = false;
};

// One page a scripted data loader gives: how many albums and items (named
// "<prefix>a<n>" and "<prefix>i<n>"), the next-page token, and whether the
// download or the parse fails. The download writes `body` to the page file.
struct QXScriptedPage {
    int albums = 0;
    int items = 0;
    std::wstring next{};
    bool downloadFails = false;
    bool parseFails = false;
    std::string body = "page";
    // The page is handed over in this many parts (done is false until the
    // last); each part gives the albums and items above.
    int parts = 1;
};

// What a scripted loader saw, shared by every loader the site makes (a new
// one serves each page).
struct QXScriptedLoaderLog {
    std::mutex lock;
    std::vector<std::wstring> calls; // "first", "next:<token>", "parse:<file name>"
    std::vector<std::string> parsedBodies;
};

// A site loader that serves pages by token: the empty token is the first
// page, any other token names the page of that key.
class QXScriptedDataLoader : public QXPhotoAlbumDataLoaderSite {
public:
    QXScriptedDataLoader(std::map<std::wstring, QXScriptedPage> pages,
                         std::shared_ptr<QXScriptedLoaderLog> log, std::wstring title)
        : m_pages(std::move(pages)), m_log(std::move(log)), m_title(std::move(title)) {}

    QXResult DownloadFirstPage(const LQXPath& pagePath, const std::wstring&,
                               std::shared_ptr<IQXPhotoAccount>) override {
        Log(L"first");
        return Write(pagePath, L"");
    }
    QXResult DownloadNextPage(const LQXPath& pagePath, std::shared_ptr<IQXPhotoAccount>,
                              const std::wstring& token) override {
        Log(L"next:" + token);
        return Write(pagePath, token);
    }
    // Reads the page file back: its text is the token key of the page.
    QXResult ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                       std::shared_ptr<IQXPhotoAccount> account, QXPhotoAlbumList& albums,
                       QXPhotoItemList& items, std::wstring& next, bool& done) override {
        done = true;
        next.clear();
        std::wstring name;
        (void)pagePath.GetFileName(name); // empty when unnamed
        Log(L"parse:" + name);
        std::ifstream in(pagePath.GetPath(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        {
            std::lock_guard lock(m_log->lock);
            m_log->parsedBodies.push_back(text);
        }
        auto newline = text.find('\n');
        std::wstring key(text.begin(), text.begin() + static_cast<long>(std::min(newline, text.size())));
        auto found = m_pages.find(key);
        if (!in || found == m_pages.end())
            return QXResult::False;
        const QXScriptedPage& page = found->second;
        for (int i = 0; i < page.albums; ++i)
            albums.push_back(Make<QXPhotoAlbumCache>(key + L"a" + std::to_wstring(i), albumId, account));
        for (int i = 0; i < page.items; ++i)
            items.push_back(Make<QXPhotoItemCache>(key + L"i" + std::to_wstring(i), albumId, account));
        if (page.parseFails)
            return QXResult::False;
        if (++m_partsGiven < page.parts) {
            done = false;
            return QXResult::Ok;
        }
        next = page.next;
        return QXResult::Ok;
    }
    QXResult GetTitle(const std::wstring& albumId, std::shared_ptr<IQXPhotoAccount>, std::wstring& title,
                      std::wstring& link) override {
        title = m_title;
        link = L"https://example.invalid/" + albumId;
        return QXResult::Ok;
    }

private:
    template <class T>
    static std::shared_ptr<T> Make(const std::wstring& id, const std::wstring& albumId,
                                   std::shared_ptr<IQXPhotoAccount> account) {
        auto object = std::make_shared<T>();
        (void)object->SetId(id); // records always answer Ok
        (void)object->SetTitle(id);
        (void)object->SetLinkUrl(L"https://example.invalid/" + id);
        (void)object->SetAlbumId(albumId);
        (void)object->SetAccount(account);
        return object;
    }
    void Log(const std::wstring& call) {
        std::lock_guard lock(m_log->lock);
        m_log->calls.push_back(call);
    }
    QXResult Write(const LQXPath& pagePath, const std::wstring& token) {
        auto found = m_pages.find(token);
        if (found == m_pages.end() || found->second.downloadFails)
            return QXResult::False;
        std::ofstream out(pagePath.GetPath(), std::ios::binary | std::ios::trunc);
        out << std::string(token.begin(), token.end()) << '\n' << found->second.body;
        return out.good() ? QXResult::Ok : QXResult::False;
    }

    std::map<std::wstring, QXScriptedPage> m_pages;
    int m_partsGiven = 0; // a loader serves one page
    std::shared_ptr<QXScriptedLoaderLog> m_log;
    std::wstring m_title;
};

// A site whose data loaders come from a function (none when it is empty).
class QXTestPhotoSite : public IQXPhotoSite {
public:
    using Factory = std::function<std::shared_ptr<IQXPhotoAlbumDataLoader>()>;
    QXTestPhotoSite(std::wstring name, Factory factory)
        : m_name(std::move(name)), m_factory(std::move(factory)) {}

    QXResult GetUniqueName(std::wstring& name) override {
        name = m_name;
        return QXResult::Ok;
    }
    QXResult GetDisplayName(std::wstring& name) override {
        name = m_name;
        return QXResult::Ok;
    }
    QXResult GetCategory(std::int32_t& category) override {
        category = static_cast<std::int32_t>(PhotoSiteCategory::Local);
        return QXResult::Ok;
    }
    QXResult CreateAccount(std::shared_ptr<IQXPhotoAccount>&) override { return QXResult::NotImplemented; }
    QXResult StartAddAccount(std::shared_ptr<IQXBrowser>) override { return QXResult::NotImplemented; }
    QXResult UpdateAccountProfile(std::shared_ptr<IQXPhotoAccount>) override {
        return QXResult::NotImplemented;
    }
    QXResult AllowsMultipleAccounts(bool& allows) override {
        allows = true;
        return QXResult::Ok;
    }
    QXResult CanChangeAutoFilterOrder(bool& can) override {
        can = false;
        return QXResult::Ok;
    }
    QXResult CreateOthersSite(std::shared_ptr<IQXPhotoSiteOthersAccountDetail>& site) override {
        site.reset();
        return QXResult::Ok;
    }
    QXResult CreateAlbumDataLoader(std::shared_ptr<IQXPhotoAlbumDataLoader>& loader) override {
        loader = m_factory ? m_factory() : nullptr;
        return loader ? QXResult::Ok : QXResult::Failed;
    }

private:
    std::wstring m_name;
    Factory m_factory;
};

// A handler that writes down every call as a line of text, in order.
class QXRecordingHandler : public IQXPhotoAlbumLoaderHandler {
public:
    QXResult OnTitle(const std::wstring& title, const std::wstring& link) override {
        return Note(L"OnTitle(" + title + L"," + link + L")");
    }
    QXResult OnEmpty() override { return Note(L"OnEmpty"); }
    QXResult OnAlbumsAdded(int first, int count, std::shared_ptr<IQXPhotoAlbumLoader>) override {
        return Note(L"OnAlbumsAdded(" + std::to_wstring(first) + L"," + std::to_wstring(count) + L")");
    }
    QXResult OnItemsAdded(int first, int count, std::shared_ptr<IQXPhotoAlbumLoader>) override {
        return Note(L"OnItemsAdded(" + std::to_wstring(first) + L"," + std::to_wstring(count) + L")");
    }
    QXResult OnLoaderThreadStarted(std::shared_ptr<IQXThread>) override { return Note(L"Started"); }
    QXResult OnAlbumThumbnailLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader>) override {
        return Note(L"Album " + std::to_wstring(index));
    }
    QXResult OnItemPreviewLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader>) override {
        return Note(L"Preview " + std::to_wstring(index));
    }
    QXResult OnItemThumbnailLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader>) override {
        return Note(L"Thumbnail " + std::to_wstring(index));
    }
    QXResult OnItemContentLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader>) override {
        return Note(L"Content " + std::to_wstring(index));
    }
    QXResult OnContentsLoaderFinished(std::shared_ptr<IQXThread>) override { return Note(L"Finished"); }

    std::vector<std::wstring> Take() {
        std::lock_guard lock(m_lock);
        std::vector<std::wstring> taken;
        taken.swap(m_calls);
        return taken;
    }
    std::vector<std::wstring> Calls() {
        std::lock_guard lock(m_lock);
        return m_calls;
    }

private:
    QXResult Note(std::wstring call) {
        std::lock_guard lock(m_lock);
        m_calls.push_back(std::move(call));
        return QXResult::Ok;
    }
    std::mutex m_lock;
    std::vector<std::wstring> m_calls;
};
