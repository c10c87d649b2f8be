/*
 * Each group call records the new state before passing it to the threads already held, and
 * AddThread reads that record for later ones.
 */
#include "app/album/PhotoAlbumLoaderThreadManager.h"

PhotoAlbumLoaderThreadManager::~PhotoAlbumLoaderThreadManager() {
    StopAll();
    m_threads.clear();
}

void PhotoAlbumLoaderThreadManager::AddThread(std::shared_ptr<IQXThread> thread) {
    // Null and already listed threads stop here, so a repeated add sends no second Pause or Stop.
    if (!thread || m_threads.count(thread) != 0)
        return;
    // The flags' answers are always Ok.
    if (m_state == State::Paused)
        (void)thread->Pause();
    else if (m_state == State::Stopped)
        (void)thread->Stop();
    // The move comes last because the calls above still use the pointer.
    m_threads.insert(std::move(thread));
}

void PhotoAlbumLoaderThreadManager::PauseAll() {
    m_state = State::Paused;
    for (const auto& thread : m_threads)
        (void)thread->Pause(); // always Ok
}

void PhotoAlbumLoaderThreadManager::ResumeAll() {
    m_state = State::Running;
    for (const auto& thread : m_threads)
        (void)thread->Resume(); // always Ok
}

void PhotoAlbumLoaderThreadManager::StopAll() {
    m_state = State::Stopped;
    for (const auto& thread : m_threads)
        (void)thread->Stop(); // always Ok
}
