#pragma once

// Stand-ins for the services the slideshow's playback loop and view use: a
// transition service of scripted transitions, a filter service of tagging
// filters, the application bar, a full-screen switch, a recording drawing
// context; and a world that registers them with a pumped message-callback
// service and a preference service over a fresh folder.

#include "app/album/LQXCVImage.h"
#include "app/album/testing/QXPumpedMessageCallbackService.h"
#include "app/slideshow/IQXGraphics.h"
#include "app/slideshow/IQXPhotoSlideshowFilterService.h"
#include "app/slideshow/IQXPhotoSlideshowTransitionService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXIdleApplicationClient.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/view/IQXApplicationBarService.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace slideshowtest {

// A service with nothing to start or stop.
template <class Interface> class PlainService : public Interface {
public:
    explicit PlainService(std::wstring name) : m_name(std::move(name)) {}
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = m_name;
        return QXResult::Ok;
    }

private:
    std::wstring m_name;
};

// One call a scripted transition saw.
struct TransitionCall {
    // Doubles as the key that Count matches, so a test must use exactly these words.
    std::string what; // "display", "start", "show", "frame"
    std::uint32_t step = 0;
    // Raw pointers serve only to compare identity; they do not keep the image alive. A "show" call
    // puts its still image here and leaves `incoming` null, while "display" and "start" leave both
    // null.
    const LQXCVImage* outgoing = nullptr;
    const LQXCVImage* incoming = nullptr;
};

// A transition with a fixed display time and duration. Its still frame puts
// the slide image itself into an empty mailbox once per display time; its
// transition frames put a new image (the incoming one's copy) into an empty
// mailbox.
class ScriptedTransition final : public IQXPhotoSlideshowTransition {
public:
    ScriptedTransition(std::wstring name, std::int32_t displayMs, std::int32_t durationMs)
        : m_name(std::move(name)), m_display(displayMs), m_duration(durationMs) {}
    QXResult GetName(std::wstring& name) override {
        name = m_name;
        return QXResult::Ok;
    }
    QXResult GetDisplayName(std::wstring& name) override { return GetName(name); }
    QXResult GetDisplayTime(std::int32_t& ms) override {
        // Recorded before the hook runs, so a hook that calls Calls or Count already finds this
        // call there.
        Record({"display"});
        if (whenDisplayTimeAsked)
            whenDisplayTimeAsked();
        // Arms ShowFrame for one picture. Each request for the display time arms it again, so a
        // slide whose display time is never asked for gives no still frame.
        m_armed = true;
        ms = m_display;
        return QXResult::Ok;
    }
    QXResult ShowFrame(std::uint32_t step, const std::shared_ptr<LQXCVImage>& image,
                       std::shared_ptr<LQXCVImage>& out) override {
        Record({"show", step, image.get()});
        // After one GetDisplayTime, three ShowFrame calls with an empty mailbox give the image
        // once and then nothing twice. A full mailbox does not use up the armed state, so the
        // image goes out on the next call that finds it empty.
        if (m_armed && !out) {
            out = image;
            m_armed = false;
        }
        return QXResult::Ok;
    }
    QXResult StartTransition(std::int32_t& ms) override {
        Record({"start"});
        ms = m_duration;
        return QXResult::Ok;
    }
    QXResult TransitionFrame(std::uint32_t step, const std::shared_ptr<LQXCVImage>& outgoing,
                             const std::shared_ptr<LQXCVImage>& incoming,
                             std::shared_ptr<LQXCVImage>& out) override {
        Record({"frame", step, outgoing.get(), incoming.get()});
        // The clone gives the frame its own image object and pixels, so a test can tell a
        // transition frame from the slide by pointer although both look the same. With a full
        // mailbox or no incoming image the call is recorded and still answers Ok.
        if (!out && incoming)
            out = std::make_shared<LQXCVImage>(incoming->m_image.clone());
        return QXResult::Ok;
    }

