// The slideshow canvas: the time to compose one frame of Dissolve, Slide and
// Mosaic at 1920 x 1080 and 3840 x 2160, beside a plain copy of the same
// frame into a new buffer (the memory-bound limit); the conversion of a frame
// into the painted surface beside the same copy; and, in the real window, the
// share of frames on time during a 10-second Dissolve, the time the window's
// draw handler takes per frame, and the program's processor use while a still
// photo stands.
//
// The Dissolve runs twice in one run: on the bare canvas in a plain window
// (WindowDissolve, the anchor) and in the real program (ProgramDissolve: the
// glimmerbox program built beside this benchmark, with its frame, bars and
// frame background, full screen on an X server of its own of the same size,
// a folder of photos linked as a new user would). Both count their frames
// on the X server (damage events of the window: `x_*` counters); the program
// also in its own paints (`paint_*`), the bare canvas by the times of its
// frame thread. Only intervals shorter than a second, those of a running
// transition, count.
//
// A still photo is measured the same two ways: the processor use of the bare
// canvas in a plain window (StillPhotoCpu, the anchor) beside that of the
// real program full screen while its slide stands still (ProgramStillSlide,
// with its web processes and its X server counted apart).
//
// Per-frame times are kept for every run and reported as the median and the
// 99th percentile in milliseconds. By default every frame benchmark runs
// five times in random order, so ours and the copy share the machine's load;
// the window and program runs, seconds long each, run once.
//
// One executable of several files: this one starts it; the frame composition
// and conversion are in SlideshowBenchFrames.cpp, the bare-canvas window runs
// in SlideshowBenchWindow.cpp, the real program's runs in
// SlideshowBenchProgram.cpp, and what they share in SlideshowBench.h.

#include "bench/BenchInterleaved.h"
#include "platform/UiThread.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("NO_AT_BRIDGE", "1", 0);
    setenv("GDK_SCALE", "1", 1);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr,
                     "slideshow_bench: no display; run it under xvfb-run -s '-screen 0 3840x2160x24'\n");
        return 1;
    }
    platform::SetUiThreadToCurrent();
    RunInterleavedBenchmarks(argc, argv);
    return 0;
}
