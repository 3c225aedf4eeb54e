// Throughput of the page reception core (DLE unescaping, storing, line counting) and of the
// line counter alone, on a few MB of real T.4 page data fed from memory in 2048-byte blocks.
// The counter "x57600" is the rate as a multiple of the modem line's 57600 bit/s.
#include "LineCounter.h"
#include "PageStream.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr size_t kPageDataBytes = 4 << 20;
constexpr size_t kBlockSize = 2048;

// The emulator's sample page repeated to a few MB, escaped as the modem sends it.
const std::vector<uint8_t>& PageData(bool escaped)
{
    static const std::vector<uint8_t> plain = [] {
        std::ifstream in(MODEM_SAMPLES_DIR "/page3-fine.g3", std::ios::binary);
        const std::vector<uint8_t> sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> data;
        while (!sample.empty() && data.size() < kPageDataBytes)
            data.insert(data.end(), sample.begin(), sample.end());
        return data;
    }();
    static const std::vector<uint8_t> stream = [] {
        std::vector<uint8_t> data;
        for (uint8_t byte : plain) {
            if (byte == PageStream::DLE)
                data.push_back(PageStream::DLE);
            data.push_back(byte);
        }
        data.push_back(PageStream::DLE);
        data.push_back(PageStream::ETX);
        return data;
    }();
    return escaped ? stream : plain;
}

void SetLineRate(benchmark::State& state, size_t bytesPerIteration)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
    state.counters["x57600"] = benchmark::Counter(static_cast<double>(bytesPerIteration) * 8 / 57600,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReceivePage(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = PageData(true);
    for (auto _ : state) {
        PageStream page;
        page.Start(1024, stream.size());
        for (size_t at = 0; at < stream.size() && !page.Ended(); at += kBlockSize)
            page.Take(stream.data() + at, std::min(kBlockSize, stream.size() - at));
        benchmark::DoNotOptimize(page.Lines());
        benchmark::DoNotOptimize(page.Release());
    }
    SetLineRate(state, stream.size());
}
BENCHMARK(BM_ReceivePage)->Unit(benchmark::kMillisecond);

void BM_CountLines(benchmark::State& state)
{
    const std::vector<uint8_t>& data = PageData(false);
    for (auto _ : state) {
        LineCounter counter;
        for (uint8_t byte : data)
            counter.CountByte(byte);
        benchmark::DoNotOptimize(counter.lines);
    }
    SetLineRate(state, data.size());
}
BENCHMARK(BM_CountLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
