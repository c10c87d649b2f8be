#pragma once

#include <pthread.h>

#include <system_error>

// A reader-writer lock under which a writer that waits keeps new readers
// out until it has had its turn. std::shared_mutex lets readers in while a
// writer waits, so readers that come back at once (workers reading in a
// loop) can keep a writer out for as long as one of them holds the lock;
// on a busy machine, where a reader is often switched out holding it, that
// is long. Usable with std::unique_lock and std::shared_lock. Not
// recursive: a thread that holds it shared must not take it shared again.
class QXWriterFirstSharedMutex {
public:
    QXWriterFirstSharedMutex() {
        pthread_rwlockattr_t attributes;
        pthread_rwlockattr_init(&attributes);
        pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
        const int error = pthread_rwlock_init(&m_lock, &attributes);
        pthread_rwlockattr_destroy(&attributes);
        if (error != 0)
            throw std::system_error(error, std::generic_category(), "reader-writer lock");
    }
    ~QXWriterFirstSharedMutex() { pthread_rwlock_destroy(&m_lock); }
    QXWriterFirstSharedMutex(const QXWriterFirstSharedMutex&) = delete;
    QXWriterFirstSharedMutex& operator=(const QXWriterFirstSharedMutex&) = delete;

    void lock() { Check(pthread_rwlock_wrlock(&m_lock)); }
    bool try_lock() { return pthread_rwlock_trywrlock(&m_lock) == 0; }
    void unlock() { pthread_rwlock_unlock(&m_lock); }
    void lock_shared() { Check(pthread_rwlock_rdlock(&m_lock)); }
    bool try_lock_shared() { return pthread_rwlock_tryrdlock(&m_lock) == 0; }
    void unlock_shared() { pthread_rwlock_unlock(&m_lock); }

private:
    static void Check(int error) {
        if (error != 0)
            throw std::system_error(error, std::generic_category(), "reader-writer lock");
    }
    pthread_rwlock_t m_lock;
};
