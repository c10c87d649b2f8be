// UTF-8 to wide and back: 16 MiB of mixed text beside glibc's iconv, and
// short ASCII texts (keys, attribute names, action texts) beside a plain
// widening or narrowing loop, each anchor in the same run.
//
// Run with --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
// and compare medians: the machine is shared.
#include <iconv.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/core/QXUtf.h"

namespace {

// Mostly ASCII with accented Latin, Greek, CJK and emoji, like the names and
// descriptions that the photo services send.
const std::string& MixedText() {
    static const std::string text = [] {
        const std::string fragments[] = {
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
            out += fragments[(i * 7) % 6];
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

// A converter of glibc's iconv, opened once; each call converts the whole
// input into an output sized for the worst case, then cut to what was
// written, as a caller keeping the result would.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    template <typename Out> bool Convert(const void* in, size_t inBytes, Out& out, size_t outUnits) {
        out.resize(outUnits);
        char* source = const_cast<char*>(static_cast<const char*>(in));
        char* target = reinterpret_cast<char*>(out.data());
        size_t targetBytes = outUnits * sizeof(typename Out::value_type);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        bool ok = iconv(m_cd, &source, &inBytes, &target, &targetBytes) != static_cast<size_t>(-1);
        out.resize(static_cast<size_t>(target - reinterpret_cast<char*>(out.data())) /
                   sizeof(typename Out::value_type));
        return ok;
    }

private:
    iconv_t m_cd;
};

void BM_IconvUTF8ToWide(benchmark::State& state) {
    const std::string& text = MixedText();
    Iconv iconv("WCHAR_T", "UTF-8");
    std::wstring wide;
    if (!iconv.Ok() || !iconv.Convert(text.data(), text.size(), wide, text.size()) || wide != ToWide(text))
        state.SkipWithError("iconv differs");
    for (auto _ : state) {
        iconv.Convert(text.data(), text.size(), wide, text.size());
        benchmark::DoNotOptimize(wide.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_IconvWideToUTF8(benchmark::State& state) {
    const std::string& text = MixedText();
    std::wstring wide = ToWide(text);
    Iconv iconv("UTF-8", "WCHAR_T");
    std::string back;
    if (!iconv.Ok() || !iconv.Convert(wide.data(), wide.size() * sizeof(wchar_t), back, wide.size() * 4) ||
        back != text)
        state.SkipWithError("iconv differs");
    for (auto _ : state) {
        iconv.Convert(wide.data(), wide.size() * sizeof(wchar_t), back, wide.size() * 4);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Short ASCII texts of the lengths the program converts most: attribute
// names and values, preference keys, action texts.
const std::vector<std::string>& ShortTexts() {
    static const std::vector<std::string> texts = {
        "key",
        "value",
        "kind",
        "description",
        "integer",
        "glimmerBox.qxPhotoSlideshow.interval",
        "ShowView(PhotoAlbum|Flickr|someone@example.com|72157600000000000)",
        "IMG_0042.JPG"};
    return texts;
}

const std::vector<std::wstring>& ShortWideTexts() {
    static const std::vector<std::wstring> texts = [] {
        std::vector<std::wstring> wides;
        for (const std::string& text : ShortTexts())
            wides.push_back(ToWide(text));
        return wides;
    }();
    return texts;
}

// Converts each of the inputs into one output string kept between calls.
template <typename Out, typename In, typename Convert>
void ConvertEach(benchmark::State& state, const std::vector<In>& inputs, Convert convert) {
    Out out;
    for (auto _ : state) {
        for (const In& in : inputs) {
            convert(in, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inputs.size()));
}

void BM_UTF8ToWideShort(benchmark::State& state) {
    ConvertEach<std::wstring>(state, ShortTexts(),
                              [](const std::string& in, std::wstring& out) { UTF8ToWideString(in, out); });
}

void BM_PlainWideningShort(benchmark::State& state) {
    ConvertEach<std::wstring>(state, ShortTexts(), [](const std::string& in, std::wstring& out) {
        out.clear();
        out.reserve(in.size());
        for (char c : in)
            out.push_back(static_cast<unsigned char>(c));
    });
}

void BM_WideToUTF8Short(benchmark::State& state) {
    ConvertEach<std::string>(state, ShortWideTexts(),
                             [](const std::wstring& in, std::string& out) { WideStringToUTF8(in, out); });
}

void BM_PlainNarrowingShort(benchmark::State& state) {
    ConvertEach<std::string>(state, ShortWideTexts(), [](const std::wstring& in, std::string& out) {
        out.clear();
        out.reserve(in.size());
        for (wchar_t c : in)
            out.push_back(static_cast<char>(c));
    });
}

BENCHMARK(BM_UTF8ToWideString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvUTF8ToWide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideStringToUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvWideToUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UTF8ToWideShort);
BENCHMARK(BM_PlainWideningShort);
BENCHMARK(BM_WideToUTF8Short);
BENCHMARK(BM_PlainNarrowingShort);

} // namespace

BENCHMARK_MAIN();
