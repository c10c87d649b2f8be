// Parsing a 5 MB photo-list answer into the wide (UTF-32) document beside
// RapidJSON's plain UTF-8 parse of the same text.
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include "framework/core/QXJson.h"
#include "framework/core/QXUtf.h"

namespace {

// A page of a photo list as a photo service answers it: about 5 MB, mostly
// ASCII keys, ids and URLs, with titles and descriptions in several scripts.
const std::string& PhotoListAnswer() {
    static const std::string answer = [] {
        const char* titles[] = {
            "IMG_0042.JPG",
            "Caf\xC3\xA9 cr\xC3\xA8me at the beach, day 3",
            "\xE5\x86\x99\xE7\x9C\x9F\xE3\x81\xAE\xE3\x82\xA2\xE3\x83\xAB\xE3\x83\x90\xE3\x83\xA0",
            "\xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5 \xF0\x9F\x8C\x85",
            "Sunset over the \\\"old\\\" harbour\\nwith a line break",
        };
        std::string out =
            "{\"photos\":{\"page\":1,\"pages\":12,\"perpage\":500,\"total\":\"5873\",\"photo\":[";
        for (int i = 0; out.size() < (5u << 20); ++i) {
            if (i > 0)
                out += ",";
            std::string id = std::to_string(52000000000LL + i * 7919LL);
            out += "{\"id\":\"" + id +
                   "\",\"owner\":\"12345678@N07\",\"secret\":\"a1b2c3d4e5\",\"server\":\"65535\","
                   "\"farm\":66,\"title\":\"" +
                   std::string(titles[i % 5]) +
                   "\",\"ispublic\":1,\"isfriend\":0,\"isfamily\":0,"
                   "\"dateupload\":\"1441706537\",\"datetaken\":\"2015-09-08 "
                   "11:02:17\",\"datetakengranularity\":0,"
                   "\"latitude\":35.681236" +
                   std::to_string(i % 10) + ",\"longitude\":139.767125" + std::to_string(i % 7) +
                   ",\"accuracy\":16,"
                   "\"url_o\":\"https://live.staticflickr.com/65535/" +
                   id +
                   "_a1b2c3d4e5_o.jpg\",\"height_o\":3000,\"width_o\":4000,"
                   "\"url_m\":\"https://live.staticflickr.com/65535/" +
                   id +
                   "_a1b2c3d4e5.jpg\",\"height_m\":375,\"width_m\":500,"
                   "\"description\":{\"_content\":\"" +
                   std::string(titles[(i + 2) % 5]) + " " + std::string(titles[(i + 3) % 5]) +
                   "\"},\"tags\":\"beach sunset holiday 2015\"}";
        }
        out += "]},\"stat\":\"ok\"}";
        return out;
    }();
    return answer;
}

void CheckSize(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(PhotoListAnswer().size()));
    state.counters["MB"] = static_cast<double>(PhotoListAnswer().size()) / (1 << 20);
}

// Ours: UTF-8 transcoded into the UTF-32 document, validated, iterative,
// depth-limited, exponents checked.
void BM_ParseJSONUTF8(benchmark::State& state) {
    const std::string& text = PhotoListAnswer();
    for (auto _ : state) {
        auto document = std::make_shared<QXJSONDocument>();
        if (!ParseJSONUTF8(text.data(), text.size(), document))
            state.SkipWithError("answer does not parse");
        benchmark::DoNotOptimize(document.get());
    }
    CheckSize(state);
}

// Ours, the path of answers read as text first: UTF-8 decoded to wide text,
// then the wide text parsed.
void BM_DecodeThenParseJSONText(benchmark::State& state) {
    const std::string& text = PhotoListAnswer();
    for (auto _ : state) {
        std::wstring wide;
        UTF8ToWideString(text, wide);
        auto document = std::make_shared<QXJSONDocument>();
        if (!ParseJSONText(wide, document))
            state.SkipWithError("answer does not parse");
        benchmark::DoNotOptimize(document.get());
    }
    CheckSize(state);
}

// RapidJSON's plain parse: UTF-8 document, default flags (recursive, no
// encoding validation).
void BM_RapidJSONPlainUTF8(benchmark::State& state) {
    const std::string& text = PhotoListAnswer();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        if (document.HasParseError())
            state.SkipWithError("answer does not parse");
        benchmark::DoNotOptimize(&document);
    }
    CheckSize(state);
}

// RapidJSON with our flags but no transcoding: UTF-8 document, iterative,
// validated. Shows what the UTF-32 transcoding itself costs.
void BM_RapidJSONIterativeValidatedUTF8(benchmark::State& state) {
    const std::string& text = PhotoListAnswer();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(text.data(),
                                                                                               text.size());
        if (document.HasParseError())
            state.SkipWithError("answer does not parse");
        benchmark::DoNotOptimize(&document);
    }
    CheckSize(state);
}

BENCHMARK(BM_ParseJSONUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeThenParseJSONText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJSONPlainUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJSONIterativeValidatedUTF8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