    std::vector<TransitionCall> Calls() {
        // Returns a copy made under the lock, so the test can walk through it while playback goes
        // on recording.
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // Runs inside GetDisplayTime, on the caller's thread.
    std::function<void()> whenDisplayTimeAsked;
    int Count(const std::string& what) {
        int n = 0;
        // Works on the copy from Calls; taking m_mutex here as well would lock it twice on one
        // thread.
        for (const auto& call : Calls())
            n += call.what == what;
        return n;
    }

private:
    void Record(TransitionCall call) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    std::wstring m_name;
    std::int32_t m_display;
    std::int32_t m_duration;
    // Not covered by m_mutex, which guards m_calls alone, so GetDisplayTime and ShowFrame belong
    // on the same thread.
    bool m_armed = false;
    std::mutex m_mutex;
    std::vector<TransitionCall> m_calls;
};

// Transitions by name, or in turn: while `turns` holds transitions, every
// FindTransition hands out the next one (so two picks can be told apart).
class ScriptedTransitionService final : public PlainService<IQXPhotoSlideshowTransitionService> {
public:
    ScriptedTransitionService() : PlainService(L"ScriptedTransitionService") {}
    QXResult GetTransitionCount(int& count) override {
        std::lock_guard lock(m_mutex);
        count = static_cast<int>(all.size());
        return QXResult::Ok;
    }
    QXResult GetTransitionAt(std::uint32_t index,
                             std::shared_ptr<IQXPhotoSlideshowTransition>& transition) override {
        std::lock_guard lock(m_mutex);
        if (index >= all.size())
            return QXResult::InvalidArgument;
        transition = all[index];
        return QXResult::Ok;
    }
    QXResult FindTransition(const std::wstring& name,
                            std::shared_ptr<IQXPhotoSlideshowTransition>& transition) override {
        std::lock_guard lock(m_mutex);
        // Counts every lookup, including those that find nothing.
        ++finds;
        // Queued transitions win over the name, which is then not looked at. With A and B queued,
        // two lookups of the same name give A and then B, and the third searches `all`.
        if (!turns.empty()) {
            transition = turns.front();
            turns.pop_front();
            return QXResult::Ok;
        }
        for (const auto& candidate : all) {
            std::wstring candidateName;
            (void)candidate->GetName(candidateName); // always Ok
            if (candidateName == name) {
                transition = candidate;
                return QXResult::Ok;
            }
        }
        // No match leaves the caller's pointer as it was.
        return QXResult::False;
    }
    QXResult GetCurrentTransitionName(std::wstring& name) override {
        std::lock_guard lock(m_mutex);
        ++nameReads;
        name = current;
        return QXResult::Ok;
    }
    QXResult SetCurrentTransitionName(const std::wstring& name) override {
        std::lock_guard lock(m_mutex);
        // The name is stored without checking that a transition of that name exists, so a test can
        // choose a missing one.
        current = name;
        return QXResult::Ok;
    }

