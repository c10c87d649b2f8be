#pragma once

// The nice value given to background workers: the lowest normal priority.
// Workers still get time when the machine is busy, unlike the idle class.
inline constexpr int kBackgroundNice = 19;

// Lowers the calling thread (only this thread, not the whole process) to the
// background nice value. False when the system refused.
bool LowerCurrentThreadPriority();

// Lowers the calling thread alone to `nice` (0 ... 19): for a worker whose
// results are wanted soon, below the threads that keep time but above the
// background. False when the system refused.
bool LowerCurrentThreadPriority(int nice);

// The nice value of the calling thread.
int GetCurrentThreadNice();
