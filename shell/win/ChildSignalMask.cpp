/*
 * Lets programs started through posix_spawn and posix_spawnp begin with the end signals unblocked.
 * For each name the real libc function is looked up and stored, and only then are imports
 * redirected to a replacement with the same signature. A redirected call goes through
 * SpawnUnblocked, which adjusts the signal mask in the spawn attributes and calls the stored
 * function. The pointers are atomic because any thread may spawn once the redirection stands.
 */
#include "shell/win/ChildSignalMask.h"

#include "framework/core/QXEndSignalWaiter.h"
#include "platform/ImportHooks.h"

#include <atomic>
#include <csignal>

#include <dlfcn.h>
#include <spawn.h>

namespace {

constexpr const char* kLibc = "libc.so.6";

using Spawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                      char* const[], char* const[]);

std::atomic<Spawn> g_spawn{nullptr};
std::atomic<Spawn> g_spawnp{nullptr};

// The caller's attributes with the child's mask set: the caller's own mask
// without the end signals (posix_spawn otherwise gives the child the
// caller's mask; handlers it resets itself).
int SpawnUnblocked(Spawn real, pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                   const posix_spawnattr_t* given, char* const argv[], char* const envp[]) {
    posix_spawnattr_t attributes;
    // The caller's attributes are const, so the changes go into a copy. If fresh ones cannot be
    // set up, the call goes through unchanged and the child keeps the inherited mask.
    if (given)
        attributes = *given;
    else if (posix_spawnattr_init(&attributes) != 0)
        return real(pid, path, actions, given, argv, envp);
    short flags = 0;
    posix_spawnattr_getflags(&attributes, &flags);
    sigset_t mask;
    // A mask the caller asked for is the starting point; otherwise it is the one the child would
    // inherit. With a null new set, pthread_sigmask only reads.
    if (flags & POSIX_SPAWN_SETSIGMASK)
        posix_spawnattr_getsigmask(&attributes, &mask);
    else
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    sigset_t ends;
    EndSignalSet(ends);
    for (int signal = 1; signal < NSIG; ++signal) {
        // Other signals keep their state: a blocked SIGUSR1 stays blocked. Compared with 1 because
        // sigismember gives -1 on error.
        if (sigismember(&ends, signal) == 1)
            sigdelset(&mask, signal);
    }
    posix_spawnattr_setsigmask(&attributes, &mask);
    // Without this flag posix_spawn ignores the mask in the attributes.
    posix_spawnattr_setflags(&attributes, short(flags | POSIX_SPAWN_SETSIGMASK));
    return real(pid, path, actions, &attributes, argv, envp);
}

extern "C" int PosixSpawnUnblocked(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                                   const posix_spawnattr_t* attributes, char* const argv[],
                                   char* const envp[]) {
    return SpawnUnblocked(g_spawn.load(), pid, path, actions, attributes, argv, envp);
}

extern "C" int PosixSpawnpUnblocked(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                                    const posix_spawnattr_t* attributes, char* const argv[],
                                    char* const envp[]) {
    return SpawnUnblocked(g_spawnp.load(), pid, file, actions, attributes, argv, envp);
}

void Redirect(const char* name, Spawn replacement, std::atomic<Spawn>& real) {
    if (!real.load()) {
        // Looked up before the redirection, so a replacement never runs
        // without its real function.
        if (void* library = dlopen(kLibc, RTLD_LAZY | RTLD_NOLOAD)) {
            // RTLD_NOLOAD only finds a libc that is already loaded, and dlclose gives back just
            // that reference, so the pointer stays valid.
            real = reinterpret_cast<Spawn>(dlsym(library, name));
            dlclose(library);
        }
        if (!real.load())
            return;
    }
    void* prior = nullptr;
    (void)platform::ImportHookEngine::Get().HookImport(kLibc, name, reinterpret_cast<void*>(replacement),
                                                       &prior);
}

} // namespace

void StartChildrenWithTheEndSignalsUnblocked() {
    Redirect("posix_spawn", &PosixSpawnUnblocked, g_spawn);
    Redirect("posix_spawnp", &PosixSpawnpUnblocked, g_spawnp);
}
