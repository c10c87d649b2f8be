#pragma once

#include "platform/ImportSlots.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Redirects functions that loaded objects import from shared libraries to
// replacements inside the program. It rewrites relocation slots (jump slots
// and GOT entries), never code: objects loaded already, objects loaded later
// through dlopen, and dlsym look-ups of a redirected name are all covered.
// Read-only slot pages (full RELRO) are made writable only for the write and
// get their protection back at once. Destroying the engine restores every
// slot. Any thread; the registry lock is held for one look-up or change.
//
// A dlopen costs only what it brings: the objects that are new since the
// last walk are walked once, for every redirection together, and a dlopen
// of a library loaded already walks nothing.
class ImportHookEngine {
public:
    // The process-wide engine, made on first use; it puts its own dlopen and
    // dlsym redirections in place when made.
    static ImportHookEngine& Get();
    // Ends the process-wide engine (undoing every redirection); the next Get
    // makes a new one.
    static void Destroy();
    // For measuring what the redirections cost a program: from now on an
    // engine redirects nothing in this process and HookImport answers false.
    // Called before the first Get, by a benchmark's copy of the program.
    static void LeaveEverythingUnhooked();

    // Redirects `function` of the library `module` (a name as dlopen takes
    // it) to `replacement` in every loaded object from now on. `prior` gets
    // what callers reached before: the real function, or the replacement of
    // an earlier redirection of the same name. False, with nothing changed,
    // when the library or the function cannot be found.
    bool HookImport(const std::string& module, const std::string& function, void* replacement, void** prior);

    // The addresses of the relocation slots through which loaded objects
    // reach `function`.
    static std::vector<void**> ImportSlots(const std::string& function);

    ~ImportHookEngine();
    ImportHookEngine(const ImportHookEngine&) = delete;
    ImportHookEngine& operator=(const ImportHookEngine&) = delete;

private:
    struct Entry {
        std::string function;
        void* prior;
        void* replacement;
    };

    ImportHookEngine();

    static void* HookedDlopen(const char* file, int mode);
    static void* HookedDlsym(void* handle, const char* name);
    // What a look-up of `function` that found `address` answers: the
    // newest replacement along the chain of redirections starting there.
    void* Redirected(std::string_view function, void* address) const;
    // Points the slots of the objects loaded since the last walk at the
    // newest replacement of each redirected function.
    void PatchNewObjects();
    // The functions a walk of new objects looks for, and where their slots
    // are to point: the loader's two, then each redirected function once.
    void ListWalkedFunctions();

    bool m_active;
    std::vector<Entry> m_registry;
    std::vector<std::string_view> m_walkedFunctions;
    std::vector<void*> m_walkTargets;
    NewObjectWalker m_newObjects;
};

} // namespace platform
