#include "shell/win/QXProcessWideObjects.h"

#include "app/album/QXPhotoCacheFiles.h"
#include "app/slideshow/CQmTweener.h"
#include "framework/core/QXLifecycleTrace.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "shell/win/CGlimmerboxApp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The objects in the order they are built: the date headings' tables, the
// photo cache's locks, the application object and the popup menus' state,
// the eleven easing equations and their sine table, the service manager and
// the HTTP library. Each is there once built, and a second build changes
// nothing.
TEST(QXProcessWideObjects, AreBuiltOnceInTheirOrder) {
    const std::vector<std::string> order = {
        "week-day names",          "month names",         "day heading format",
        "month heading format",    "year heading format", "first photo-cache lock",
        "second photo-cache lock", "application object",  "popup-menu state",
        "linear easing",           "quadratic easing",    "cubic easing",
        "quartic easing",          "quintic easing",      "sinusoidal easing",
        "exponential easing",      "circular easing",     "bounce easing",
        "elastic easing",          "back easing",         "sine table",
        "service manager",         "HTTP library state",
    };
    qxtesting::TemporaryFolder folder("process-objects");
    const std::string trace = folder.String() + "/trace";
    {
        qxtesting::ScopedEnvironment variable(kQXTraceLifecycleVariable, trace);
        BuildProcessWideObjects();
        BuildProcessWideObjects();
    }
    EXPECT_EQ(BuiltProcessWideObjects(), order);
    std::vector<std::string> lines;
    std::ifstream file(trace);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), order.size()) << "built once";
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(lines[i], "built " + order[i]);

    EXPECT_NE(&ThumbnailFitMutex(), &ContentFitMutex());
    const std::set<CQmTweener::CEquation*> equations = {
        CQmTweener::Linear(),  CQmTweener::Quadratic(),  CQmTweener::Cubic(),       CQmTweener::Quartic(),
        CQmTweener::Quintic(), CQmTweener::Sinusoidal(), CQmTweener::Exponential(), CQmTweener::Circular(),
        CQmTweener::Bounce(),  CQmTweener::Elastic(),    CQmTweener::Back(),
    };
    EXPECT_EQ(equations.size(), 11u);
    EXPECT_EQ(equations.count(nullptr), 0u);
    EXPECT_FALSE(GetGlimmerboxApp().StartAborted());
}

} // namespace
