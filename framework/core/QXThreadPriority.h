#pragma once

// The nice value given to background workers: the lowest normal priority.
// Workers still get time when the machine is busy, unlike the idle class.
inline constexpr int kBackgroundNice = 19;

// Lowers the calling thread (only this thread, not the whole process) to the
// background nice value. False when the system refused.
bool LowerCurrentThreadPriority();

// Lowers the calling thread alone `steps` below its own nice value (a new
// thread has the one of the thread that started it), down to the background
// at most; it is never raised, so a program started at a low priority keeps
// such a worker below the threads that started it there too. For a worker
// whose results are wanted soon: below the threads that keep time, above
// the background. False when the system refused.
bool LowerCurrentThreadPriorityBy(int steps);

// The nice value of the calling thread.
int GetCurrentThreadNice();
