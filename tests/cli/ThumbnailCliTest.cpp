// quillon-cli thumbnail as file managers run it: a grey PNG of the first
// page at the page's true proportions for every family, nothing at all
// for a file that gives no page, and the .thumbnailer entry's Exec line
// run word by word as a file manager runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codec/ByteOrder.h"
#include "tests/support/CliRun.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace quillon::testing {
namespace {

CliRun Cli(const std::vector<std::string>& args) { return RunProgram(QUILLON_CLI_PATH, args); }

std::string Sample(const std::string& name) { return std::string(QUILLON_SAMPLE_DIR) + "/" + name; }

// What a PNG's IHDR says: size, bit depth and colour type.
struct PngHeader {
    bool valid = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = -1;
};

PngHeader ReadPngHeader(const std::string& path) {
    const auto b = ReadFileBytes(path);
    PngHeader h;
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 33 || !std::equal(kSignature, kSignature + 8, b.begin())) return h;
    if (std::string(b.begin() + 12, b.begin() + 16) != "IHDR") return h;
    h.valid = true;
    h.width = GetBe32(&b[16]);
    h.height = GetBe32(&b[20]);
    h.bitDepth = b[24];
    h.colourType = b[25];
    return h;
}

struct SampleCase {
    const char* file;
    uint32_t width;
    uint32_t height;
};

// One sample of every family with one, and the size its first page's
// thumbnail has in a 256 box.
const SampleCase kSamples[] = {
    {"test-page-3pages-g4.tif", 193, 256},  // 1728 x 2200 at 204 x 196
    {"test-page-zetafax.g3n", 193, 256},
    {"test-page-faxwizard.fmf", 193, 256},
    {"test-page-2pages.dcx", 256, 170},  // 1728 x 550 at 204 x 98: rows count twice
    {"test-page-2pages.apf", 256, 163},
    {"test-page-2pages.bfx", 256, 163},
    {"test-page-2pages.qfx", 256, 163},
    {"test-page-2pages.fxs", 256, 163},
    {"test-page-2pages.qln", 256, 170},      // 1728 x 1100 at 204 x 196
    {"test-page-2pages-kofax.ds", 256, 62},  // 1728 x 400
    {"test-page-xerox.ed", 256, 163},
    {"test-page-strips.ig4", 256, 163},
    {"test-page-3pages.g3f", 256, 59},
    {"test-page-imagemagick.bmp", 256, 39},  // 1728 x 256
    {"test-page-imagemagick.cal", 256, 163},
    {"test-page-fine.g3", 201, 256},
    {"test-page-fine-lsb.g3", 201, 256},
    {"test-page-normal.g4", 201, 256},  // 1728 x 1100 at 200 x 100; raw rows would give 256 x 163
};

TEST(ThumbnailCli, EveryFamilyGivesAGreyPngOfItsTruePropertions) {
    TempDir dir;
    for (const SampleCase& c : kSamples) {
        // No extension, as GNOME names its temporary output.
        const std::string out = dir.File(std::string(c.file) + "-thumb");
        const CliRun r = Cli({"thumbnail", "-s", "256", Sample(c.file), out});
        ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.file;
        const PngHeader h = ReadPngHeader(out);
        ASSERT_TRUE(h.valid) << c.file;
        EXPECT_EQ(h.width, c.width) << c.file;
        EXPECT_EQ(h.height, c.height) << c.file;
        EXPECT_EQ(h.bitDepth, 8) << c.file;
        EXPECT_EQ(h.colourType, 0) << c.file << ": greyscale";
    }
}

TEST(ThumbnailCli, SizeBoundsTheLongerSideAndNeverGrowsThePage) {
    struct Case {
        std::vector<std::string> size;
        uint32_t width;
        uint32_t height;
    };
    // A fine 1728 x 2200 page at 204 x 196: 1728 x 2290 in square pixels.
    const Case cases[] = {
        {{"-s", "128"}, 97, 128},     {{"--size=512"}, 386, 512},
        {{"-s1024"}, 773, 1024},      {{}, 193, 256},  // the default
        {{"-s", "2048"}, 1546, 2048},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"thumbnail"};
        args.insert(args.end(), c.size.begin(), c.size.end());
        args.push_back(Sample("test-page-3pages-g4.tif"));
        args.push_back(dir.File("t.png"));
        const CliRun r = Cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const PngHeader h = ReadPngHeader(dir.File("t.png"));
        EXPECT_EQ(h.width, c.width) << (c.size.empty() ? "default" : c.size.back());
        EXPECT_EQ(h.height, c.height) << (c.size.empty() ? "default" : c.size.back());
    }
    // Smaller pages keep their own size: a square-pixel one as it is, a
    // normal one (1728 x 550 at 204 x 98) with its rows counted twice.
    struct Own {
        const char* file;
        uint32_t width;
        uint32_t height;
    };
    for (const Own& c : {Own{"test-page-xerox.ed", 1728, 1100}, Own{"test-page-2pages.dcx", 1728, 1145}}) {
        ASSERT_EQ(Cli({"thumbnail", "-s", "2048", Sample(c.file), dir.File("own.png")}).status, 0) << c.file;
        const PngHeader h = ReadPngHeader(dir.File("own.png"));
        EXPECT_EQ(h.width, c.width) << c.file;
        EXPECT_EQ(h.height, c.height) << c.file;
    }
}

