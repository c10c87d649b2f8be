// UTF-8 to wide and back on 16 MiB of mixed text.
#include <string>

#include <benchmark/benchmark.h>

#include "framework/core/QXUtf.h"

namespace {

// Mostly ASCII with accented Latin, Greek, CJK and emoji, like the names and
// descriptions that the photo services send.
const std::string& MixedText() {
    static const std::string text = [] {
        const std::string pieces[] = {
            "Holiday photos from the beach, day 3 ",
            "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65 ",
            "\xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5 ",
            "\xE5\x86\x99\xE7\x9C\x9F\xE3\x81\xAE\xE3\x82\xA2\xE3\x83\xAB\xE3\x83\x90\xE3\x83\xA0 ",
            "\xF0\x9F\x98\x80\xF0\x9F\x8C\x85 ",
            "{\"id\":\"1234567890\",\"title\":\"IMG_0042.JPG\"}\n",
        };
        std::string out;
        out.reserve((16u << 20) + 64);
        for (size_t i = 0; out.size() < (16u << 20); ++i)
            out += pieces[(i * 7) % 6];
        out.resize(16u << 20);
        // Cut back to a whole sequence.
        while ((static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
            out.pop_back();
        if (static_cast<unsigned char>(out.back()) >= 0xC0)
            out.pop_back();
        return out;
    }();
    return text;
}

void BM_UTF8ToWideString(benchmark::State& state) {
    const std::string& text = MixedText();
    std::wstring wide;
    if (!UTF8ToWideString(text, wide))
        state.SkipWithError("test text does not decode");
    for (auto _ : state) {
        UTF8ToWideString(text, wide);
        benchmark::DoNotOptimize(wide.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_WideStringToUTF8(benchmark::State& state) {
    const std::string& text = MixedText();
    std::wstring wide = ToWide(text);
    std::string back;
    if (!WideStringToUTF8(wide, back) || back != text)
        state.SkipWithError("round trip differs");
    for (auto _ : state) {
        WideStringToUTF8(wide, back);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_UTF8ToWideString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideStringToUTF8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
