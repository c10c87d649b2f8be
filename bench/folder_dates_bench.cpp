// The listing of a large folder of camera photos whose page sorts them by
// date: every photo's EXIF date is read while the folder is listed. Figures
// per listing of 20,000 photos (12,000 for the second memory figure):
//  - cpu_ms_per_listing: the processor time of every thread of the process
//    (the listing's and the photo readers'), which a busy machine leaves as
//    it is;
//  - heap_bytes_per_photo: what the listed photos keep on the heap while
//    the page holds them (malloc's count of bytes in use, after the listing
//    less before it, over the photos).
// Nothing known: the facts the program keeps of files forgotten before each
// listing (a first opening after a start); known: a second listing of the
// same photos.
//
//   GLIMMERBOX_BENCH_KEEP=<folder>   keeps the photos between runs
//   --benchmark_filter=BM_DateListing/0

#include "app/album/QXPhotoAlbumDataLoaderFolder.h"
#include "app/album/QXPictureFacts.h"
#include "app/album/testing/QXExifFileBuilder.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "bench/BenchFolderListing.h"
#include "bench/BenchWorkFolder.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXDirectoryService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestApplicationService.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr char kWorkFolderName[] = "glimmerbox-dates-bench";

fs::path WorkFolder() {
    return BenchWorkFolder(kWorkFolderName);
}

// `count` photos as a camera writes them: a JFIF segment, then an EXIF
// segment with its maker, model, turn, times and exposure, then a little
// picture data (never decoded here). Written once into a kept folder.
fs::path CameraFolder(int count) {
    const fs::path folder = WorkFolder() / ("camera-" + std::to_string(count));
    if (fs::exists(folder / "done"))
        return folder;
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        QXExifFileBuilder exif(false);
        exif.ifd0 = {QXExifFileBuilder::Ascii(0x010F, "Camera Maker"),
                     QXExifFileBuilder::Ascii(0x0110, "Model 7"), QXExifFileBuilder::Short(0x0112, 1 + i % 8),
                     QXExifFileBuilder::Ascii(0x0132, "2025:03:10 08:00:00")};
        char taken[32];
        std::snprintf(taken, sizeof taken, "20%02d:%02d:%02d %02d:%02d:%02d", 10 + i % 15, 1 + i % 12,
                      1 + (i * 7) % 28, (i * 5) % 24, (i * 11) % 60, i % 60);
        exif.exif = {QXExifFileBuilder::Ascii(0x9003, taken), QXExifFileBuilder::Ascii(0x9004, taken),
                     QXExifFileBuilder::Short(0x8827, 100 + i % 3200), QXExifFileBuilder::Long(0xA002, 4000),
                     QXExifFileBuilder::Long(0xA003, 3000)};
        exif.before = QXExifFileBuilder::Segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
        std::ofstream(folder / ("DSC_" + std::to_string(100000 + (i * 7919) % 900000) + ".jpg"),
                      std::ios::binary)
            << exif.File() << std::string(2048, static_cast<char>(i % 251));
    }
    std::ofstream(folder / "done") << "done";
    return folder;
}

bool Services() {
    static const bool ready = [] {
        auto& manager = GetServiceManager();
        return manager.RegisterService<IQXDirectoryService>(
                   std::make_shared<BenchDirectories<kWorkFolderName>>()) == QXResult::Ok &&
               manager.RegisterService<IQXThreadService>(std::make_shared<QXThreadService>()) ==
                   QXResult::Ok &&
               manager.RegisterService<IQXApplicationService>(
                   std::make_shared<QXTestApplicationService>(L"Glimmerbox")) == QXResult::Ok &&
               manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()) == QXResult::Ok &&
               manager.RegisterService<IQXPreferenceService>(std::make_shared<QXXMLPreferenceService>()) ==
                   QXResult::Ok &&
               manager.InitializeAll() == QXResult::Ok &&
               // Sorted by date taken, in one group.
               SetPreferenceInteger(L"glimmerBox.qxPhotoAlbum.sort.kind", 2) == QXResult::Ok &&
               SetPreferenceInteger(L"glimmerBox.qxPhotoAlbum.autoFilter.kind", 0) == QXResult::Ok;
    }();
    return ready;
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

QXPhotoItemList ListFolder(const fs::path& folder) {
    auto account = std::make_shared<QXTestPhotoAccount>(L"Folder", L"bench");
    (void)account->SetData(L"RootFolder", ToWide(folder.string())); // always Ok
    return BenchListFolder(account);
}

// range(0): 0 nothing known of the photos, 1 known from the last listing;
// range(1): the photos.
void BM_DateListing(benchmark::State& state) {
    const bool known = state.range(0) != 0;
    const int count = static_cast<int>(state.range(1));
    const fs::path folder = CameraFolder(count);
    if (!Services()) {
        state.SkipWithError("services did not start");
        return;
    }
    ForgetPictureFacts();
    (void)ListFolder(folder); // the files in the page cache, and their facts kept
    double cpu = 0;
    double heap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!known)
            ForgetPictureFacts();
        const std::size_t heapBefore = HeapInUse();
        const double before = ProcessCpuSeconds();
        state.ResumeTiming();
        QXPhotoItemList items = ListFolder(folder);
        state.PauseTiming();
        cpu += ProcessCpuSeconds() - before;
        heap += static_cast<double>(HeapInUse()) - static_cast<double>(heapBefore);
        if (items.size() != static_cast<std::size_t>(count))
            state.SkipWithError("the listing lost photos");
        items.clear();
        state.ResumeTiming();
    }
    const double listings = static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_listing"] = cpu * 1000.0 / listings;
    state.counters["heap_bytes_per_photo"] = heap / listings / count;
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(BM_DateListing)
    ->Args({0, 20000})
    ->Args({1, 20000})
    ->Args({0, 12000})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
