// Reading the web services' answers: a page of 500 Flickr photos and a
// Picasa photo feed of 1,000 entries through the loaders' ParsePage (parse,
// read every entry, make the photo objects, probe the photo cache), each
// beside its floor, the bare RapidJSON or libxml2 parse of the same file, in
// the same run. Ten times the entries shows whether the cost grows in step.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "app/album/QXPhotoAlbumDataLoaderFlickr.h"
#include "app/album/QXPhotoAlbumDataLoaderPicasa.h"
#include "app/album/QXPhotosFolder.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "bench/BenchInterleaved.h"
#include "bench/BenchRequire.h"
#include "framework/core/QXJson.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXml.h"
#include "framework/core/testing/QXTestDirectoryService.h"

namespace {

namespace fs = std::filesystem;

// Writes made-up web answers into a temporary folder, then times the loaders and the bare parsers
// over those files. The shared fixture comes first: it sets up the directory service, adds the
// photos folder declared here and writes two sizes of each answer. Each benchmark then picks its
// file by its range argument, so that number is both part of a file name and the photo count. The
// loader benchmarks share one timed loop that checks the count on every pass, while the bare
// parses check only that the file loaded.
class PhotosDirectory : public IQXDirectory {
public:
    explicit PhotosDirectory(fs::path root) : m_root(std::move(root)) {}
    QXResult GetCount(int& count) override {
        count = 1;
        return QXResult::Ok;
    }
    // The index is ignored because GetCount reports a single entry. The path is only composed
    // here; nothing in this class creates the folder.
    QXResult GetEntry(int, std::wstring& name, LQXPath& path) override {
        name = kQXDirPhotos;
        path = LQXPath(ToWide((m_root / "photos").string()));
        return QXResult::Ok;
    }

private:
    fs::path m_root;
};

// Numbers come both bare and quoted, such as height_n 240 beside width_n "320", so the loader
// meets both forms in one entry.
std::string FlickrPage(int photos) {
    std::string list;
    for (int i = 0; i < photos; ++i) {
        // The ids need more than 32 bits, hence the long long sum. Each photo gets its own: i = 2
        // gives 25000000002.
        const std::string id = std::to_string(25000000000LL + i);
        // The comma goes before every entry but the first, so the array has no trailing comma. The
        // std::string wrapper is needed because two plain character pointers can't be joined with
        // +.
        list +=
            (i ? "," : "") + std::string("{\"id\":\"") + id +
            "\",\"owner\":\"12345@N01\",\"secret\":\"1a2b3c\",\"server\":\"1601\",\"farm\":2,"
            "\"title\":\"Holiday picture " +
            std::to_string(i) +
            "\",\"ispublic\":1,\"isfriend\":0,\"isfamily\":0,\"description\":{\"_content\":\"A day by the "
            "sea with the family\"},\"dateupload\":\"1457384709\",\"lastupdate\":\"1457471109\","
            "\"datetaken\":\"2016-03-01 10:20:30\",\"datetakengranularity\":0,\"datetakenunknown\":\"0\","
            "\"url_o\":\"https://farm2.staticflickr.test/1601/" +
            id +
            "_1a2b3c_o.jpg\",\"height_o\":\"3000\",\"width_o\":\"4000\","
            "\"url_n\":\"https://farm2.staticflickr.test/1601/" +
            id + "_1a2b3c_n.jpg\",\"height_n\":240,\"width_n\":\"320\"}";
    }
    // The set id and owner are the ones the benchmark passes to the loader. Page 1 of 3 is fixed
    // whatever the count, so the answer always announces further pages.
    return "{\"photoset\":{\"id\":\"72157\",\"primary\":\"1\",\"owner\":\"12345@N01\",\"page\":1,\"per_"
           "page\":" +
           std::to_string(photos) + ",\"pages\":3,\"photo\":[" + list + "]},\"stat\":\"ok\"}";
}

std::string PicasaFeed(int photos) {
    std::string entries;
    for (int i = 0; i < photos; ++i) {
        // The base is close to the top of the signed 64-bit range, which ends near 9.22e18, so
        // adding the index can't overflow.
        const std::string id = std::to_string(6000000000000000000LL + i);
        entries += "<entry><id>https://picasaweb.test/data/entry/api/user/1177/albumid/5001/photoid/" + id +
                   "</id><published>2016-03-07T21:05:09.000Z</published><updated>2016-03-08T21:05:09.000Z"
                   "</updated><category scheme='http://schemas.google.com/g/2005#kind' "
                   "term='http://schemas.google.com/photos/2007#photo'/><title type='text'>IMG_" +
                   std::to_string(i) +
                   ".JPG</title><summary type='text'>A day by the sea</summary><content type='image/jpeg' "
                   "src='https://lh3.googleusercontent.test/-abc/VT1/AAA/xyz/IMG_" +
                   std::to_string(i) +
                   ".JPG'/><link rel='alternate' type='text/html' href='https://picasaweb.test/1177/5001#" +
                   id + "'/><gphoto:id>" + id +
                   "</gphoto:id><gphoto:albumid>5001</gphoto:albumid><gphoto:width>4000</gphoto:width>"
                   "<gphoto:height>3000</gphoto:height><gphoto:size>2345678</gphoto:size>"
                   "<gphoto:timestamp>1457000000123</gphoto:timestamp><media:group><media:title "
                   "type='plain'>IMG</media:title></media:group></entry>";
    }
    // The gphoto and media prefixes used in the entries are declared on this root element; without
    // them the entries would not be namespace-correct XML.
    return "<?xml version='1.0' encoding='UTF-8'?><feed xmlns='http://www.w3.org/2005/Atom' "
           "xmlns:gphoto='http://schemas.google.com/photos/2007' "
           "xmlns:media='http://search.yahoo.com/mrss/'><id>https://picasaweb.test/feed</id>"
           "<title>Album</title><link rel='next' href='https://picasaweb.test/next'/>" +
           entries + "</feed>";
}

// A user folder with the answer files and the registry the loaders use;
// removed at exit.
struct Fixture {
    Fixture() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/webanswerbench-XXXXXX";
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string. The root is set before the services below because they take their paths from it.
        root = ::mkdtemp(pattern.data());
        auto directories = std::make_shared<QXTestDirectoryService>(
            std::string(GLIMMERBOX_BENCH_SOURCE_DIR) + "/resources", root.string());
        BenchRequire(GetServiceManager().RegisterService<IQXDirectoryService>(directories),
                     "directory service");
        BenchRequire(directories->Initialize(), "directories");
        BenchRequire(directories->AddDirectory(std::make_shared<PhotosDirectory>(root)), "photos folder");
        // Each stream is a temporary that is flushed and closed at the end of its statement, so
        // the file is complete before the next one starts.
        for (int photos : {500, 5000})
            std::ofstream(root / ("flickr-" + std::to_string(photos) + ".dat"), std::ios::binary)
                << FlickrPage(photos);
        for (int photos : {1000, 10000})
            std::ofstream(root / ("picasa-" + std::to_string(photos) + ".dat"), std::ios::binary)
                << PicasaFeed(photos);
    }
    // The services are terminated while the folder still exists; only then is it removed.
    ~Fixture() {
        (void)GetServiceManager().TerminateAll(); // nothing to report at exit
        // With an error code, a file system failure is not thrown out of the destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // Must build the same names as the constructor: "flickr" and 500 give flickr-500.dat under the
    // root. It does not check that the file exists.
    LQXPath File(const std::string& name, std::int64_t photos) const {
        return LQXPath(ToWide((root / (name + "-" + std::to_string(photos) + ".dat")).string()));
    }

    fs::path root;
    // The account ids match the owner and user ids written into the generated answers.
    std::shared_ptr<IQXPhotoAccount> flickr = std::make_shared<QXTestPhotoAccount>(L"Flickr", L"12345@N01");
    std::shared_ptr<IQXPhotoAccount> picasa = std::make_shared<QXTestPhotoAccount>(L"Picasa", L"1177");
};

// Built on the first call and shared by all benchmarks, so the files are written once per process.
Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void ParseWith(benchmark::State& state, IQXPhotoAlbumDataLoader& loader, const LQXPath& file,
               const std::wstring& albumId, const std::shared_ptr<IQXPhotoAccount>& account) {
    for (auto _ : state) {
        // Fresh outputs on each pass keep photos from piling up across iterations, which would
        // break the count check. Creating and destroying them is part of the measured time.
        QXPhotoAlbumList albums;
        QXPhotoItemList items;
        std::wstring next;
        bool done = false;
        BenchRequire(loader.ParsePage(file, albumId, account, albums, items, next, done), "parse");
        // A loader that dropped entries would look faster, so a pass counts only if it yields as
        // many photos as the file holds.
        if (items.size() != static_cast<std::size_t>(state.range(0)))
            BenchRequire(QXResult::Failed, "photo count");
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FlickrPage_ParsePage(benchmark::State& state) {
    QXPhotoAlbumDataLoaderFlickr loader;
    ParseWith(state, loader, TheFixture().File("flickr", state.range(0)), L"72157", TheFixture().flickr);
}

void BM_FlickrPage_RapidJSONOnly(benchmark::State& state) {
    // The path is built before the loop, keeping the string work out of the timing.
    const LQXPath file = TheFixture().File("flickr", state.range(0));
    for (auto _ : state) {
        auto document = std::make_shared<QXJSONDocument>();
        if (!LoadJSONFile(file, document))
            BenchRequire(QXResult::Failed, "JSON parse");
        benchmark::DoNotOptimize(document.get());
    }
    // Counts photos although none is read, so the rate compares directly with the ParsePage one.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PicasaFeed_ParsePage(benchmark::State& state) {
    QXPhotoAlbumDataLoaderPicasa loader;
    ParseWith(state, loader, TheFixture().File("picasa", state.range(0)), L"5001", TheFixture().picasa);
}

void BM_PicasaFeed_LibXML2Only(benchmark::State& state) {
    const LQXPath file = TheFixture().File("picasa", state.range(0));
    for (auto _ : state) {
        QXXMLDocumentPtr document;
        if (!ReadXMLFile(file, document))
            BenchRequire(QXResult::Failed, "XML parse");
        benchmark::DoNotOptimize(document.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// Each argument must be a size the fixture writes; 700, say, would name a file that was never
// made.
BENCHMARK(BM_FlickrPage_ParsePage)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlickrPage_RapidJSONOnly)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PicasaFeed_ParsePage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PicasaFeed_LibXML2Only)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    (void)TheFixture(); // the files exist before the first run
    RunInterleavedBenchmarks(argc, argv);
    // A normal return lets the static fixture's destructor run and remove the temporary folder.
    return 0;
}
