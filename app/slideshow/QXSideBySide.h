#pragma once

#include <opencv2/core/utility.hpp>

#include <exception>
#include <functional>
#include <vector>

namespace qxfilter {

// Runs independent steps on the image library's worker threads and returns
// when all have ended; the first error a step raised is raised again here.
inline void RunSideBySide(const std::vector<std::function<void()>>& steps) {
    std::vector<std::exception_ptr> errors(steps.size());
    cv::parallel_for_(cv::Range(0, static_cast<int>(steps.size())), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            try {
                steps[static_cast<std::size_t>(i)]();
            } catch (...) {
                errors[static_cast<std::size_t>(i)] = std::current_exception();
            }
        }
    });
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
}

} // namespace qxfilter
