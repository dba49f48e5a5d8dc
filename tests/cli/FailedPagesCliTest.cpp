// Pages that cannot be read or decoded, as quillon-cli shows them: each
// is named as giving no page, with the reason, and never passed off as
// the page before it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "codec/ByteOrder.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/KofaxDsBuilder.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"
#include "tests/support/TiffBuilder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Text(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

CliResult Cli(const TempDir& dir, const std::vector<std::string>& args) {
    std::string command = std::string("'") + QUILLON_CLI_PATH + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >" + dir.File("stdout") + " 2>" + dir.File("stderr");
    CliResult r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Text(dir.File("stdout"));
    r.err = Text(dir.File("stderr"));
    return r;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::vector<uint8_t> G3(uint32_t seed) {
    return Encode(PatternRows(1728, 60, seed), {.scheme = Scheme::kG3OneD, .bitOrder = 1});
}

// A header that claims 400 pages over a table of two offsets: the header
// is cut to the 375 entries it has room for, of which 373 are 0.
std::vector<uint8_t> QuickLinkOfTwoOffsets() {
    std::vector<uint8_t> file(1532, 0);
    std::memcpy(file.data(), "QLIIFAX", 8);
    PutLe16(&file[8], 400);
    PutLe16(&file[10], 60);
    PutLe32(&file[12], 60);
    PutLe16(&file[16], 1);
    for (uint32_t i = 0; i < 2; ++i) {
        PutLe32(&file[32 + 4 * i], static_cast<uint32_t>(file.size()));
        const std::vector<uint8_t> page = G3(i + 1);
        file.insert(file.end(), page.begin(), page.end());
    }
    return file;
}

// Three pages in a chain, the third in a coding no decoder reads.
std::vector<uint8_t> QlnWithBadThirdPage() {
    std::vector<uint8_t> file;
    for (uint32_t i = 0; i < 3; ++i) {
        const std::vector<uint8_t> data = G3(i + 1);
        std::vector<uint8_t> header(64, 0);
        std::memcpy(header.data(), "QLN-FAX", 7);
        PutLe32(&header[8], static_cast<uint32_t>(file.size() + 64));
        PutLe32(&header[12], static_cast<uint32_t>(data.size()));
        PutLe32(&header[16], 1728);
        PutLe32(&header[20], 60);
        header[26] = 1;
        header[27] = i == 2 ? 9 : kCodingG3OneD;
        header[28] = 204;
        header[29] = 98;
        file.insert(file.end(), header.begin(), header.end());
        file.insert(file.end(), data.begin(), data.end());
    }
    return file;
}

// Three records, the third holding no TIFF file.
std::vector<uint8_t> KofaxWithBadThirdPage() {
    KofaxDsLayout layout;
    for (uint32_t i = 0; i < 2; ++i) {
        TiffBuilder b;
        b.AddPage(FaxPage(1728, 60, 4, 60, {Encode(PatternRows(1728, 60, i + 1), {.scheme = Scheme::kG4})}));
        layout.pages.push_back({.tiff = b.Build(), .skipped = {}});
    }
    layout.pages.push_back({.tiff = {'N', 'O', 'T', ' ', 'T', 'I', 'F', 'F'}, .skipped = {}});
    return BuildKofaxDs(layout);
}

struct FamilyCase {
    const char* file;
    std::vector<uint8_t> (*build)();
    int pages;
    const char* reason;  // of page 3
};

// render --page, render --all and info --all: pages 1 and 2 are theirs,
// every later page is named with its reason, and no file is written for
// it (a QuickLink file used to give 375 files, 374 of them page 2).
TEST(CliFailedPages, PagesThatFailAreNamedAndNeverPassedOffAsAnother) {
    const FamilyCase cases[] = {
        {"claims400.qfx", QuickLinkOfTwoOffsets, 375, "without data: its entry in the page table is 0"},
        {"bad.qln", QlnWithBadThirdPage, 3, "in coding 9, which is not one of the CCITT codings 3 to 7"},
        {"bad.ds", KofaxWithBadThirdPage, 3, "not a TIFF page: its record holds no TIFF file"},
    };
    for (const FamilyCase& c : cases) {
        TempDir dir;
        const std::string path = dir.File(c.file);
        ASSERT_TRUE(WriteFileBytes(path, c.build()));
        fs::create_directory(dir.File("all"));

        const CliResult all = Cli(dir, {"render", "--all", path, "-o", dir.File("all/p.pbm")});
        EXPECT_EQ(all.status, 1) << c.file;
        std::set<std::string> written;
        for (const auto& entry : fs::directory_iterator(dir.File("all"))) written.insert(entry.path().filename());
        EXPECT_EQ(written, (std::set<std::string>{"p001.pbm", "p002.pbm"})) << c.file;
        EXPECT_NE(Text(dir.File("all/p001.pbm")), Text(dir.File("all/p002.pbm"))) << c.file;
        EXPECT_EQ(Count(all.err, ": page "), static_cast<size_t>(c.pages - 2)) << c.file << all.err;
        EXPECT_EQ(Count(all.err, std::string("page 3 is ") + c.reason), 1u) << c.file << all.err;

        const CliResult one = Cli(dir, {"render", "--page", "3", path, "-o", dir.File("p3.pbm")});
        EXPECT_EQ(one.status, 1) << c.file;
        EXPECT_EQ(Count(one.err, std::string("page 3 is ") + c.reason), 1u) << c.file << one.err;
        EXPECT_FALSE(fs::exists(dir.File("p3.pbm"))) << c.file;

        const CliResult info = Cli(dir, {"info", "--all", path});
        EXPECT_EQ(info.status, 0) << c.file;
        EXPECT_EQ(Count(info.out, "1728 x 60 pixels"), 2u) << c.file << info.out;
        EXPECT_EQ(Count(info.out, ": no page, it is "), static_cast<size_t>(c.pages - 2)) << c.file;
        EXPECT_EQ(Count(info.out, std::string("page 3: no page, it is ") + c.reason), 1u) << c.file << info.out;
    }
}

}  // namespace
}  // namespace quillon::testing
