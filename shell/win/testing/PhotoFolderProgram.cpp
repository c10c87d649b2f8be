/*
 * Prepares a folder of five plain-colour JPEGs, links it as an account before the program starts,
 * and then drives the running program by key presses and text requests. SetUp makes the files and
 * the link; a test then calls StartOnADesktop, which brings up display, bus and program in that
 * order. The view checks keep their last answer in m_view, which Showing and the failure messages
 * read. Colours are in red, green, blue order except where OpenCV takes them.
 */
#include "shell/win/testing/PhotoFolderProgram.h"

#include "shell/win/testing/LinkedFolder.h"

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>

namespace shelltest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

const std::vector<Rgb> kPhotoColours = {
    {220, 40, 40}, {40, 190, 60}, {40, 70, 220}, {230, 210, 40}, {190, 40, 200},
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << box.width << "x" << box.height << "+" << box.x << "+" << box.y;
}

// sscanf returns how many numbers it stored: twelve for the three boxes, two for the inner size
// and one for the maximised flag make 15. An answer that breaks off early leaves `valid` false
// although the fields before the break are filled, so check `valid` first.
Layout ParseLayout(const std::string& answer) {
    Layout layout;
    int maximised = 0;
    layout.valid =
        std::sscanf(answer.c_str(),
                    "layout window %d %d %d %d content %d %d %d %d view %d %d %d %d inner %d %d maximised %d",
                    &layout.window.x, &layout.window.y, &layout.window.width, &layout.window.height,
                    &layout.content.x, &layout.content.y, &layout.content.width, &layout.content.height,
                    &layout.view.x, &layout.view.y, &layout.view.width, &layout.view.height,
                    &layout.innerWidth, &layout.innerHeight, &maximised) == 15;
    layout.maximised = maximised == 1;
    return layout;
}

void PhotoFolderProgram::SetUp() {
    ProgramFixture::SetUp();
    fs::create_directories(Pictures());
    // The index sets name, colour and age alike: photo0 is dated ten hours back, photo4 six, so
    // sorting by name and by time gives the same order.
    for (std::size_t i = 0; i < kPhotoColours.size(); ++i) {
        const Rgb& colour = kPhotoColours[i];
        cv::Mat photo(600, 800, CV_8UC3, cv::Scalar(colour.blue, colour.green, colour.red));
        const fs::path file = Pictures() / ("photo" + std::to_string(i) + ".jpg");
        ASSERT_TRUE(cv::imwrite(file.string(), photo, {cv::IMWRITE_JPEG_QUALITY, 95}));
        // Taken an hour apart, in the order of their names.
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(10 - int(i)));
    }
    LinkFolderAsTheUserWould();
}

void PhotoFolderProgram::LinkFolderAsTheUserWould() {
    m_account = shelltest::LinkFolderAsTheUserWould(m_root.Path(), Pictures(), 3, true);
    ASSERT_FALSE(m_account.empty());
}

// The screen is saved before the base class ends the program, because its window goes with it. m_x
// is still null when a test failed before it had a desktop.
void PhotoFolderProgram::TearDown() {
    if (HasFailure() && m_x)
        SaveScreen("program-failure");
    ProgramFixture::TearDown();
}

bool PhotoFolderProgram::PressUntilView(const PrivateXServer& x, const std::vector<XKeySym>& keys,
                                        const std::string& prefix) {
    // The view is asked for before each key, so no further key follows once the wanted view is
    // there. The 180 s are checked between rounds: three keys take at least three seconds a round,
    // and a round under way is finished.
    return WaitFor(
        [&] {
            for (XKeySym key : keys) {
                if ((m_view = Ask("view")).rfind("view " + prefix, 0) == 0)
                    return true;
                if (Window window = x.MainWindow())
                    x.PressKey(window, key);
                std::this_thread::sleep_for(1s);
            }
            return (m_view = Ask("view")).rfind("view " + prefix, 0) == 0;
        },
        180s);
}

int PhotoFolderProgram::Showing() const {
    const auto at = m_view.find(" showing ");
    // The 9 skips " showing " itself, so "... showing 3" gives 3. It reads the stored m_view and
    // does not ask again.
    return at == std::string::npos ? -1 : std::atoi(m_view.c_str() + at + 9);
}

void PhotoFolderProgram::StartOnADesktop() {
    m_x = std::make_unique<PrivateXServer>(PrivateXServer::Options{1600, 1000, true});
    ASSERT_TRUE(m_x->Connection());
    m_bus = std::make_unique<platform::testing::PrivateDBus>();
    Start(*m_x, *m_bus);
    ASSERT_TRUE(WaitForView("Home")) << m_view;
    ASSERT_TRUE(WaitFor([&] { return m_x->ClientWindow() != 0; }, 120s))
        << "the window manager has no window";
}

void PhotoFolderProgram::SaveScreen(const std::string& name) {
    const Window window = m_x->MainWindow();
    const cv::Mat picture = window ? m_x->Grab(window) : cv::Mat();
    if (!picture.empty()) {
        EXPECT_TRUE(SaveScreenshot(picture, name));
    }
}

} // namespace shelltest
