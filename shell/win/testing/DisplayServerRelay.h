#pragma once

#include <string>

#include <sys/types.h>

namespace shelltest {

// A display server of the test's making in front of a real X server (the
// test's Xvfb): a program started with its Name() as DISPLAY connects to it
// as to any X server, and it passes every byte on, both ways, until told to
// hold the server's answers back, either at work (on a processor all the
// while, as a server drawing what was asked before) or doing nothing (as a
// server that is stopped or hung). It is a process of its own, as a server
// is, so that the program finds it at the other end of its connection. It
// ends with the object, or when the test's process ends.
class DisplayServerRelay {
public:
    enum class Answers {
        Passed,
        HeldAtWork,
        HeldDoingNothing,
    };

    // In front of the X server `display` (":<n>", a server of this machine).
    explicit DisplayServerRelay(const std::string& display);
    ~DisplayServerRelay();
    DisplayServerRelay(const DisplayServerRelay&) = delete;
    DisplayServerRelay& operator=(const DisplayServerRelay&) = delete;

    // ":<m>", or empty when the relay could not be set up.
    const std::string& Name() const { return m_name; }
    // The relay's process.
    pid_t Process() const { return m_process; }
    // From now on; the relay has taken the change when this returns true.
    bool Set(Answers answers);

private:
    std::string m_name;
    std::string m_lock;
    std::string m_socket;
    pid_t m_process = -1;
    int m_control = -1;
};

} // namespace shelltest