    // Public so that a test can hold it while it touches the fields below during playback. The
    // methods lock it themselves and it is not recursive, so they must not be called with it held.
    std::mutex m_mutex;
    std::vector<std::shared_ptr<IQXPhotoSlideshowTransition>> all;
    std::deque<std::shared_ptr<ScriptedTransition>> turns;
    std::wstring current;
    int finds = 0;
    int nameReads = 0;
};

// A filter that tags what it filters: it writes its tag into the alpha
// byte of every pixel, and writes down the red of the picture's centre.
class TaggingFilter final : public IQXPhotoSlideshowFilter {
public:
    explicit TaggingFilter(int tag) : m_tag(tag) {}
    QXResult GetName(std::wstring& name) override {
        name = L"Tag" + std::to_wstring(m_tag);
        return QXResult::Ok;
    }
    QXResult GetDisplayName(std::wstring& name) override { return GetName(name); }
    QXResult Apply(const std::shared_ptr<LQXCVImage>& input, std::shared_ptr<LQXCVImage>& out) override {
        // Stricter than the scripted transition: a mailbox that already holds a picture is an
        // error here, not a frame to skip.
        if (!input || out)
            return QXResult::InvalidArgument;
        // The tag is written into a copy, so the input keeps its own alpha.
        cv::Mat copy = input->m_image.clone();
        {
            std::lock_guard lock(m_mutex);
            // Channel 0 is red in the red-green-blue-alpha order used here. For an 8 x 6 picture
            // the centre is row 3, column 4. The picture must have four 8-bit channels and must
            // not be empty.
            reds.push_back(copy.at<cv::Vec4b>(copy.rows / 2, copy.cols / 2)[0]);
        }
        // Runs after the red is noted and with the lock released, so the hook can call Reds and
        // already finds this picture in it. A hook that blocks holds back the result.
        if (during)
            during();
        cv::Mat channels[4];
        cv::split(copy, channels);
        // The channel holds bytes, so only tags from 0 to 255 come through unchanged; a larger one
        // is stored as 255.
        channels[3].setTo(m_tag);
        cv::merge(channels, 4, copy);
        out = std::make_shared<LQXCVImage>(copy);
        return QXResult::Ok;
    }
    int Tag() const { return m_tag; }
    // Runs inside every Apply, on the thread that applies the filter; set
    // before the filter is first used.
    std::function<void()> during;
    std::vector<int> Reds() {
        std::lock_guard lock(m_mutex);
        return reds;
    }

private:
    int m_tag;
    std::mutex m_mutex;
    std::vector<int> reds;
};

// Filters by name or by index; the current name is settable.
class TaggingFilterService final : public PlainService<IQXPhotoSlideshowFilterService> {
public:
    TaggingFilterService() : PlainService(L"TaggingFilterService") {}
    QXResult GetFilterCount(int& count) override {
        // `all` is read without the lock, which covers only `current`, so a test fills the list
        // before playback starts.
        count = static_cast<int>(all.size());
        return QXResult::Ok;
    }
    QXResult GetFilterAt(std::uint32_t index, std::shared_ptr<IQXPhotoSlideshowFilter>& filter) override {
        if (index >= all.size())
            return QXResult::InvalidArgument;
        filter = all[index];
        return QXResult::Ok;
    }
    QXResult FindFilter(const std::wstring& name, std::shared_ptr<IQXPhotoSlideshowFilter>& filter) override {
        for (const auto& candidate : all) {
            std::wstring candidateName;
            (void)candidate->GetName(candidateName); // always Ok
            // An empty name finds no filter; the lookup then answers False and leaves the caller's
            // pointer alone.
            if (!name.empty() && candidateName == name) {
                filter = candidate;
                return QXResult::Ok;
            }
        }
        return QXResult::False;
    }
    QXResult GetCurrentFilterName(std::wstring& name) override {
        std::lock_guard lock(m_mutex);
        name = current;
        return QXResult::Ok;
    }
    QXResult SetCurrentFilterName(const std::wstring& name) override {
        std::lock_guard lock(m_mutex);
        current = name;
        return QXResult::Ok;
    }

    std::vector<std::shared_ptr<TaggingFilter>> all;
    std::mutex m_mutex;
    std::wstring current;
};

class FakeApplicationBarService final : public PlainService<IQXApplicationBarService> {
public:
    FakeApplicationBarService() : PlainService(L"FakeApplicationBarService") {}
    QXResult SetVisible(bool value) override {
        visible = value;
        // Counts calls, not real changes: showing a bar that is already visible counts too.
        ++visibilityChanges;
        return QXResult::Ok;
    }
    QXResult IsVisible(bool& value) override {
        value = visible;
        return QXResult::Ok;
    }
    QXResult GetBarHeight(int bar, int& height) override {
        // Bar 1 has the height the test can set, 48 at first; any other number gets a fixed 40.
        height = bar == 1 ? bottomHeight.load() : 40;
        return QXResult::Ok;
    }
    QXResult SetToolbars(const std::map<int, std::shared_ptr<IQXToolbar>>&) override { return QXResult::Ok; }

