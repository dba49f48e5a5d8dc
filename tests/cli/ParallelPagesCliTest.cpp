// The pages of one file decoded on several threads: the outputs, the
// messages and the exit status are those of decoding them one by one
// (QUILLON_PAGE_WORKERS=1), and a page that fails stops nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/encoder/FaxEncoder.h"
#include "tests/support/CliRun.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"
#include "tests/support/TiffBuilder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 40;
constexpr uint16_t kCompressionG3 = 3;
constexpr uint16_t kCompressionG4 = 4;

std::string Sample(const std::string& name) { return std::string(QUILLON_SAMPLE_DIR) + "/" + name; }

// The PDF's date fixed, so that two runs can make the same bytes.
CliRun Cli(const std::vector<std::string>& args, unsigned workers) {
    return RunProgram(QUILLON_CLI_PATH, args,
                      {"QUILLON_PAGE_WORKERS=" + std::to_string(workers), "SOURCE_DATE_EPOCH=1700000000"});
}

TiffPageLayout G3Page(const std::vector<uint8_t>& strip) {
    TiffPageLayout page = FaxPage(1728, kRows, kCompressionG3, kRows, {strip});
    page.fields.push_back({292, 4, {0}});  // T4Options: 1D
    return page;
}

// Every page different, so that a page out of place shows.
std::vector<uint8_t> G4Tiff(int pages) {
    TiffBuilder b;
    for (int i = 0; i < pages; ++i) {
        const PixelRows rows = PatternRows(1728, kRows, static_cast<uint32_t>(i + 1));
        b.AddPage(FaxPage(1728, kRows, kCompressionG4, kRows, {Encode(rows, {.scheme = Scheme::kG4})}));
    }
    return b.Build();
}

// Group 3 pages, those in `damaged` (from 1) with rows 5 and 6 damaged
// and those in `unreadable` coded in a compression no fax reader takes.
std::vector<uint8_t> G3Tiff(int pages, const std::set<int>& damaged, const std::set<int>& unreadable = {}) {
    TiffBuilder b;
    for (int i = 1; i <= pages; ++i) {
        const PixelRows rows = PatternRows(1728, kRows, static_cast<uint32_t>(i));
        TiffPageLayout page =
            G3Page(G3WithDamagedRows(rows, 1, damaged.count(i) ? std::vector<int>{5, 6} : std::vector<int>{}));
        if (unreadable.count(i)) page = FaxPage(1728, kRows, 5, kRows, {std::vector<uint8_t>(64, 0x80)});
        b.AddPage(page);
    }
    return b.Build();
}

uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// A DCX file of `pages` pages, the sample's two PCX images taken in turn
// (page 2 of the sample turned upside down, so the turns alternate).
std::vector<uint8_t> LongDcx(int pages) {
    const std::vector<uint8_t> sample = ReadFileBytes(Sample("test-page-2pages.dcx"));
    const uint32_t first = Le32(sample, 4);
    const uint32_t second = Le32(sample, 8);
    const std::vector<std::vector<uint8_t>> images = {
        {sample.begin() + first, sample.begin() + second},
        {sample.begin() + second, sample.end()},
    };
    std::vector<uint8_t> dcx(4 + 4 * (static_cast<size_t>(pages) + 1), 0);
    PutLe32(dcx, 0, Le32(sample, 0));
    for (int i = 0; i < pages; ++i) {
        PutLe32(dcx, 4 + 4 * static_cast<size_t>(i), static_cast<uint32_t>(dcx.size()));
        const std::vector<uint8_t>& image = images[static_cast<size_t>(i % 2)];
        dcx.insert(dcx.end(), image.begin(), image.end());
    }
    return dcx;
}