TEST(ThumbnailCli, BadFilesGiveNoThumbnailAndExitOneFast) {
    TempDir dir;
    const auto tiff = ReadFileBytes(Sample("test-page-3pages-g4.tif"));
    WriteFileBytes(dir.File("empty.tif"), {});
    WriteFileBytes(dir.File("truncated.tif"), std::vector<uint8_t>(tiff.begin(), tiff.begin() + 300));
    const std::string text = "Dear Sir,\nplease find the fax attached.\n";
    WriteFileBytes(dir.File("letter.txt"), std::vector<uint8_t>(text.begin(), text.end()));
    // Headers that promise pages past the bounds: too wide, too large.
    WriteFileBytes(dir.File("wide.bmp"), BmpOfSize(65536, 1000));
    WriteFileBytes(dir.File("huge.bmp"), BmpOfSize(60000, 80000));
    WriteFileBytes(dir.File("noise.g3"), std::vector<uint8_t>(4096, 0x5A));
    std::filesystem::create_directory(dir.File("folder.tif"));
    for (const char* name : {"empty.tif", "truncated.tif", "letter.txt", "missing.tif", "wide.bmp", "huge.bmp",
                             "noise.g3", "folder.tif"}) {
        const std::string out = dir.File(std::string(name) + ".png");
        const CliRun r = Cli({"thumbnail", "-s", "256", dir.File(name), out});
        EXPECT_EQ(r.status, 1) << name << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << name;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << name << ": " << r.err;
        EXPECT_LT(r.seconds, 2.0) << name;
    }
    // The seven inputs that exist, and no temporary output beside them.
    size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++left;
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
    EXPECT_EQ(left, 7u);
}

TEST(ThumbnailCli, UsageErrorsExitWithTwo) {
    TempDir dir;
    const std::string in = Sample("test-page-normal.g4");
    const std::vector<std::vector<std::string>> cases = {
        {"thumbnail", "-s", "8", in, dir.File("o")},     {"thumbnail", "-s", "4096", in, dir.File("o")},
        {"thumbnail", "-s", "big", in, dir.File("o")},   {"thumbnail", in},
        {"thumbnail", in, dir.File("o"), dir.File("p")}, {"thumbnail", in, "-o", dir.File("o")},
        {"thumbnail", "--page", "2", in, dir.File("o")}, {"render", "-s", "256", in, "-o", dir.File("o.png")},
    };
    for (const auto& args : cases) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, 2) << args[1] << " " << args[2] << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("o")));
    }
}

TEST(ThumbnailCli, StandardStreamsInAndOut) {
    TempDir dir;
    const std::string command = Quote(QUILLON_CLI_PATH) + " thumbnail -s 128 - - <" +
                                Quote(Sample("test-page-2pages.dcx")) + " >" + Quote(dir.File("t.png"));
    ASSERT_EQ(std::system(command.c_str()), 0);
    const PngHeader h = ReadPngHeader(dir.File("t.png"));
    EXPECT_EQ(h.width, 128u);
    EXPECT_EQ(h.height, 85u);
}

// The .thumbnailer entry's keys.
std::string EntryValue(const std::string& path, const std::string& key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return {};
}

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, by)) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