    std::atomic<bool> visible{true};
    std::atomic<int> bottomHeight{48};
    std::atomic<int> visibilityChanges{0};
};

class SwitchableClient final : public QXIdleApplicationClient {
public:
    QXResult IsFullScreen(bool& value) override {
        value = fullScreen.load();
        return QXResult::Ok;
    }
    QXResult GetViewSize(QXSize& size) override {
        size = viewSize;
        return QXResult::Ok;
    }
    // Atomic so that the test can switch full screen while another thread asks; `viewSize` is
    // plain and is best set before playback.
    std::atomic<bool> fullScreen{false};
    QXSize viewSize{8, 6};
};

// A drawing context that writes down what reaches it; the pixel surface is
// one of the given size.
class RecordingGraphics final : public IQXGraphics {
public:
    // The surface starts with 7 in every byte, so untouched pixels differ from those that Clear
    // sets to 0.
    RecordingGraphics(int width, int height) : pixels(height, width, CV_8UC4, cv::Scalar::all(7)) {}

    class Surface final : public IQXCVGraphics {
    public:
        // Holds a plain reference, so a surface must not be used after the RecordingGraphics that
        // made it is gone.
        explicit Surface(RecordingGraphics& owner) : m_owner(owner) {}
        QXResult DrawImage(const std::shared_ptr<LQXCVImage>& image, const QXRect& rect) override {
            // Keeps the image alive, so a test can compare pointers after the drawing code has let
            // go of it.
            m_owner.drawn.push_back(image);
            m_owner.imageRects.push_back(rect);
            // The picture goes unscaled into the top left corner whatever `rect` says; the
            // rectangle is only recorded. The picture must fit within the surface, or OpenCV
            // rejects the region.
            image->m_image.copyTo(m_owner.pixels(cv::Rect(0, 0, image->m_image.cols, image->m_image.rows)));
            return QXResult::Ok;
        }
        QXResult Clear() override {
            m_owner.pixels.setTo(cv::Scalar::all(0));
            return QXResult::Ok;
        }

    private:
        RecordingGraphics& m_owner;
    };

    QXResult CreateCVGraphics(std::shared_ptr<IQXCVGraphics>& surface) override {
        // Lets a test play a context without a pixel surface; the caller's pointer stays as it
        // was.
        if (!hasSurface)
            return QXResult::NotAvailable;
        surface = std::make_shared<Surface>(*this);
        return QXResult::Ok;
    }
    QXResult BeginDraw() override {
        // `calls` holds only "begin", "end" and "color". Text, band and image drawing go into
        // fields of their own, so their order against these entries cannot be read from it.
        calls.push_back("begin");
        return QXResult::Ok;
    }
    QXResult EndDraw() override {
        calls.push_back("end");
        return QXResult::Ok;
    }
    QXResult SetColor(std::uint32_t, float) override {
        calls.push_back("color");
        return QXResult::Ok;
    }
    QXResult MeasureText(const std::wstring&, const QXRect& rect, QXPixelSize& size) override {
        measuredIn = rect;
        // The text is not measured: the size is the full width offered and the `textHeight` the
        // test chose, which makes the caption's layout predictable.
        size = QXPixelSize{rect.right - rect.left, textHeight};
        return QXResult::Ok;
    }
    QXResult DrawText(const std::wstring& text, const QXRect& rect) override {
        texts.push_back(text);
        textRect = rect;
        return QXResult::Ok;
    }
    QXResult FillRect(const QXRect& rect, std::uint32_t color, float opacity) override {
        band = rect;
        bandColor = color;
        bandOpacity = opacity;
        return QXResult::Ok;
    }