// Every file in `folder` by name, with its bytes (a folder as "a folder").
// A TIFF file's DateTime is the time of the run, and so is the PDF's fax
// date when a family converts through a TIFF file of its own; two runs
// may fall in different seconds, so the times are left out.
std::map<std::string, std::string> Outputs(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string bytes = entry.is_directory() ? "a folder" : Slurp(entry.path().string());
        static const std::regex kTime("[0-9]{4}:[0-9]{2}:[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
        files[entry.path().filename().string()] = std::regex_replace(bytes, kTime, "YYYY:MM:DD HH:MM:SS");
    }
    return files;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// One command run twice, its pages decoded one by one and by eight
// threads: each run writes into a folder of its own (OUT in `args`).
struct TwoRuns {
    CliRun one;
    CliRun many;
    std::map<std::string, std::string> oneOutputs;
    std::map<std::string, std::string> manyOutputs;
};

TwoRuns RunBoth(const TempDir& dir, const std::string& name, const std::vector<std::string>& args) {
    TwoRuns runs;
    for (const unsigned workers : {1u, 8u}) {
        const std::string out = dir.File(name + "-" + std::to_string(workers));
        fs::create_directory(out);
        std::vector<std::string> words;
        for (const std::string& arg : args) words.push_back(Replaced(arg, "OUT", out));
        CliRun run = Cli(words, workers);
        run.err = Replaced(run.err, out, "OUT");
        (workers == 1 ? runs.one : runs.many) = run;
        (workers == 1 ? runs.oneOutputs : runs.manyOutputs) = Outputs(out);
    }
    return runs;
}

// Families whose pages decode apart (TIFF, DCX, APF) and some that render
// page by page (Bitware, whose PDF pages go through its TIFF conversion,
// DIGI-FAX and raw data), through every command that decodes each page.
TEST(CliParallelPages, OutputsAndMessagesAreThoseOfOneByOne) {
    TempDir dir;
    const std::string g4 = dir.File("g4.tif");
    const std::string g3 = dir.File("g3.tif");
    const std::string dcx = dir.File("long.dcx");
    WriteFileBytes(g4, G4Tiff(12));
    WriteFileBytes(g3, G3Tiff(12, {4, 9}));
    WriteFileBytes(dcx, LongDcx(7));
    const std::string apf = Sample("test-page-2pages.apf");
    const std::string bfx = Sample("test-page-2pages.bfx");
    struct Case {
        std::vector<std::string> args;
        size_t files;
    };
    const Case cases[] = {
        {{"render", "--all", g4, "-o", "OUT/p.pbm"}, 12},
        {{"render", "--all", "--rotate", "90", "--format", "png", g3, "-o", "OUT/p.png"}, 12},
        {{"convert", "--rotate", "90", g4, "-o", "OUT/r.pdf"}, 1},
        {{"convert", "--rotate", "270", "--format", "tiff", g4, "-o", "OUT/r.tif"}, 1},
        {{"convert", "--g4", g3, "-o", "OUT/g.pdf"}, 1},
        {{"convert", "--split", "--g4", g3, "-o", "OUT/s.pdf"}, 12},
        {{"render", "--all", dcx, "-o", "OUT/p.pbm"}, 7},
        {{"convert", dcx, "-o", "OUT/d.pdf"}, 1},
        {{"convert", "--rotate", "90", "--format", "tiff", dcx, "-o", "OUT/d.tif"}, 1},
        {{"render", "--all", apf, "-o", "OUT/p.pbm"}, 2},
        {{"convert", "--rotate", "180", apf, "-o", "OUT/a.pdf"}, 1},
        {{"render", "--all", bfx, "-o", "OUT/p.pbm"}, 2},
        {{"convert", "--rotate", "90", bfx, "-o", "OUT/b.pdf"}, 1},
        {{"render", "--all", Sample("test-page-3pages.g3f"), "-o", "OUT/p.pbm"}, 3},
        {{"render", "--all", Sample("test-page-fine.g3"), "-o", "OUT/p.pbm"}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string what = c.args[0] + " " + c.args[c.args.size() - 3];
        const TwoRuns runs = RunBoth(dir, "case" + std::to_string(n++), c.args);
        EXPECT_EQ(runs.one.status, 0) << what << ": " << runs.one.err;
        EXPECT_EQ(runs.many.status, runs.one.status) << what;
        EXPECT_EQ(runs.many.err, runs.one.err) << what;
        EXPECT_EQ(runs.oneOutputs.size(), c.files) << what;
        EXPECT_TRUE(runs.manyOutputs == runs.oneOutputs) << what << ": the outputs differ";
    }
}

// A damaged page and an unreadable one amid many: each told once, in page
// order, the others still written, whichever thread decoded them.
TEST(CliParallelPages, PageTroublesAreToldOnceInPageOrder) {
    TempDir dir;
    const std::string file = dir.File("long.tif");
    WriteFileBytes(file, G3Tiff(30, {7, 21}, {13}));
    const TwoRuns render = RunBoth(dir, "render", {"render", "--all", file, "-o", "OUT/p.pbm"});
    EXPECT_EQ(render.many.status, 1) << render.many.err;
    EXPECT_EQ(render.many.err, render.one.err);
    EXPECT_EQ(render.manyOutputs.size(), 29u);
    EXPECT_TRUE(render.manyOutputs == render.oneOutputs);
    const std::string& err = render.many.err;
    const std::string page7 = file + ": page 7: 2 damaged lines dropped";
    const std::string page13 = file + ": page 13";
    const std::string page21 = file + ": page 21: 2 damaged lines dropped";
    ASSERT_TRUE(Contains(err, page7) && Contains(err, page13) && Contains(err, page21)) << err;
    EXPECT_LT(err.find(page7), err.find(page13)) << err;
    EXPECT_LT(err.find(page13), err.find(page21)) << err;
    for (const std::string& line : {page7, page13, page21}) EXPECT_EQ(err.find(line), err.rfind(line)) << err;

    // A conversion that decodes every page leaves out the unreadable one
    // alone, and names it.
    const TwoRuns turned = RunBoth(dir, "turned", {"convert", "--rotate", "90", file, "-o", "OUT/t.pdf"});
    EXPECT_EQ(turned.many.status, turned.one.status);
    EXPECT_NE(turned.many.status, 0);
    EXPECT_EQ(turned.many.err, turned.one.err);
    EXPECT_TRUE(Contains(turned.many.err, "page 13")) << turned.many.err;
    EXPECT_TRUE(turned.manyOutputs == turned.oneOutputs);
}

// Outputs that cannot be written, at the start or midway, end the run
// with the same failure as one by one, while the other threads are still
// decoding: nothing waits for a page nobody takes.
TEST(CliParallelPages, AnOutputThatCannotBeWrittenStopsNothingElse) {
    TempDir dir;
    const std::string file = dir.File("long.tif");
    WriteFileBytes(file, G4Tiff(40));
    // Page 5's file is taken by a folder of that name.
    const auto blockFifth = [&](const std::string& name, const std::string& page) {
        for (const unsigned workers : {1u, 8u})
            fs::create_directories(dir.File(name + "-" + std::to_string(workers)) + "/" + page);
    };
    blockFifth("split", "s005.pdf");
    blockFifth("render", "p005.pbm");
    const TwoRuns split = RunBoth(dir, "split", {"convert", "--split", "--rotate", "90", file, "-o", "OUT/s.pdf"});
    EXPECT_EQ(split.many.status, split.one.status);
    EXPECT_NE(split.many.status, 0);
    EXPECT_EQ(split.many.err, split.one.err);
    EXPECT_TRUE(split.manyOutputs == split.oneOutputs);

    const TwoRuns render = RunBoth(dir, "render", {"render", "--all", file, "-o", "OUT/p.pbm"});
    EXPECT_EQ(render.many.status, 1);
    EXPECT_EQ(render.many.err, render.one.err);
    EXPECT_TRUE(Contains(render.many.err, "p005.pbm")) << render.many.err;
    EXPECT_EQ(render.manyOutputs.size(), 40u);  // 39 pages and the folder

    const TwoRuns nowhere = RunBoth(dir, "nowhere", {"render", "--all", file, "-o", "OUT/missing/p.pbm"});
    EXPECT_EQ(nowhere.many.status, 1);
    EXPECT_EQ(nowhere.many.err, nowhere.one.err);
}

}  // namespace
}  // namespace quillon::testing
