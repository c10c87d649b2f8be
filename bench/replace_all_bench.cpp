// Template filling: ReplaceAll of one placeholder with 16,000 hits in a text
// of 576,000 characters, beside a plain one-pass copy that finds each hit
// and appends the text between hits to a new string reserved up front, in the same run.
//
// Run with --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
// and compare medians: the machine is shared.
#include "framework/core/QXTextHelpers.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kHits = 16000;

const std::wstring& TemplateText() {
    static const std::wstring text = [] {
        std::wstring out;
        for (int i = 0; i < kHits; ++i)
            out += L"<div class=\"tile\"><%QXTitle%></div>\n"; // 36 characters
        return out;
    }();
    return text;
}

const std::wstring kPlaceholder = L"<%QXTitle%>";
const std::wstring kValue = L"Holiday photos, day 3";

void BM_ReplaceAll(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::wstring text = TemplateText();
        state.ResumeTiming();
        ReplaceAll(text, kPlaceholder, kValue);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kHits);
    state.counters["chars"] = static_cast<double>(TemplateText().size());
}

void BM_OnePassCopy(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::wstring text = TemplateText();
        state.ResumeTiming();
        std::wstring result;
        result.reserve(text.size() + kHits * (kValue.size() - kPlaceholder.size()));
        size_t from = 0;
        for (size_t at = text.find(kPlaceholder); at != std::wstring::npos;
             at = text.find(kPlaceholder, from)) {
            result.append(text, from, at - from).append(kValue);
            from = at + kPlaceholder.size();
        }
        result.append(text, from, std::wstring::npos);
        text.swap(result);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kHits);
}

BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePassCopy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
