#pragma once

#include <cstddef>
#include <functional>

// Runs body(0) .. body(count - 1) on `threads` threads: the calling thread
// and threads - 1 helpers (which inherit the caller's scheduling priority).
// Iterations are handed out one at a time in rising order through an atomic
// index; the call returns once every iteration has ended, so consecutive
// loops never overlap. An exception thrown by the body ends only its own
// iteration. When helpers cannot be made the caller does the work with
// those that could. Gives the number of iterations that threw.
std::size_t RunParallelLoop(std::size_t count, unsigned threads,
                            const std::function<void(std::size_t)>& body);
