#include "platform/ImportHooks.h"

#include "platform/ImportSlots.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {
namespace {

using DlopenFunction = void* (*)(const char*, int);
using DlsymFunction = void* (*)(void*, const char*);

// The engine and its registry, under one lock held for one look-up or change.
std::mutex g_lock;
std::unique_ptr<ImportHookEngine> g_engine;
// The loader's own functions as found when the engine was made; read by
// the redirections on any thread without the lock.
std::atomic<DlopenFunction> g_realDlopen = nullptr;
std::atomic<DlsymFunction> g_realDlsym = nullptr;
// Set for a benchmark's program that measures the program without the
// redirections.
std::atomic<bool> g_unhooked = false;

void* AsPointer(DlopenFunction f) {
    return reinterpret_cast<void*>(f);
}
void* AsPointer(DlsymFunction f) {
    return reinterpret_cast<void*>(f);
}

// Points `slot` at `to`; with `from` set, only when it holds `from`. The
// mappings are read once, when the first slot needs writing.
void RedirectSlot(void** slot, void* from, void* to, std::optional<MappingProtections>& protections) {
    void* current = __atomic_load_n(slot, __ATOMIC_SEQ_CST);
    if (current == to || (from && current != from))
        return;
    if (!protections)
        protections = MappingProtections::Read();
    // A slot we cannot write keeps calling what it called; nothing else is
    // lost.
    (void)WriteImportSlot(slot, to, *protections);
}

// Points every slot importing `function` at `to`; with `from` set, only the
// slots holding `from`.
void Redirect(const std::string& function, void* from, void* to) {
    std::optional<MappingProtections> protections;
    ForEachImportSlot(function, [&](void** slot) { RedirectSlot(slot, from, to, protections); });
}

} // namespace

ImportHookEngine& ImportHookEngine::Get() {
    std::lock_guard lock(g_lock);
    if (!g_engine)
        g_engine.reset(new ImportHookEngine());
    return *g_engine;
}

void ImportHookEngine::Destroy() {
    // Undone outside the lock: a hooked look-up on another thread waits for
    // the lock and then finds no engine.
    std::unique_ptr<ImportHookEngine> engine;
    {
        std::lock_guard lock(g_lock);
        engine = std::move(g_engine);
    }
}

void ImportHookEngine::LeaveEverythingUnhooked() {
    g_unhooked = true;
}

ImportHookEngine::ImportHookEngine() : m_active(!g_unhooked) {
    if (!m_active)
        return;
    // Made under g_lock. Nothing is redirected yet, so these are the loader's.
    g_realDlsym = &dlsym;
    g_realDlopen = reinterpret_cast<DlopenFunction>(g_realDlsym(RTLD_DEFAULT, "dlopen"));
    if (!g_realDlopen)
        g_realDlopen = &dlopen;
    ListWalkedFunctions();
    PatchNewObjects(); // the first walk covers every loaded object
}

ImportHookEngine::~ImportHookEngine() {
    if (!m_active)
        return;
    // The look-ups first, then the registry newest first, so that a function
    // redirected twice ends at its original.
    struct Undo {
        std::string_view function;
        void* from;
        void* to;
    };
    std::vector<Undo> undo = {
        {"dlopen", reinterpret_cast<void*>(&HookedDlopen), AsPointer(g_realDlopen.load())},
        {"dlsym", reinterpret_cast<void*>(&HookedDlsym), AsPointer(g_realDlsym.load())}};
    for (auto entry = m_registry.rbegin(); entry != m_registry.rend(); ++entry)
        undo.push_back({entry->function, entry->replacement, entry->prior});
    // The slots of every function in one walk over the loaded objects (the
    // program's end waits for it), then each redirection undone in order.
    std::vector<std::string_view> functions;
    for (const Undo& step : undo)
        if (std::find(functions.begin(), functions.end(), step.function) == functions.end())
            functions.push_back(step.function);
    std::vector<std::vector<void**>> slots(functions.size());
    ForEachImportSlot(functions, [&](void** slot, std::size_t function) { slots[function].push_back(slot); });
    std::optional<MappingProtections> protections;
    for (const Undo& step : undo) {
        const auto function =
            std::size_t(std::find(functions.begin(), functions.end(), step.function) - functions.begin());
        for (void** slot : slots[function])
            RedirectSlot(slot, step.from, step.to, protections);
    }
}

bool ImportHookEngine::HookImport(const std::string& module, const std::string& function, void* replacement,
                                  void** prior) {
    if (!m_active)
        return false;
    // Opened outside the lock: the library's constructors may load more. The
    // reference is kept for the life of the process, as the redirection
    // refers into the library.
    void* library = g_realDlopen(module.c_str(), RTLD_LAZY);
    if (!library)
        return false;
    std::lock_guard lock(g_lock);
    void* address = g_realDlsym(library, function.c_str());
    if (!address)
        return false;
    address = Redirected(function, address);
    if (replacement != address) {
        m_registry.push_back({function, address, replacement});
        ListWalkedFunctions();
        Redirect(function, nullptr, replacement);
    }
    *prior = address;
    return true;
}

void* ImportHookEngine::Redirected(std::string_view function, void* address) const {
    for (const Entry& entry : m_registry)
        if (entry.prior == address && entry.function == function)
            address = entry.replacement;
    return address;
}

void ImportHookEngine::ListWalkedFunctions() {
    m_walkedFunctions = {"dlopen", "dlsym"};
    m_walkTargets = {reinterpret_cast<void*>(&HookedDlopen), reinterpret_cast<void*>(&HookedDlsym)};
    // Newest first: a function redirected twice takes its newest replacement.
    for (auto entry = m_registry.rbegin(); entry != m_registry.rend(); ++entry) {
        if (std::find(m_walkedFunctions.begin(), m_walkedFunctions.end(), entry->function) !=
            m_walkedFunctions.end())
            continue;
        m_walkedFunctions.push_back(entry->function);
        m_walkTargets.push_back(entry->replacement);
    }
}

std::vector<void**> ImportHookEngine::ImportSlots(const std::string& function) {
    std::vector<void**> slots;
    ForEachImportSlot(function, [&](void** slot) { slots.push_back(slot); });
    return slots;
}

void ImportHookEngine::PatchNewObjects() {
    // A slot that has not been bound yet holds the loader's stub, so every
    // slot of a redirected function is pointed at its newest replacement.
    std::optional<MappingProtections> protections;
    m_newObjects.Walk(m_walkedFunctions, [&](void** slot, std::size_t function, bool writable) {
        void* to = m_walkTargets[function];
        if (__atomic_load_n(slot, __ATOMIC_SEQ_CST) == to)
            return;
        if (writable) {
            // The process's mappings are read only for a slot on a page
            // that may be read-only.
            __atomic_store_n(slot, to, __ATOMIC_SEQ_CST);
            return;
        }
        if (!protections)
            protections = MappingProtections::Read();
        (void)WriteImportSlot(slot, to, *protections); // one we cannot write calls what it called
    });
}

void* ImportHookEngine::HookedDlopen(const char* file, int mode) {
    void* handle = g_realDlopen(file, mode);
    if (handle) {
        std::lock_guard lock(g_lock);
        if (g_engine)
            g_engine->PatchNewObjects();
    }
    return handle;
}

void* ImportHookEngine::HookedDlsym(void* handle, const char* name) {
    void* address = g_realDlsym(handle, name);
    if (!address || !name)
        return address;
    std::lock_guard lock(g_lock);
    return g_engine ? g_engine->Redirected(name, address) : address;
}

} // namespace platform
