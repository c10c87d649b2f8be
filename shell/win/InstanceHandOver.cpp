/*
 * Counts hand-overs and keeps the latest parsed command line in one function-local static that has
 * no lock, hence the UI thread assertion opening both functions.
 */
#include "shell/win/InstanceHandOver.h"

#include "framework/core/QXUiThread.h"
#include "framework/core/QXUtf.h"
#include "platform/WindowActivation.h"

namespace {

struct HandOvers {
    int count = 0;
    ArgCommandLineInfo latest;
};

HandOvers& Taken() {
    static HandOvers taken;
    return taken;
}

} // namespace

void TakeInstanceHandOver(GtkWindow* window, const platform::ActivationRequest& handOver) {
    AssertUiThread("TakeInstanceHandOver");
    HandOvers& taken = Taken();
    ++taken.count;
    // Starts from a fresh object, so no flag of the previous hand-over can linger.
    taken.latest = ArgCommandLineInfo();
    ParseCommandLine(handOver.arguments, taken.latest);
    // Without a window the hand-over is still counted and kept.
    if (window)
        platform::PresentForStartup(window, handOver.startupId);
}

std::string DescribeInstanceHandOvers() {
    AssertUiThread("DescribeInstanceHandOvers");
    const HandOvers& taken = Taken();
    std::string text = std::to_string(taken.count);
    // A second hand-over with flags a (parameters x, y) and b (none) gives "2 a(x|y) b()".
    for (const CommandLineFlag& flag : taken.latest.GetFlags()) {
        text += ' ';
        text += ToUTF8(flag.name);
        text += '(';
        for (std::size_t i = 0; i < flag.parameters.size(); ++i) {
            if (i)
                text += '|';
            text += ToUTF8(flag.parameters[i]);
        }
        text += ')';
    }
    return text;
}