    bool hasSurface = true;
    int textHeight = 12;
    cv::Mat pixels;
    std::vector<std::shared_ptr<LQXCVImage>> drawn;
    std::vector<QXRect> imageRects;
    std::vector<std::string> calls;
    std::vector<std::wstring> texts;
    QXRect measuredIn, textRect, band;
    std::uint32_t bandColor = 1;
    float bandOpacity = 0;
};

// The registry of a slideshow test, made on the test's thread (its UI
// thread): the pumped message-callback service, an application with a
// switchable full screen, the event service, the scripted transitions and
// tagging filters, a preference service with the caption setting, and a
// folder for photo files.
class SlideshowWorld {
public:
    explicit SlideshowWorld(bool showCaption = false, bool noSleep = false) {
        (void)GetServiceManager().TerminateAll(); // a clean registry
        auto& manager = GetServiceManager();
        const std::string resources = folder.String() + "/resources";
        // Both settings files are on disk before any service is made; this one has no entries.
        WritePrefs(resources + "/settings/Vantile/Prefs.xml", "");
        WritePrefs(resources + "/settings/Glimmerbox/Prefs.xml",
                   std::string("<Pref key=\"glimmerBox.qxPhotoSlideshow.showCaption\" value=\"") +
                       (showCaption ? "true" : "false") +
                       "\" kind=\"boolean\"/>\n<Pref key=\"glimmerBox.qxPhotoSlideshow.noSleep\" value=\"" +
                       (noSleep ? "true" : "false") + "\" kind=\"boolean\"/>\n");
        // The user folder lies beside the resources in the same temporary folder, so tests share
        // no settings with each other.
        auto directories = std::make_shared<QXTestDirectoryService>(resources, folder.String() + "/user");
        EXPECT_EQ(directories->Initialize(), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXApplicationService>(std::make_shared<QXTestApplicationService>(
                      L"Glimmerbox", L"Vantile", nullptr, nullptr, client)),
                  QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXEventService>(events), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(messages), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXPhotoSlideshowTransitionService>(transitions), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXPhotoSlideshowFilterService>(filters), QXResult::Ok);
        // Comes last, so the directory and application services are already registered when its
        // Initialize runs.
        auto preferences = std::make_shared<QXXMLPreferenceService>();
        EXPECT_EQ(preferences->Initialize(), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXPreferenceService>(preferences), QXResult::Ok);
    }
    ~SlideshowWorld() { (void)GetServiceManager().TerminateAll(); }
    SlideshowWorld(const SlideshowWorld&) = delete;
    SlideshowWorld& operator=(const SlideshowWorld&) = delete;

    // Kept out of the constructor so that a test can also run with no bar service registered;
    // `bars` exists either way.
    void AddBars() {
        EXPECT_EQ(GetServiceManager().RegisterService<IQXApplicationBarService>(bars), QXResult::Ok);
    }

    // A PNG of `width` × `height` in one colour whose red is `red`.
    LQXPath WritePhoto(const std::string& name, int red, int width = 8, int height = 6) {
        const std::filesystem::path path = folder.Path() / name;
        // OpenCV writes in blue-green-red order, so `red` comes last. The extension in `name`
        // picks the format; PNG loses nothing, so the red read back is exactly the one given and
        // can identify the photo.
        EXPECT_TRUE(cv::imwrite(path.native(), cv::Mat(height, width, CV_8UC3, cv::Scalar(10, 20, red))));
        return LQXPath(path.wstring());
    }

    // Declared first and so destroyed last, after the world has let go of its services.
    qxtesting::TemporaryFolder folder{"qxslideshow"};
    std::shared_ptr<SwitchableClient> client = std::make_shared<SwitchableClient>();
    std::shared_ptr<QXEventService> events = std::make_shared<QXEventService>();
    std::shared_ptr<QXPumpedMessageCallbackService> messages =
        std::make_shared<QXPumpedMessageCallbackService>();
    std::shared_ptr<ScriptedTransitionService> transitions = std::make_shared<ScriptedTransitionService>();
    std::shared_ptr<TaggingFilterService> filters = std::make_shared<TaggingFilterService>();
    std::shared_ptr<FakeApplicationBarService> bars = std::make_shared<FakeApplicationBarService>();

private:
    static void WritePrefs(const std::string& file, const std::string& body) {
        // The stream does not create missing folders, so they are made first.
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        // The body goes in as it is, without escaping, so it must already be valid XML.
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Prefs>\n" << body << "</Prefs>\n";
    }
};

} // namespace slideshowtest
