/*
 * Spreads calls of a body over threads that draw their indices from one shared atomic counter.
 */
#include "app/album/QXParallelLoop.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

std::size_t RunParallelLoop(std::size_t count, unsigned threads,
                            const std::function<void(std::size_t)>& body) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failures{0};
    auto work = [&]() {
        for (std::size_t index = next.fetch_add(1); index < count; index = next.fetch_add(1)) {
            try {
                body(index);
            } catch (...) {
                failures.fetch_add(1);
            }
        }
    };
    std::vector<std::thread> helpers;
    if (count > 1 && threads > 1) {
        helpers.reserve(threads - 1);
        // The caller works too, so 3 iterations with 8 threads start just 2 helpers.
        for (unsigned i = 1; i < threads && i < count; ++i) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break; // fewer helpers; the caller takes their share
            }
        }
    }
    work();
    // The helpers use this call's locals by reference, and destroying a joinable thread ends the
    // program, so they are joined before returning.
    for (auto& helper : helpers)
        helper.join();
    return failures.load();
}
