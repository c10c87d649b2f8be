#pragma once

#include "platform/testing/PrivateDBus.h"
#include "shell/win/testing/ProgramTesting.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace shelltest {

using Rgb = PrivateXServer::Rgb;

bool Near(const Rgb& a, const Rgb& b, int tolerance);

// One plain colour per photo, far apart, so the screen tells which photo it
// shows; the blends of a dissolve lie between them.
extern const std::vector<Rgb> kPhotoColours;

// Where the program says its window's parts lie ("layout" request), in
// screen pixels.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box);

struct Layout {
    bool valid = false;
    Box window, content, view;
    int innerWidth = 0, innerHeight = 0;
    bool maximised = false;
};

Layout ParseLayout(const std::string& answer);

// The real program as a new user meets it, with a folder of photos (one
// plain colour each, kPhotoColours, an hour apart in name order) already
// linked as a folder account, and the slideshow set to keep the display
// awake and show each photo three seconds.
class PhotoFolderProgram : public ProgramFixture {
protected:
    PhotoFolderProgram() : ProgramFixture("glimmerbox-e2e") {}

    void SetUp() override;
    void TearDown() override;

    std::filesystem::path Pictures() const { return m_root.Path() / "pictures"; }

    // Presses `keys` in turn, a second apart, again and again until the
    // active view is `prefix`: a page takes keys only once it has been
    // filled, which takes its time on a busy machine.
    bool PressUntilView(const PrivateXServer& x, const std::vector<XKeySym>& keys, const std::string& prefix);
    // The photo the active view shows, from its answer, or -1.
    int Showing() const;

    // The program on a desktop: an X server of its own with a window
    // manager, up to its home page.
    void StartOnADesktop();
    Layout CurrentLayout() { return ParseLayout(Ask("layout")); }

    // Writes what the program's window shows to `name`.png in the
    // screenshot folder, for a person to look at.
    void SaveScreen(const std::string& name);

    std::unique_ptr<PrivateXServer> m_x;
    std::unique_ptr<platform::testing::PrivateDBus> m_bus;
    std::string m_account;

private:
    // What the user did before this run, done by the program's own code on
    // the same folders: picked the folder in the folder site's picker (the
    // account file is written as the program writes it), and in the
    // slideshow settings asked for the display to stay awake and for three
    // seconds per slide.
    void LinkFolderAsTheUserWould();
};

} // namespace shelltest
