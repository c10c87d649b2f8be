/*
 * Exercises the lock and the activation socket in a temporary folder. Two objects in one process
 * play the running and the later instance, because flock treats separate opens of a file as
 * separate holders; the flock command adds a check from a real second process. Activation requests
 * are sent from a worker thread while the test thread runs the main loop that serves the socket.
 */
#include "framework/core/win/QXSingleInstance.h"

#include "framework/core/testing/TemporaryFolder.h"
#include "platform/UiThread.h"
#include "platform/testing/MainLoopFixture.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class QXSingleInstanceTest : public platform::testing::MainLoopFixture {
protected:
    void SetUp() override {
        MainLoopFixture::SetUp();
        ASSERT_FALSE(m_folder.Path().empty());
        m_dir = m_folder.String();
    }

    // Another process trying the same lock: the flock command's exit status.
    static int LockFromChild(const std::string& path) {
        // The command runs "true" under the lock, so the exit status is 0 when the lock was free
        // and 3 when it was held. The child gives the lock back when it exits.
        const gchar* argv[] = {"flock", "--nonblock", "--conflict-exit-code", "3", path.c_str(),
                               "true",  nullptr};
        gint status = -1;
        GError* error = nullptr;
        if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                          nullptr, nullptr, &status, &error)) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Asks for activation from a worker while the UI loop serves the socket.
    bool ActivateFromWorker(const QXSingleInstance& asker) {
        // ActivateOther blocks until it is answered, and the answer comes from the main loop of
        // this thread; calling it here directly would leave nobody to serve the request.
        auto answer = std::async(std::launch::async, [&asker] { return asker.ActivateOther(); });
        // A zero wait only polls the future, so the loop keeps turning until the worker is done.
        RunUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return answer.get();
    }

    qxtesting::TemporaryFolder m_folder{"instance"};
    std::string m_dir;
};

TEST_F(QXSingleInstanceTest, OneHolderAtATimeInThisAndOtherProcesses) {
    auto first = std::make_unique<QXSingleInstance>(m_dir, L"glimmerbox");
    QXSingleInstance second(m_dir, L"glimmerbox");
    EXPECT_EQ(first->LockPath(), m_dir + "/___glimmerboxMutexName___");

    EXPECT_EQ(first->ClaimInstance(), QXSingleInstance::Claim::Acquired);
    EXPECT_EQ(first->ClaimInstance(), QXSingleInstance::Claim::Acquired); // still ours
    EXPECT_EQ(second.ClaimInstance(), QXSingleInstance::Claim::HeldElsewhere);
    EXPECT_EQ(LockFromChild(first->LockPath()), 3);

    // Destroying the holder closes its descriptor, which must free the lock for the child and then
    // for the second object.
    first.reset(); // the running instance ends
    EXPECT_EQ(LockFromChild(second.LockPath()), 0);
    EXPECT_EQ(second.ClaimInstance(), QXSingleInstance::Claim::Acquired);
    EXPECT_EQ(LockFromChild(second.LockPath()), 3);
}

TEST_F(QXSingleInstanceTest, LockFileThatCannotBeMadeIsNoOtherInstance) {
    // Root may write anywhere, so a folder path that runs through a file
    // stands in for a folder that cannot be written.
    std::string file = m_dir + "/file";
    ASSERT_TRUE(g_file_set_contents(file.c_str(), "x", 1, nullptr));
    QXSingleInstance blocked(file + "/runtime", L"glimmerbox");
    EXPECT_EQ(blocked.ClaimInstance(), QXSingleInstance::Claim::Failed);
    QXSingleInstance missing(m_dir + "/no/such/folder", L"glimmerbox");
    EXPECT_EQ(missing.ClaimInstance(), QXSingleInstance::Claim::Failed);

    // The process-wide test with such a runtime folder lets start-up go on.
    qxtesting::ScopedEnvironment runtime("XDG_RUNTIME_DIR", file + "/runtime");
    // The process-wide object reads the runtime folder when it is first used, so the variable has
    // to be set before this call.
    EXPECT_FALSE(IsAnotherInstanceRunning());
}

TEST_F(QXSingleInstanceTest, LaterInstanceBringsTheRunningOneToTheFront) {
    // A socket left by a run that crashed.
    {
        int stale = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = m_dir + "/___glimmerboxWindowClass___";
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Closing a bound socket does not remove its path. A plain bind to the same path would
        // fail with "address in use", so the listener has to cope with the leftover.
        close(stale);
    }
    auto running = std::make_unique<QXSingleInstance>(m_dir, L"glimmerbox");
    QXSingleInstance later(m_dir, L"glimmerbox");
    ASSERT_EQ(running->ClaimInstance(), QXSingleInstance::Claim::Acquired);
    ASSERT_EQ(later.ClaimInstance(), QXSingleInstance::Claim::HeldElsewhere);

    // The socket is served from the claim on, but with an empty handler slot the request is
    // answered as not taken.
    EXPECT_FALSE(ActivateFromWorker(later)); // no window connected yet

    std::vector<platform::ActivationRequest> raised;
    running->SetActivateHandler([&](const platform::ActivationRequest& handOver) {
        EXPECT_TRUE(platform::IsUiThread());
        raised.push_back(handOver);
    });
    EXPECT_TRUE(ActivateFromWorker(later));
    const platform::ActivationRequest handOver{{"-PinToTaskBar", "a b"}, "start_TIME7"};
    later.SetHandOver(handOver);
    EXPECT_TRUE(ActivateFromWorker(later));
    // The first request was sent before SetHandOver and so carries an empty hand-over; the second
    // carries the arguments, including the one with a space, and the startup id unchanged.
    EXPECT_EQ(raised, (std::vector<platform::ActivationRequest>{{}, handOver}));

    // Called straight from the UI thread, this works only because the lock holder runs its own
    // handler without the socket. It is the third call recorded.
    EXPECT_TRUE(running->ActivateOther()); // itself: no wait on its own loop
    EXPECT_EQ(raised.size(), 3u);

    running.reset();
    // Ending the running instance must also remove the socket path, and a request must then fail;
    // the short timeout bounds the wait.
    EXPECT_FALSE(g_file_test(later.SocketPath().c_str(), G_FILE_TEST_EXISTS));
    EXPECT_FALSE(later.ActivateOther(std::chrono::milliseconds(200)));
}

} // namespace
