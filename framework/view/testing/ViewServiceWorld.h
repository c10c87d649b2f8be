#pragma once

// Recording doubles for the view service's tests: views and builders that
// write every call into one log, a listener that writes every notice into
// the same log, and a world that registers the services the view service
// talks to and checks at its end that every created view was destroyed
// exactly once and that no view object outlived the service.

#include "framework/core/QXApplicationService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/testing/QXIdleApplicationClient.h"
#include "framework/view/IQXApplicationBarService.h"
#include "framework/view/IQXRefreshable.h"
#include "framework/view/IQXView.h"
#include "framework/view/IQXViewBuilder.h"
#include "framework/view/QXApplicationBarService.h"
#include "framework/view/QXToolbar.h"
#include "framework/view/QXViewService.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace viewtest {

using Log = std::vector<std::string>;

// Test names are ASCII.
inline std::wstring W(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}
inline std::string N(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

struct ViewConfig {
    QXResult create = QXResult::Ok; // given to the completion and returned
    QXResult activate = QXResult::Ok;
    QXResult show = QXResult::Ok;
    QXResult hide = QXResult::Ok;
    bool barsInFullScreen = true;
    bool deferCreate = false; // the completion runs only on FinishCreate
    bool refreshable = false; // the view implements IQXRefreshable
    QXResult refresh = QXResult::Ok;
};

class RecordingView;

// What became of one view object; outlives the object.
struct ViewRecord {
    std::string label;
    bool created = false;
    int destroyed = 0;
    std::weak_ptr<RecordingView> view;
};

class RecordingView : public IQXView, public std::enable_shared_from_this<RecordingView> {
public:
    RecordingView(std::string label, ViewConfig config, Log& log, ViewRecord& record)
        : config(config), m_label(std::move(label)), m_log(log), m_record(record) {}

    const std::string& Label() const { return m_label; }

    QXResult Create(const std::wstring& viewName, QXViewCompletion completion) override {
        Note("Create");
        m_name = viewName;
        if (config.deferCreate) {
            m_pending = std::move(completion);
            return QXResult::Ok;
        }
        return Complete(config.create, completion);
    }
    // A deferred creation ends; what the completion answers is the view
    // service's business, not the view's.
    void FinishCreate(QXResult code) { (void)Complete(code, std::exchange(m_pending, {})); }

    QXResult Destroy(QXViewCompletion) override {
        Note("Destroy");
        ++m_record.destroyed;
        return QXResult::Ok;
    }
    QXResult GetViewString(std::wstring& viewName) override {
        viewName = m_name;
        return QXResult::Ok;
    }
    QXResult Activate(bool& showBars) override {
        Note("Activate");
        showBars = config.barsInFullScreen;
        return config.activate;
    }
    QXResult Show() override {
        Note("Show");
        return config.show;
    }
    QXResult Hide() override {
        Note("Hide");
        return config.hide;
    }
    QXResult Deactivate() override {
        Note("Deactivate");
        return QXResult::Ok;
    }
    // One button of its own in the first section: "<label>.Act".
    QXResult GetToolbar(int index, std::shared_ptr<IQXToolbar>& toolbar) override {
        if (index != 0)
            return QXResult::Ok;
        auto model = std::make_shared<QXToolbar>();
        (void)model->Add(W(m_label + ".Act").c_str()); // Ok for any text
        toolbar = model;
        return QXResult::Ok;
    }
    QXResult Touch() override { return QXResult::Ok; }

    ViewConfig config;

protected:
    void Note(const std::string& call) { m_log.push_back(m_label + "." + call); }

private:
    QXResult Complete(QXResult code, const QXViewCompletion& completion) {
        m_record.created = code == QXResult::Ok;
        if (completion)
            (void)completion(shared_from_this(), code); // not looked at, as by the real window
        return code;
    }

    std::string m_label;
    std::wstring m_name;
    Log& m_log;
    ViewRecord& m_record;
    QXViewCompletion m_pending;
};

// A view that can reload itself: notes "<label>.Refresh(<arguments>)".
class RefreshableRecordingView final : public RecordingView, public IQXRefreshable {
public:
    using RecordingView::RecordingView;
    QXResult Refresh(const std::wstring& arguments) override {
        Note("Refresh(" + N(arguments) + ")");
        return config.refresh;
    }
};

inline std::string Label(const std::shared_ptr<IQXView>& view) {
    auto* recording = dynamic_cast<RecordingView*>(view.get());
    return recording ? recording->Label() : std::string("null");
}

class RecordingBuilder final : public IQXViewBuilder {
public:
    RecordingBuilder(std::string name, Log& log, std::deque<ViewRecord>& records)
        : m_name(std::move(name)), m_log(log), m_records(records) {}

    QXResult GetName(std::wstring& name) override {
        name = W(m_name);
        return QXResult::Ok;
    }
    QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring& parameters) override {
        m_log.push_back("Build(" + m_name + (parameters.empty() ? "" : "|" + N(parameters)) + ")");
        if (result != QXResult::Ok)
            return result;
        ViewRecord& record = m_records.emplace_back();
        record.label = label.empty() ? m_name : label;
        auto made = viewConfig.refreshable
                        ? std::make_shared<RefreshableRecordingView>(record.label, viewConfig, m_log, record)
                        : std::make_shared<RecordingView>(record.label, viewConfig, m_log, record);
        record.view = made;
        if (viewConfig.deferCreate)
            creating = made; // as a platform keeps a view alive while it creates it
        view = made;
        return QXResult::Ok;
    }

    QXResult result = QXResult::Ok;
    ViewConfig viewConfig;
    std::string label; // of the views made; the builder's name when empty
    std::shared_ptr<RecordingView> creating;

private:
    std::string m_name;
    Log& m_log;
    std::deque<ViewRecord>& m_records;
};

