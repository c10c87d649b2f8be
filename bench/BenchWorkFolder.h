#pragma once

#include "framework/core/LQXPath.h"
#include "framework/core/QXDirectoryService.h"
#include "framework/core/QXUtf.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The folder a benchmark writes its files to: GLIMMERBOX_BENCH_KEEP names
// one that keeps the generated pictures between runs (benchmarks of several
// builds taking turns share them); otherwise a folder of this process,
// named after `name`, in the temporary folder.
inline std::filesystem::path BenchWorkFolder(const char* name) {
    static const std::filesystem::path folder = [name] {
        const char* const kept = std::getenv("GLIMMERBOX_BENCH_KEEP");
        std::filesystem::path path = kept ? std::filesystem::path(kept)
                                          : std::filesystem::temp_directory_path() /
                                                (std::string(name) + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// The processor time of every thread of the process so far, user and system,
// in seconds: a benchmark reports it beside the wall time of the work it
// timed, which may run on threads of its own.
inline double ProcessCpuSeconds() {
    rusage usage{};
    (void)getrusage(RUSAGE_SELF, &usage); // zeros otherwise, which the figures would show
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The directory service of a benchmark: the user's and the resource folders
// are its work folder (BenchWorkFolder, named `name` by the benchmark).
template <const char* name> class BenchDirectories : public QXDirectoryService {
public:
    QXResult GetResourceDirectory(LQXPath& path) override {
        path = LQXPath(ToWide(BenchWorkFolder(name).string()));
        return QXResult::Ok;
    }
    QXResult GetUserDirectory(LQXPath& path) override {
        path = LQXPath(ToWide(BenchWorkFolder(name).string()));
        return QXResult::Ok;
    }
};
