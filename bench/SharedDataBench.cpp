// Files whose page entries all name one block of coded data: a Bitware
// file of 127 records and a QuickLink file of 375 offsets, each over a
// single 2 MB block. The block is either a long Group 3 1D page (the test
// encoder's PatternRows) or bytes that no trial accepts. Work on such a
// file should follow its size and its distinct pages (one here), not its
// entries.
//
//   BM_BitwareConvert    FaxDocument::ConvertToTiff of the Bitware file
//   BM_QuickLinkWalk     FaxDocument::LoadPage of every QuickLink page,
//                        as `info --all` and `render --all` walk them
// Argument 0: the block is fax data; 1: it is noise.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec/ByteOrder.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "tests/encoder/FaxEncoder.h"

namespace {

using namespace quillon;
namespace fs = std::filesystem;

constexpr size_t kBlockBytes = size_t{2} << 20;

std::vector<uint8_t> Block(bool noise) {
    std::vector<uint8_t> block;
    if (noise) {
        uint32_t state = 12345;
        block.resize(kBlockBytes);
        for (uint8_t& b : block) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(state >> 24);
        }
        return block;
    }
    testing::EncodeOptions options;
    options.scheme = testing::Scheme::kG3OneD;
    options.bitOrder = 1;
    for (uint32_t seed = 1; block.size() < kBlockBytes; ++seed) {
        const std::vector<uint8_t> page = testing::Encode(testing::PatternRows(1728, 1100, seed), options);
        block.insert(block.end(), page.begin(), page.end());
    }
    block.resize(kBlockBytes);
    return block;
}

void Append(std::vector<uint8_t>& file, const std::vector<uint8_t>& block) {
    file.insert(file.end(), block.begin(), block.end());
}

std::vector<uint8_t> BitwareFile(const std::vector<uint8_t>& block) {
    std::vector<uint8_t> file(2048, 0);
    std::memcpy(file.data(), "BIT  FAX", 8);
    PutLe16(&file[9], 127);
    file[14] = 1;
    for (size_t i = 0; i < 127; ++i) {
        uint8_t* record = &file[16 + 16 * i];
        PutLe16(record, 1728);
        PutLe16(record + 2, 2200);
        PutLe32(record + 4, static_cast<uint32_t>(block.size()));
        PutLe32(record + 8, 2048);
    }
    Append(file, block);
    return file;
}

std::vector<uint8_t> QuickLinkFile(const std::vector<uint8_t>& block) {
    std::vector<uint8_t> file(1532, 0);
    std::memcpy(file.data(), "QLIIFAX", 8);
    PutLe16(&file[8], 375);
    PutLe16(&file[10], 2200);
    PutLe32(&file[12], 2200);
    PutLe16(&file[16], 1);
    for (size_t i = 0; i < 375; ++i) PutLe32(&file[32 + 4 * i], 1532);
    Append(file, block);
    return file;
}

const std::string& Scratch() {
    static const std::string dir = [] {
        std::string pattern = (fs::temp_directory_path() / "quillon-shared-XXXXXX").string();
        return std::string(mkdtemp(pattern.data()));
    }();
    return dir;
}

std::string Written(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = Scratch() + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

struct Document {
    ScratchFolder scratch;
    FaxDocument doc;
    Document() {
        doc.SetScratchFolder(scratch);
        doc.SetDetectionSettings(DetectionSettings{});
    }
};

void BM_BitwareConvert(benchmark::State& state) {
    const std::string path =
        Written("shared" + std::to_string(state.range(0)) + ".bfx", BitwareFile(Block(state.range(0) != 0)));
    const std::string out = Scratch() + "/out.tif";
    for (auto _ : state) {
        Document d;
        d.doc.Open(path, kKindBitware);
        benchmark::DoNotOptimize(d.doc.ConvertToTiff(out, kKindBitware));
    }
    fs::remove(out);
}
BENCHMARK(BM_BitwareConvert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_QuickLinkWalk(benchmark::State& state) {
    const std::string path =
        Written("shared" + std::to_string(state.range(0)) + ".qfx", QuickLinkFile(Block(state.range(0) != 0)));
    for (auto _ : state) {
        Document d;
        d.doc.Open(path, kKindQuickLink);
        for (int i = 1; i < d.doc.pageCount; ++i) d.doc.LoadPage(kKindQuickLink, i);
        benchmark::DoNotOptimize(d.doc.page.height);
    }
}
BENCHMARK(BM_QuickLinkWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
