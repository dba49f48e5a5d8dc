// What raw detection costs: a raw Group 3 1D stream of 20 A4 pages, decoded
// whole by DecodeRawG3ToFiles (detection, then every line into the scratch
// files), against the detection trial alone and against one decode of the
// same stream when coding and width are known.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "codec/Detection.h"
#include "codec/FaxDecoder.h"
#include "container/ScratchFolder.h"
#include "formats/RawScratchFiles.h"
#include "tests/encoder/FaxEncoder.h"

namespace {

using namespace quillon;

constexpr int kPages = 20;
constexpr int kWidth = 1728;
constexpr int kPageLines = 1100;
constexpr int32_t kHeightLimit = 22000;
constexpr uint16_t kThreshold = 50;

// 20 pages of text-like rows, each with an EOL before every line and an
// RTC after the last, as a fax modem leaves them.
const std::vector<uint8_t>& TwentyPages() {
    static const std::vector<uint8_t> stream = [] {
        std::vector<uint8_t> bytes;
        testing::EncodeOptions options;
        options.scheme = testing::Scheme::kG3OneD;
        for (int page = 0; page < kPages; ++page) {
            const auto rows = testing::PatternRows(kWidth, kPageLines, 1000u + static_cast<uint32_t>(page));
            const auto coded = testing::Encode(rows, options);
            bytes.insert(bytes.end(), coded.begin(), coded.end());
        }
        return bytes;
    }();
    return stream;
}

const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

int32_t Size(const std::vector<uint8_t>& data) { return static_cast<int32_t>(data.size()); }

int DecodeRaw(const std::vector<uint8_t>& data, uint8_t bitOrder) {
    FaxDecoder d;
    d.Init(data.data(), Size(data), kMsbFirst, kCodingG3OneD, kWhiteIsOne);
    return DecodeRawG3ToFiles(d, Scratch().File("qlstmp.tmp"), Scratch().File("segtemp.tmp"), kThreshold, bitOrder, 1,
                              1728);
}

int Detect(const std::vector<uint8_t>& data) {
    FaxDecoder d;
    d.Init(data.data(), Size(data), kMsbFirst, kCodingG3OneD, kWhiteIsOne);
    return DetectMhStandard(d, kMsbFirst, kThreshold);
}

int DecodeKnown(const std::vector<uint8_t>& data) {
    FaxDecoder d;
    d.Init(data.data(), Size(data), kMsbFirst, kCodingG3OneD, kWhiteIsOne);
    d.SetDimensions(kWidth, kHeightLimit);
    BilevelPage page;
    const int result = d.DecodePage(page);
    return result < 0 ? result : page.height;
}

void SetStreamCounters(benchmark::State& state) {
    const auto bytes = static_cast<double>(TwentyPages().size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["lines"] = kPages * kPageLines;
    state.counters["stream_bytes"] = bytes;
}

// (a) Detection and decoding of the whole stream into the two files.
void BM_DecodeRawG3(benchmark::State& state) {
    const auto& data = TwentyPages();
    if (DecodeRaw(data, kMsbFirst) < 0) state.SkipWithError("the stream is not detected");
    for (auto _ : state) benchmark::DoNotOptimize(DecodeRaw(data, kMsbFirst));
    SetStreamCounters(state);
}
BENCHMARK(BM_DecodeRawG3)->Unit(benchmark::kMillisecond);

// (a') The raw fax reader in automatic bit order tries least significant
// bit first before this data's own order: those trials fail, and a
// failing trial runs to the end of the data.
void BM_DecodeRawG3_AutomaticOrder(benchmark::State& state) {
    const auto& data = TwentyPages();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeRaw(data, kLsbFirst));
        benchmark::DoNotOptimize(DecodeRaw(data, kMsbFirst));
    }
    SetStreamCounters(state);
}
BENCHMARK(BM_DecodeRawG3_AutomaticOrder)->Unit(benchmark::kMillisecond);

// (b) The trial that accepts this data: about `Threshold` lines.
void BM_DetectMhStandard(benchmark::State& state) {
    const auto& data = TwentyPages();
    for (auto _ : state) benchmark::DoNotOptimize(Detect(data));
}
BENCHMARK(BM_DetectMhStandard)->Unit(benchmark::kMicrosecond);

// (c) One decode of the whole stream into a page, coding and width known.
void BM_DecodePageKnownCoding(benchmark::State& state) {
    const auto& data = TwentyPages();
    if (DecodeKnown(data) != kHeightLimit) state.SkipWithError("the stream does not decode to every line");
    for (auto _ : state) benchmark::DoNotOptimize(DecodeKnown(data));
    SetStreamCounters(state);
}
BENCHMARK(BM_DecodePageKnownCoding)->Unit(benchmark::kMillisecond);

template <class Run>
double Seconds(Run&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The ratios in one place: each iteration times (a), (a') and (b) and the
// known-coding decode (c) back to back; the counters are time over (c).
void BM_RawOverKnownRatio(benchmark::State& state) {
    const auto& data = TwentyPages();
    double raw = 0, automatic = 0, detect = 0, known = 0;
    for (auto _ : state) {
        raw += Seconds([&] { benchmark::DoNotOptimize(DecodeRaw(data, kMsbFirst)); });
        automatic += Seconds([&] {
            benchmark::DoNotOptimize(DecodeRaw(data, kLsbFirst));
            benchmark::DoNotOptimize(DecodeRaw(data, kMsbFirst));
        });
        detect += Seconds([&] { benchmark::DoNotOptimize(Detect(data)); });
        known += Seconds([&] { benchmark::DoNotOptimize(DecodeKnown(data)); });
    }
    state.counters["raw_over_known"] = raw / known;
    state.counters["automatic_over_known"] = automatic / known;
    state.counters["detect_over_known"] = detect / known;
}
BENCHMARK(BM_RawOverKnownRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