class RecordingListener final : public EQXView, public EQXApplicationCaption {
public:
    explicit RecordingListener(Log& log) : m_log(log) {}
    QXResult OnViewCreated(const std::shared_ptr<IQXView>& v) override { return Note("Created", v); }
    QXResult OnViewDestroying(const std::shared_ptr<IQXView>& v) override { return Note("Destroying", v); }
    QXResult OnViewActivated(const std::shared_ptr<IQXView>& v) override { return Note("Activated", v); }
    QXResult OnViewShown(const std::shared_ptr<IQXView>& v) override { return Note("Shown", v); }
    QXResult OnViewHidden(const std::shared_ptr<IQXView>& v) override { return Note("Hidden", v); }
    QXResult OnViewDeactivated(const std::shared_ptr<IQXView>& v) override { return Note("Deactivated", v); }
    QXResult OnActiveViewReplacing(const std::shared_ptr<IQXView>& v) override {
        return Note("Replacing", v);
    }
    QXResult OnActiveViewReplaced() override {
        m_log.push_back("Replaced()");
        return QXResult::Ok;
    }
    QXResult OnCaptionChanged(const std::wstring& caption) override {
        m_log.push_back("Caption(" + N(caption) + ")");
        return QXResult::Ok;
    }

private:
    QXResult Note(const char* what, const std::shared_ptr<IQXView>& view) {
        m_log.push_back(std::string(what) + "(" + Label(view) + ")");
        return QXResult::Ok;
    }
    Log& m_log;
};

class FullScreenClient final : public QXIdleApplicationClient {
public:
    QXResult IsFullScreen(bool& out) override {
        out = fullScreen;
        return QXResult::Ok;
    }
    QXResult SetFullScreen(bool value) override {
        if (setResult != QXResult::Ok)
            return setResult;
        fullScreen = value;
        return QXResult::Ok;
    }
    QXResult UpdateLayout() override {
        ++layoutRequests;
        return QXResult::Ok;
    }
    bool fullScreen = true;
    int layoutRequests = 0;            // UpdateLayout calls
    QXResult setResult = QXResult::Ok; // of SetFullScreen; another result changes nothing
};

class TestApplicationService final : public QXApplicationService {
public:
    explicit TestApplicationService(std::shared_ptr<IQXApplicationClient> client)
        : QXApplicationService(nullptr, nullptr, std::move(client)) {}
    QXResult GetApplicationName(std::wstring& name) override { return Set(name); }
    QXResult GetApplicationDisplayName(std::wstring& name) override { return Set(name); }
    QXResult GetVendorName(std::wstring& name) override { return Set(name); }
    QXResult GetVersionString(std::wstring& version) override { return Set(version); }

private:
    static QXResult Set(std::wstring& text) {
        text = L"Test";
        return QXResult::Ok;
    }
};

