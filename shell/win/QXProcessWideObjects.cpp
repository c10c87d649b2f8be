/*
 * Constructs the process-wide objects in one fixed order and traces their release at exit.
 * BuildProcessWideObjects walks the table once: BuildAll expands it at compile time, and BuildOne
 * builds a row, traces it, raises the shared count g_built and, where the row asks for it, leaves
 * a static note behind. BuiltProcessWideObjects turns that count back into names.
 */
#include "shell/win/QXProcessWideObjects.h"

#include "app/album/QXPhotoCacheFiles.h"
#include "app/slideshow/CQmTweener.h"
#include "app/slideshow/QXSineTable.h"
#include "framework/core/QXDateTime.h"
#include "framework/core/QXLifecycleTrace.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/win/QXcURLHttpClient.h"
#include "shell/win/CGlimmerboxApp.h"
#include "shell/win/HookForMenuToOwnerDrawMenu.h"

#include <array>
#include <atomic>
#include <string>
#include <utility>

namespace {

// Constant tables live in the program's read-only data: the compiler has
// built them, and they are here so that the order says where they stand.
void NothingToBuild() {}

// Row order is build order. The table must stay constexpr because BuildOne tests a row's flag in
// an if constexpr. Its size is deduced, so a new row is picked up without another change here.
constexpr std::array kObjects = {
    QXProcessWideObject{"week-day names", NothingToBuild},
    QXProcessWideObject{"month names", NothingToBuild},
    QXProcessWideObject{"day heading format", NothingToBuild},
    QXProcessWideObject{"month heading format", NothingToBuild},
    QXProcessWideObject{"year heading format", NothingToBuild},
    QXProcessWideObject{"first photo-cache lock", [] { (void)ThumbnailFitMutex(); }},
    QXProcessWideObject{"second photo-cache lock", [] { (void)ContentFitMutex(); }},
    QXProcessWideObject{"application object", [] { (void)GetGlimmerboxApp(); }},
    // Popup hooks may run on any thread until the process ends.
    QXProcessWideObject{"popup-menu state", [] { (void)HookForMenuToOwnerDrawMenu::Get(); }, false},
    QXProcessWideObject{"linear easing", [] { (void)CQmTweener::Linear(); }},
    QXProcessWideObject{"quadratic easing", [] { (void)CQmTweener::Quadratic(); }},
    QXProcessWideObject{"cubic easing", [] { (void)CQmTweener::Cubic(); }},
    QXProcessWideObject{"quartic easing", [] { (void)CQmTweener::Quartic(); }},
    QXProcessWideObject{"quintic easing", [] { (void)CQmTweener::Quintic(); }},
    QXProcessWideObject{"sinusoidal easing", [] { (void)CQmTweener::Sinusoidal(); }},
    QXProcessWideObject{"exponential easing", [] { (void)CQmTweener::Exponential(); }},
    QXProcessWideObject{"circular easing", [] { (void)CQmTweener::Circular(); }},
    QXProcessWideObject{"bounce easing", [] { (void)CQmTweener::Bounce(); }},
    QXProcessWideObject{"elastic easing", [] { (void)CQmTweener::Elastic(); }},
    QXProcessWideObject{"back easing", [] { (void)CQmTweener::Back(); }},
    QXProcessWideObject{"sine table", [] { (void)qxsine::SineTable(); }},
    QXProcessWideObject{"service manager", [] { (void)GetServiceManager(); }},
    // Not cleaned up at exit: see EnsureCurlGlobalInit.
    QXProcessWideObject{"HTTP library state", [] { (void)EnsureCurlGlobalInit(); }, false},
};

// How many leading rows are built. It is constant-initialised, so a build during static
// construction cannot be overwritten by a later start-up initialiser.
std::atomic<std::size_t> g_built = 0;

// Made right after its object, so it goes right before it at exit.
struct ReleaseNote {
    const char* name;
    // Runs during static destruction; the name is a string literal and still readable then.
    ~ReleaseNote() { TraceLifecycle(std::string("released ") + name); }
};

template <std::size_t I> void BuildOne() {
    kObjects[I].build();
    TraceLifecycle(std::string("built ") + kObjects[I].name);
    g_built = I + 1;
    if constexpr (kObjects[I].releasedAtExit) {
        static const ReleaseNote note{kObjects[I].name};
    }
}

// A fold over the comma operator runs strictly left to right, which keeps the table order.
template <std::size_t... I> void BuildAll(std::index_sequence<I...>) {
    (BuildOne<I>(), ...);
}

} // namespace

std::span<const QXProcessWideObject> ProcessWideObjects() {
    return kObjects;
}

void BuildProcessWideObjects() {
    // The static's initialiser does the work, so later calls skip it. If a build throws, the
    // static stays uninitialised and the next call starts again at row 0.
    static const bool built = (BuildAll(std::make_index_sequence<kObjects.size()>()), true);
    (void)built;
}

std::vector<std::string> BuiltProcessWideObjects() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < g_built; ++i)
        names.emplace_back(kObjects[i].name);
    return names;
}