// Runs `words` as a file manager does: no shell, the program found on
// PATH, which holds the folder of the quillon-cli under test first.
int RunWithoutShell(const std::vector<std::string>& words) {
    const pid_t child = fork();
    if (child == 0) {
        const std::string path = std::filesystem::path(QUILLON_CLI_PATH).parent_path().string() + ":/usr/bin:/bin";
        setenv("PATH", path.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ThumbnailCli, TheThumbnailerEntryRunsAsAFileManagerRunsIt) {
    const std::string entry = std::string(QUILLON_SOURCE_DIR) + "/resources/quillon.thumbnailer";
    EXPECT_EQ(EntryValue(entry, "TryExec"), "quillon-cli");
    const std::vector<std::string> exec = Split(EntryValue(entry, "Exec"), ' ');
    ASSERT_FALSE(exec.empty());
    TempDir dir;
    for (const char* sample : {"test-page-normal.g4", "test-page-2pages.dcx", "test-page-imagemagick.cal"}) {
        // Nautilus names its output without an extension.
        const std::string out = dir.File(std::string("gnome-thumbnail-") + sample);
        std::vector<std::string> words;
        for (const std::string& w : exec) {
            if (w == "%s") words.push_back("256");
            else if (w == "%i") words.push_back(Sample(sample));
            else if (w == "%o") words.push_back(out);
            else words.push_back(w);
        }
        ASSERT_EQ(RunWithoutShell(words), 0) << sample;
        const PngHeader h = ReadPngHeader(out);
        EXPECT_TRUE(h.valid && h.bitDepth == 8 && std::max(h.width, h.height) == 256u) << sample;
    }
    // The normal page: about twice as tall against its width as its raw
    // 1728 x 1100 pixels would make it.
    const PngHeader normal = ReadPngHeader(dir.File("gnome-thumbnail-test-page-normal.g4"));
    EXPECT_NEAR(double(normal.height) / normal.width, 2 * 1100.0 / 1728, 0.02);
}

// The types in a ';'-separated MimeType value, or in a list of one a line
// with '#' comments.
std::set<std::string> Types(const std::string& text, char by) {
    std::set<std::string> types;
    for (const std::string& t : Split(text, by)) {
        if (t[0] != '#') types.insert(t);
    }
    return types;
}

TEST(ThumbnailCli, TheThumbnailerTakesEveryTypeTheViewerOpens) {
    const std::string source = QUILLON_SOURCE_DIR;
    const std::set<std::string> thumbnailed =
        Types(EntryValue(source + "/resources/quillon.thumbnailer", "MimeType"), ';');
    std::set<std::string> opened = Types(EntryValue(source + "/resources/quillon.desktop", "MimeType"), ';');
    if (std::filesystem::exists(source + "/resources/mime-types.txt")) {
        for (const std::string& t : Types(Slurp(source + "/resources/mime-types.txt"), '\n')) opened.insert(t);
    }
    ASSERT_FALSE(opened.empty());
    for (const std::string& type : opened) EXPECT_TRUE(thumbnailed.count(type)) << type << " is not thumbnailed";
    EXPECT_TRUE(thumbnailed.count("image/tiff"));
    EXPECT_TRUE(thumbnailed.count("image/bmp"));
}

// A PGM (P5, maxval 255) as its size and bytes.
struct Grey {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

bool ReadPgm(const std::string& path, Grey& grey) {
    const auto bytes = ReadFileBytes(path);
    std::string header(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
    std::istringstream in(header);
    std::string magic;
    int maxval = 0;
    if (!(in >> magic >> grey.width >> grey.height >> maxval) || magic != "P5" || maxval != 255) return false;
    const size_t size = static_cast<size_t>(grey.width) * grey.height;
    if (bytes.size() < size) return false;
    grey.pixels.assign(bytes.end() - static_cast<long>(size), bytes.end());
    return true;
}

bool HaveTool(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// netpbm's pamscale mixes pixels by the area each covers, as ours does
// (-linear: on the samples themselves, not gamma-adjusted ones), so on
// the same decoded page the two pictures agree to a level. (ImageMagick's
// -filter box weighs whole pixels by where their centres fall, not by the
// area covered, and differs by up to 29 levels beside strokes.)
TEST(ThumbnailCli, AgreesWithNetpbmsPixelMixing) {
    if (!HaveTool("pamscale") || !HaveTool("pngtopnm")) {
#ifdef QUILLON_REQUIRE_JUDGES
        FAIL() << "netpbm (pamscale, pngtopnm) is needed for this judge";
#else
        GTEST_SKIP() << "netpbm is not installed";
#endif
    }
    TempDir dir;
    for (const SampleCase& c : kSamples) {
        const std::string pbm = dir.File("page.pbm");
        ASSERT_EQ(Cli({"render", "--format", "pbm", Sample(c.file), "-o", pbm}).status, 0) << c.file;
        for (const char* size : {"256", "97"}) {
            ASSERT_EQ(Cli({"thumbnail", "-s", size, Sample(c.file), dir.File("t.png")}).status, 0) << c.file;
            Grey ours;
            ASSERT_EQ(std::system(("pngtopnm " + Quote(dir.File("t.png")) + " >" + Quote(dir.File("t.pgm"))).c_str()),
                      0);
            ASSERT_TRUE(ReadPgm(dir.File("t.pgm"), ours)) << c.file;
            const std::string scale = "pamscale -linear -xsize " + std::to_string(ours.width) + " -ysize " +
                                      std::to_string(ours.height) + " " + Quote(pbm) + " 2>/dev/null >" +
                                      Quote(dir.File("j.pgm"));
            ASSERT_EQ(std::system(scale.c_str()), 0) << c.file;
            Grey judge;
            ASSERT_TRUE(ReadPgm(dir.File("j.pgm"), judge)) << c.file;
            ASSERT_EQ(judge.pixels.size(), ours.pixels.size()) << c.file;
            int worst = 0;
            double sum = 0;
            for (size_t k = 0; k < ours.pixels.size(); ++k) {
                const int d = std::abs(int(ours.pixels[k]) - int(judge.pixels[k]));
                worst = std::max(worst, d);
                sum += d;
            }
            EXPECT_LE(worst, 1) << c.file << " at " << size;
            EXPECT_LT(sum / static_cast<double>(ours.pixels.size()), 0.05) << c.file << " at " << size;
        }
    }
}

}  // namespace
}  // namespace quillon::testing