// The application bar: the shown view's buttons reach it as they reach the
// program's bars, and as the program's bars it hides its buttons from the
// start of a replacement to its end. Showing and hiding go into the log.
class RecordingBars final : public QXApplicationBarService {
public:
    explicit RecordingBars(Log& log) : m_log(log) {}
    QXResult GetName(std::wstring& name) override {
        name = L"RecordingBars";
        return QXResult::Ok;
    }
    QXResult OnActiveViewReplacing(const std::shared_ptr<IQXView>&) override {
        m_replacing = true;
        return QXResult::Ok;
    }
    QXResult OnActiveViewReplaced() override {
        m_replacing = false;
        return QXResult::Ok;
    }
    // What the user sees of the bars: "on"/"off", then the buttons shown
    // (none while a replacement runs), e.g. "on: N.Act".
    std::string State() const {
        std::string state = m_visible ? "on:" : "off:";
        if (m_replacing)
            return state;
        for (const auto& [section, buttons] : m_buttons) {
            for (const auto& button : buttons)
                state += " " + button;
        }
        return state;
    }
    QXResult SetVisible(bool visible) override {
        m_log.push_back(visible ? "Bars(on)" : "Bars(off)");
        m_visible = visible;
        return QXResult::Ok;
    }
    QXResult IsVisible(bool& visible) override {
        visible = m_visible;
        return QXResult::Ok;
    }
    QXResult GetBarHeight(int, int& height) override {
        height = 0;
        return QXResult::Ok;
    }
    QXResult SetToolbars(const std::map<int, std::shared_ptr<IQXToolbar>>& toolbars) override {
        m_buttons.clear();
        for (const auto& [section, toolbar] : toolbars) {
            int count = 0;
            (void)toolbar->GetCount(count); // Ok
            for (int item = 0; item < count; ++item) {
                std::wstring text;
                if (toolbar->GetItem(static_cast<unsigned int>(item), text) == QXResult::Ok)
                    m_buttons[section].push_back(N(text));
            }
        }
        return QXResult::Ok;
    }

private:
    Log& m_log;
    bool m_visible = true;
    bool m_replacing = false;
    std::map<int, std::vector<std::string>> m_buttons;
};

// A view service with recording builders for the given names, the event
// service, a full-screen main window and the application bar.
class ViewServiceWorld {
public:
    explicit ViewServiceWorld(const std::vector<std::string>& builderNames, bool withBars = true) {
        SetUiThreadToCurrent(); // the test's thread plays the UI thread
        auto& manager = GetServiceManager();
        EXPECT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
        EXPECT_EQ(
            manager.RegisterService<IQXApplicationService>(std::make_shared<TestApplicationService>(client)),
            QXResult::Ok);
        if (withBars) {
            bars = std::make_shared<RecordingBars>(log);
            EXPECT_EQ(manager.RegisterService<IQXApplicationBarService>(bars), QXResult::Ok);
            EXPECT_EQ(bars->Initialize(), QXResult::Ok); // listens to the views
        }
        service = std::make_shared<QXViewService>([this](std::uint32_t bytes) {
            askedBytes = bytes;
            return !lowMemory;
        });
        EXPECT_EQ(service->Initialize(), QXResult::Ok);
        EXPECT_EQ(AddEventListener<EQXView>(std::static_pointer_cast<EQXView>(listener)), QXResult::Ok);
        EXPECT_EQ(AddEventListener<EQXApplicationCaption>(
                      std::static_pointer_cast<EQXApplicationCaption>(listener)),
                  QXResult::Ok);
        for (const auto& name : builderNames) {
            auto builder = std::make_shared<RecordingBuilder>(name, log, records);
            builders[name] = builder;
            EXPECT_EQ(service->RegisterViewBuilder(builder), QXResult::Ok);
        }
    }

    ~ViewServiceWorld() {
        EXPECT_EQ(service->Terminate(), QXResult::Ok);
        service.reset();
        builders.clear();
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        for (const auto& record : records) {
            EXPECT_TRUE(record.view.expired()) << record.label << " outlived the view service";
            EXPECT_EQ(record.destroyed, record.created ? 1 : 0)
                << record.label << (record.created ? " was created" : " was never created");
        }
    }

    QXResult Show(const std::string& name, const std::string& parameters = "") {
        return service->ShowView(W(name), W(parameters));
    }
    std::shared_ptr<IQXView> Find(const std::string& name) {
        std::shared_ptr<IQXView> view;
        (void)service->FindView(W(name), view); // none found leaves it empty
        return view;
    }
    RecordingView& ViewOf(const std::string& name) {
        auto* view = dynamic_cast<RecordingView*>(Find(name).get());
        if (!view)
            throw std::runtime_error("no view " + name + " on the stack");
        return *view;
    }
    void StoreCaption(const std::string& name, const std::string& caption) {
        EXPECT_EQ(service->StoreCaption(Find(name), W(caption)), QXResult::Ok);
    }
    // The stack from the active view to the root; a purged entry shows as
    // '-' and its name.
    std::vector<std::string> Stack() {
        std::vector<std::string> names;
        std::wstring name;
        std::shared_ptr<IQXView> view;
        for (std::size_t i = 0; service->GetStackEntry(i, name, view) == QXResult::Ok; ++i)
            names.push_back((view ? "" : "-") + N(name));
        return names;
    }

    Log log;
    std::deque<ViewRecord> records;
    std::map<std::string, std::shared_ptr<RecordingBuilder>> builders;
    std::shared_ptr<FullScreenClient> client = std::make_shared<FullScreenClient>();
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>(log);
    std::shared_ptr<RecordingBars> bars; // none in a world without bars
    std::shared_ptr<QXViewService> service;
    bool lowMemory = false;
    std::uint32_t askedBytes = 0;
};

} // namespace viewtest
