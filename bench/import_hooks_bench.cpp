// What the import hooks cost a library load, beside the same loads without
// them, in one run: the program's libraries are linked in (GTK, WebKit and
// the rest, as the program has them at start) and, for the hooked runs, the
// engine redirects the same five GTK popup functions as the popup menus do.
//
// - NewLibrary: dlopen and dlclose of a small library that is not loaded
//   (bench/testing/NewLibrary.cpp: it imports GTK, GLib and the loader);
// - LoadedLibrary: dlopen and dlclose of GTK, which is loaded already.
//
// The start-up of the program to its window with and without the hooks is
// in startup_bench (StartUpWithAndWithoutImportHooks).
//
// Run with --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
// and compare medians: the machine is shared.

#include "platform/ImportHooks.h"
#include "platform/ImportSlots.h"

#include "BenchInterleaved.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <string>

namespace {

void NotCalled() {}

constexpr const char* kPopupFunctions[] = {"gtk_menu_popup_at_pointer", "gtk_menu_popup_at_rect",
                                           "gtk_menu_popup_at_widget", "gtk_menu_popup",
                                           "gtk_menu_popup_for_device"};

// The engine with the popup menus' five redirections while it lives; none
// at all when `hooked` is false.
class Hooks {
public:
    explicit Hooks(bool hooked) : m_hooked(hooked) {
        if (!hooked)
            return;
        for (const char* function : kPopupFunctions) {
            void* prior = nullptr;
            m_ok = platform::ImportHookEngine::Get().HookImport(
                       "libgtk-3.so.0", function, reinterpret_cast<void*>(&NotCalled), &prior) &&
                   m_ok;
        }
    }
    ~Hooks() {
        if (m_hooked)
            platform::ImportHookEngine::Destroy();
    }
    Hooks(const Hooks&) = delete;
    Hooks& operator=(const Hooks&) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_hooked;
    bool m_ok = true;
};

void Load(benchmark::State& state, const char* library) {
    Hooks hooks(state.range(0) != 0);
    if (!hooks.Ok())
        return state.SkipWithError("GTK's popup functions could not be redirected");
    const std::uint64_t tablesBefore = platform::ImportTablesRead();
    for (auto _ : state) {
        void* handle = dlopen(library, RTLD_NOW);
        if (!handle)
            return state.SkipWithError(dlerror());
        dlclose(handle);
    }
    state.counters["tables_read_per_load"] =
        benchmark::Counter(static_cast<double>(platform::ImportTablesRead() - tablesBefore) /
                           static_cast<double>(state.iterations()));
    state.SetLabel(state.range(0) ? "hooked" : "without hooks");
}

void BM_NewLibrary(benchmark::State& state) {
    // Not loaded between the runs: the next dlopen maps it afresh.
    if (dlopen(IMPORT_HOOKS_BENCH_LIBRARY, RTLD_NOW | RTLD_NOLOAD))
        return state.SkipWithError("the small library stays loaded");
    Load(state, IMPORT_HOOKS_BENCH_LIBRARY);
}

void BM_LoadedLibrary(benchmark::State& state) {
    Load(state, "libgtk-3.so.0");
}

} // namespace

BENCHMARK(BM_NewLibrary)->ArgName("hooked")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadedLibrary)->ArgName("hooked")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    RunInterleavedBenchmarks(argc, argv);
    return 0;
}
