// The system calls of the whole test process while a road runs, as strace
// sees them from outside (every thread, those the road starts too), for
// tests that bound what a road asks of the file system. strace attaches to
// the running process and is let go before the test ends: the leak check at
// the process's end attaches to it too.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace albumtesting {

class QXTracedCalls {
public:
    // Starts tracing the process's file calls into files of `folder` (one a
    // thread). Failed() tells why it could not, for the test to skip.
    explicit QXTracedCalls(const std::filesystem::path& folder) : m_folder(folder) {
        std::filesystem::create_directories(m_folder);
        const std::string pid = std::to_string(::getpid());
        const std::string out = (m_folder / "calls").string();
        // -y names each descriptor's file; -ff keeps each thread's calls
        // whole in a file of its own.
        std::vector<std::string> args = {"strace", "-f", "-ff", "-qq", "-y", "-e", "trace=%file,%desc",
                                         "-o",     out,  "-p",  pid};
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // Where the kernel lets only a process's tracers named by it attach.
        (void)::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0); // nothing to name elsewhere
        if (::posix_spawnp(&m_tracer, "strace", nullptr, nullptr, argv.data(), environ) != 0) {
            m_failed = "strace cannot be started";
            m_tracer = 0;
            return;
        }
        // Every thread there now is traced before the road begins; those
        // it starts are followed.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!AllThreadsTraced()) {
            int status = 0;
            if (::waitpid(m_tracer, &status, WNOHANG) == m_tracer) {
                m_tracer = 0;
                m_failed = "strace could not attach (is ptrace allowed here?)";
                return;
            }
            if (std::chrono::steady_clock::now() > until) {
                Stop();
                m_failed = "strace did not attach within 30 s";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~QXTracedCalls() { Stop(); }
    QXTracedCalls(const QXTracedCalls&) = delete;
    QXTracedCalls& operator=(const QXTracedCalls&) = delete;

    const std::string& Failed() const { return m_failed; }

    // Lets the process go; the calls traced until then, one line each.
    std::vector<std::string> Stop() {
        if (m_tracer > 0) {
            (void)::kill(m_tracer, SIGINT); // detaches from every thread, then ends
            int status = 0;
            (void)::waitpid(m_tracer, &status, 0);
            m_tracer = 0;
        }
        std::vector<std::string> lines;
        m_threadsLines.clear();
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
            std::ifstream file(entry.path());
            std::vector<std::string>& thread = m_threadsLines.emplace_back();
            for (std::string line; std::getline(file, line);) {
                lines.push_back(line);
                thread.push_back(line);
            }
        }
        return lines;
    }

    // After Stop: how many threads made calls that name a file or folder
    // below `below`.
    int ThreadsCallingBelow(const std::string& below) const {
        int threads = 0;
        for (const std::vector<std::string>& thread : m_threadsLines)
            threads += CallsBelow(thread, below).empty() ? 0 : 1;
        return threads;
    }

    // The calls of `lines` that name a file or folder below `below` (a path,
    // or a descriptor of one), by call.
    static std::map<std::string, int> CallsBelow(const std::vector<std::string>& lines,
                                                 const std::string& below) {
        std::map<std::string, int> calls;
        for (const std::string& line : lines) {
            const std::size_t open = line.find('(');
            if (open == std::string::npos || line.find(below) == std::string::npos)
                continue;
            ++calls[line.substr(0, open)];
        }
        return calls;
    }

    static int Total(const std::map<std::string, int>& calls) {
        int total = 0;
        for (const auto& [call, count] : calls)
            total += count;
        return total;
    }

private:
    // Whether every thread of the process has its tracer.
    static bool AllThreadsTraced() {
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            std::ifstream status(task.path() / "status");
            bool traced = false;
            for (std::string line; std::getline(status, line);)
                if (line.rfind("TracerPid:", 0) == 0)
                    traced = std::stoi(line.substr(10)) != 0;
            if (!traced)
                return false;
        }
        return !error;
    }

    std::filesystem::path m_folder;
    std::vector<std::vector<std::string>> m_threadsLines; // each thread's calls, as Stop found them
    pid_t m_tracer = 0;
    std::string m_failed;
};

} // namespace albumtesting
