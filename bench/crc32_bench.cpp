// CRC-32 throughput of ComputeCRC32 beside zlib's crc32 on the same data.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "framework/core/QXCrc32.h"

namespace {

// Both benchmarks hash a prefix of one pseudo-random 64 MiB buffer, built on first use and
// unchanged afterwards, so their rates compare on equal bytes. The benchmark argument is the
// prefix length and must not exceed the buffer.
const std::vector<unsigned char>& Data() {
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> bytes(64u << 20);
        std::uint32_t x = 0x12345678;
        for (auto& b : bytes) {
            x = x * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of this generator repeat quickly; the
            // lowest merely alternates.
            b = static_cast<unsigned char>(x >> 24);
        }
        return bytes;
    }();
    return data;
}

void BM_ComputeCRC32(benchmark::State& state) {
    const auto& data = Data();
    size_t size = static_cast<size_t>(state.range(0));
    // Compared before the timed loop, so the check costs no measured time; after a mismatch the
    // loop body does not run.
    if (ComputeCRC32(data.data(), size) != crc32_z(0, data.data(), size))
        state.SkipWithError("result differs from zlib");
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeCRC32(data.data(), size));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_ZlibCrc32(benchmark::State& state) {
    const auto& data = Data();
    size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32_z(0, data.data(), size));
    // 1,000 iterations at 40 bytes count as 40,000 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

// 64 MiB, and the 40 bytes of a typical photo identifier in UTF-16LE.
BENCHMARK(BM_ComputeCRC32)->Arg(64 << 20)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Arg(64 << 20)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
