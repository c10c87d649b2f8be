#pragma once

#include "app/album/testing/QXSlowPictures.h"
#include "platform/testing/PrivateDBus.h"
#include "shell/win/testing/PhotoFolderProgram.h"
#include "shell/win/testing/ProgramTesting.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shelltest {

long long Milliseconds(std::chrono::steady_clock::duration span);

// A JPEG of `width` x `height` pixels of one colour.
std::string FlatJpeg(const Rgb& colour, albumtesting::JpegForm form = albumtesting::JpegForm::Baseline,
                     int width = 800, int height = 600);

// What the threads of a process asked of the processors over a span: the
// time each ran and the time it waited, ready to run, for a processor
// (/proc/<pid>/task/<tid>/schedstat). Their sum is the processors a thread
// wanted, which a busy machine does not hide the way it hides the time
// run: a thread at work wants a whole core however little it gets.
struct CpuSample {
    double ran = 0;    // cores the threads ran on
    double wanted = 0; // cores they ran on or waited for
    std::string busiest;
};

CpuSample SampleCpu(pid_t pid, std::chrono::milliseconds span);

// The real program as a new user meets it, with folders of pictures linked
// as folder accounts (two seconds a slide, the display left to sleep), on an
// X server and desktop bus of the test's own, driven from album to album
// through its request channel. A failing test leaves a screenshot of the
// window.
class AlbumProgram : public ProgramFixture {
protected:
    // `rootPrefix` names the temporary root, `screenshot` the failure's
    // screenshot.
    AlbumProgram(const std::string& rootPrefix, std::string screenshot)
        : ProgramFixture(rootPrefix), m_screenshot(std::move(screenshot)) {}
    void TearDown() override;

    // Links `pictures` as the user would; the new account's unique name
    // (the folder site names each account's folder after it), or empty
    // with the failure added to the test's.
    std::string LinkFolder(const std::filesystem::path& pictures);
    // Starts the program on an X server of `options` and waits for its home
    // page.
    void StartAtHome(const PrivateXServer::Options& options = {},
                     const std::vector<std::pair<std::string, std::string>>& environment = {});

    // Opens an account's album as its tile on the home page does.
    void OpenAlbum(const std::string& account);
    void GoHome();

    // The tile file the program made for the photo `name` of `account`
    // (below the user's folders, under the account's name), or empty.
    std::filesystem::path TileFileOf(const std::string& account, const std::string& name) const;
    // What the middle of the program's window shows, if there is a window.
    std::optional<Rgb> MiddleOfWindow() const;
    // The threads the program has now (/proc/<pid>/task).
    std::size_t Threads() const;
    // The most threads it has while `span` passes: a thread that waits in a
    // read of a share that never answers waits without end, so whatever
    // count is reached stays.
    std::size_t MostThreadsOver(std::chrono::seconds span) const;
    // Whether the active page shows the element `id`.
    bool Shows(const std::string& id) const;

    platform::testing::PrivateDBus m_bus;
    std::unique_ptr<PrivateXServer> m_x;

private:
    std::string m_screenshot;
};

} // namespace shelltest
