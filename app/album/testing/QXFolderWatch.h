#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// What the kernel tells of the files of one folder (inotify) while it is
// watched: each event's name and mask, whoever caused it. The kernel folds an
// event into the one queued before it when they are alike: watch an event's
// counterpart too (a close with an open) to count each one.
class QXFolderWatch {
public:
    QXFolderWatch(const std::filesystem::path& folder, std::uint32_t mask)
        : m_watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        m_watching = m_watch >= 0 && ::inotify_add_watch(m_watch, folder.c_str(), mask) >= 0;
    }
    ~QXFolderWatch() {
        if (m_watch >= 0)
            ::close(m_watch);
    }
    QXFolderWatch(const QXFolderWatch&) = delete;
    QXFolderWatch& operator=(const QXFolderWatch&) = delete;

    bool Watching() const { return m_watching; }
    // Gives `seen` every event of a named file since the last call.
    void Take(const std::function<void(const std::string& name, std::uint32_t mask)>& seen) {
        alignas(inotify_event) char events[4096];
        for (ssize_t read; (read = ::read(m_watch, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < read;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0)
                    seen(event->name, event->mask);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
    }

private:
    int m_watch;
    bool m_watching = false;
};
