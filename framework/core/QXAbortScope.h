#pragma once

#include <functional>

// Lets a worker end the blocking transfers that code deep below it runs on
// its thread: while a scope lives, every HTTP transfer made on the same
// thread also asks the scope's predicate (as often as its own abort
// predicate) and ends as failed once it answers true, and a decode waiting
// for its turn in the decode budget (QXDecodeBudget) gives up. Scopes nest;
// any of them answering true aborts.
//
// The predicate is asked from inside C libraries' frames (libjpeg's source
// and progress callbacks, giflib's reads, libcurl's progress), which an
// exception must never cross: it must not throw. IsAbortRequested is
// noexcept, so one that throws all the same ends the process there rather
// than unwinding through C.
class QXAbortScope {
public:
    explicit QXAbortScope(std::function<bool()> shouldAbort);
    ~QXAbortScope();
    QXAbortScope(const QXAbortScope&) = delete;
    QXAbortScope& operator=(const QXAbortScope&) = delete;

    // True when a scope of the calling thread asks to abort.
    static bool IsAbortRequested() noexcept;

    // Hides the calling thread's scopes while it lives, for work that must
    // end whatever the work around it asks: the program's own small
    // pictures (the fallback picture a stopped slide hands over).
    class Shield {
    public:
        Shield();
        ~Shield();
        Shield(const Shield&) = delete;
        Shield& operator=(const Shield&) = delete;

    private:
        QXAbortScope* m_hidden;
    };

private:
    std::function<bool()> m_shouldAbort;
    QXAbortScope* m_outer;
};
