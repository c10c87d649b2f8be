#pragma once

#include "framework/core/IQXThread.h"

#include <memory>
#include <set>

// The loader threads a page or view has started, paused, resumed and
// stopped together; a thread added later takes on the current state.
// Used on the UI thread only. Threads stay listed until the registry goes.
class PhotoAlbumLoaderThreadManager {
public:
    enum class State { Running = 0, Paused = 1, Stopped = 2 };

    PhotoAlbumLoaderThreadManager() = default;
    PhotoAlbumLoaderThreadManager(const PhotoAlbumLoaderThreadManager&) = delete;
    PhotoAlbumLoaderThreadManager& operator=(const PhotoAlbumLoaderThreadManager&) = delete;
    // Stops every thread.
    ~PhotoAlbumLoaderThreadManager();

    void AddThread(std::shared_ptr<IQXThread> thread);
    void PauseAll();
    void ResumeAll();
    void StopAll();

    State GetState() const { return m_state; }
    std::size_t GetThreadCount() const { return m_threads.size(); }

private:
    std::set<std::shared_ptr<IQXThread>> m_threads;
    State m_state = State::Running;
};
