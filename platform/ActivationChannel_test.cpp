#include "platform/ActivationChannel.h"

#include "framework/core/testing/TemporaryFolder.h"
#include "platform/testing/MainLoopFixture.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

class ActivationChannelTest : public testing::MainLoopFixture {
protected:
    void SetUp() override {
        MainLoopFixture::SetUp();
        ASSERT_FALSE(m_dir.Path().empty());
        m_path = m_dir.String() + "/socket";
    }

    // Runs `client` on a worker while the loop serves the listener.
    template <typename Client> auto Serve(Client client) {
        auto answer = std::async(std::launch::async, client);
        RunUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return answer.get();
    }

    // Sends raw bytes, ends the sending side and gives back everything the
    // listener answers.
    std::string Exchange(const std::string& request) {
        return Serve([&] {
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_path.c_str());
            std::string answer;
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                shutdown(fd, SHUT_WR);
                char buffer[64];
                ssize_t got;
                while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0)
                    answer.append(buffer, static_cast<std::size_t>(got));
            }
            close(fd);
            return answer;
        });
    }

    qxtesting::TemporaryFolder m_dir{"activation"};
    std::string m_path;
};

TEST_F(ActivationChannelTest, HandlerAnswersEachRequest) {
    int calls = 0;
    bool take = true;
    auto listener = ActivationListener::Start(m_path, [&](const ActivationRequest&) {
        ++calls;
        return take;
    });
    ASSERT_NE(listener, nullptr);

    EXPECT_TRUE(Serve([&] { return RequestActivation(m_path, {}, std::chrono::seconds(5)); }));
    take = false;
    EXPECT_FALSE(Serve([&] { return RequestActivation(m_path, {}, std::chrono::seconds(5)); }));
    EXPECT_EQ(calls, 2);

    // Requests cut short, too long, or not requests at all.
    take = true;
    EXPECT_EQ(Exchange("activate\n"), "ok\n");
    EXPECT_EQ(Exchange("hello\n"), "");
    EXPECT_EQ(Exchange(std::string(200, 'a')), "");
    EXPECT_EQ(Exchange("activ"), "");
    EXPECT_EQ(calls, 3);

    listener.reset();
    EXPECT_FALSE(g_file_test(m_path.c_str(), G_FILE_TEST_EXISTS));
    EXPECT_FALSE(RequestActivation(m_path, {}, std::chrono::milliseconds(200)));
}

TEST_F(ActivationChannelTest, HandlerGetsTheLaterStartsCommandLine) {
    std::vector<ActivationRequest> got;
    auto listener = ActivationListener::Start(m_path, [&](const ActivationRequest& request) {
        got.push_back(request);
        return true;
    });
    ASSERT_NE(listener, nullptr);
    const ActivationRequest sent{{"-PinToTaskBar", "two words", "100%\n", ""}, "launcher-1_TIME42"};
    EXPECT_TRUE(Serve([&] { return RequestActivation(m_path, sent, std::chrono::seconds(5)); }));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], sent);

    // Lines that are no activation, and one past the limit, reach no handler.
    EXPECT_EQ(Exchange("activate %zz\n"), "");
    EXPECT_EQ(Exchange("activate a\tb\n"), "");
    EXPECT_EQ(Exchange("activate " + std::string(kMaxActivationLine, 'a') + "\n"), "");
    EXPECT_EQ(Exchange("activate " + std::string(kMaxActivationLine - 10, 'a') + "\n"), "ok\n");
    EXPECT_EQ(got.size(), 2u);
}

TEST_F(ActivationChannelTest, RequestLinesAreServedOnlyWithARequestHandler) {
    std::vector<std::string> asked;
    auto listener = ActivationListener::Start(m_path, [](const ActivationRequest&) { return true; });
    ASSERT_NE(listener, nullptr);
    std::string answer;
    EXPECT_FALSE(Serve([&] { return SendListenerRequest(m_path, "view", std::chrono::seconds(5), answer); }));
    EXPECT_EQ(Exchange("request view\n"), "");

    listener->SetRequestHandler([&](const std::string& request) {
        asked.push_back(request);
        return request == "two lines" ? std::string("first\nsecond") : "answer to " + request;
    });
    const std::string longText(3000, 'x');
    const struct {
        std::string sent;
        std::string answer;
    } cases[] = {
        {"request view\n", "answer to view\n"},
        {"request run ShowView(Home)\n", "answer to run ShowView(Home)\n"},
        {"request two lines\n", "first second\n"}, // one answer line, whatever the handler says
        {"request " + longText + "\n", "answer to " + longText + "\n"},
        {"activate\n", "ok\n"},                           // activation works as before
        {"request " + std::string(5000, 'y') + "\n", ""}, // past the limit
        {"requestview\n", ""},
        {"request view", ""}, // no line end
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exchange(c.sent), c.answer) << c.sent.substr(0, 40);
    EXPECT_EQ(asked, (std::vector<std::string>{"view", "run ShowView(Home)", "two lines", longText}));

    EXPECT_TRUE(Serve([&] { return SendListenerRequest(m_path, "view", std::chrono::seconds(5), answer); }));
    EXPECT_EQ(answer, "answer to view");
    EXPECT_FALSE(SendListenerRequest(m_path, "a\nb", std::chrono::seconds(5), answer)); // never sent

    listener->SetRequestHandler(nullptr);
    EXPECT_EQ(Exchange("request view\n"), "");
}

TEST_F(ActivationChannelTest, ListenerEndedByItsHandlerStopsCleanly) {
    std::unique_ptr<ActivationListener> listener;
    listener = ActivationListener::Start(m_path, [&](const ActivationRequest&) {
        listener.reset();
        return true;
    });
    ASSERT_NE(listener, nullptr);
    EXPECT_FALSE(Serve([&] { return RequestActivation(m_path, {}, std::chrono::seconds(5)); }));
    EXPECT_EQ(listener, nullptr);
}

TEST_F(ActivationChannelTest, PathsThatCannotBeSocketsAreRefused) {
    std::string tooLong = m_dir.String() + "/" + std::string(120, 's');
    EXPECT_EQ(ActivationListener::Start(tooLong, [](const ActivationRequest&) { return true; }), nullptr);
    EXPECT_FALSE(RequestActivation(tooLong, {}, std::chrono::milliseconds(100)));

    // A plain file in the way is not replaced.
    ASSERT_TRUE(g_file_set_contents(m_path.c_str(), "keep", 4, nullptr));
    EXPECT_EQ(ActivationListener::Start(m_path, [](const ActivationRequest&) { return true; }), nullptr);
    EXPECT_FALSE(RequestActivation(m_path, {}, std::chrono::milliseconds(100)));
    gchar* text = nullptr;
    ASSERT_TRUE(g_file_get_contents(m_path.c_str(), &text, nullptr, nullptr));
    EXPECT_STREQ(text, "keep");
    g_free(text);
}

} // namespace
} // namespace platform
