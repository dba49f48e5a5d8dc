// Image outputs and turned conversions judged by tools that share no code
// with this program: netpbm's pngtopnm reads our PNG back to the PBM we
// write, ImageMagick's identify reads its depth and pHYs and its convert
// sets the size to beat, netpbm's g3topbm -stretch is what --aspect
// square must give for a normal fax, and libtiff and poppler read turned
// TIFF and PDF outputs back as the pages render --rotate shows.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/judges/JudgeTools.h"
#include "tests/support/CliRun.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

const std::string kCli = QUILLON_CLI_PATH;

std::string Sample(const std::string& name) { return std::string(QUILLON_SAMPLE_DIR) + "/" + name; }

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// quillon-cli with these words (each quoted); true when it exits with 0.
bool Quillon(const std::vector<std::string>& words) {
    std::string command = Quote(kCli);
    for (const std::string& w : words) command += " " + Quote(w);
    return RunCommand(command + " 2>/dev/null");
}

PixelRows PbmRows(const std::string& path) {
    PixelRows rows;
    EXPECT_TRUE(ReadPbm(path, rows)) << path;
    return rows;
}

// A page of judge-page.ps from Ghostscript at `resolution` ("204x98"),
// as raw Group 3 data or as PBM.
std::string GhostscriptPage(const TempDir& dir, const std::string& device, const std::string& resolution) {
    const std::string out = dir.File("gs-" + resolution + "." + (device == "faxg3" ? "g3" : "pbm"));
    EXPECT_TRUE(RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=" + device + " -r" + resolution +
                           " -sPAPERSIZE=a4 -dFIXEDMEDIA -sOutputFile=" + Quote(out) + " " +
                           Quote(FixturePath("judge-page.ps"))));
    return out;
}

struct PngCase {
    std::string name;
    std::vector<std::string> source;  // quillon-cli's words before -o
    int xPerMetre;
    int yPerMetre;
};

// An A4 page as PNG is no more than 1.2 times ImageMagick's PNG of the
// same pixels, reads back as the PBM we write, and says 1-bit greyscale
// at the page's resolution. Sizes on this machine (ours / ImageMagick's):
// sample fine 19,102 / 20,946; Ghostscript normal 11,463 / 12,583;
// Ghostscript fine TIFF 19,734 / 21,538.
TEST(PngJudge, ReadsBackAsThePbmSmallerThanImageMagicksAndSized) {
    for (const char* tool : {"pngtopnm", "convert-im6.q16", "identify", "gs"}) QUILLON_REQUIRE_TOOL(tool);
    TempDir dir;
    const std::string normal = GhostscriptPage(dir, "faxg3", "204x98");
    const std::string fine = dir.File("fine.tif");
    ASSERT_TRUE(Quillon({"encode", "--resolution", "204x196", GhostscriptPage(dir, "pbmraw", "204x196"), "-o", fine}));
    const PngCase cases[] = {
        {"sample fine, 200 dpi", {"render", Sample("test-page-fine.g3")}, 7874, 7874},
        {"raw normal", {"render", "--yres", "98", normal}, 7874, 3937},
        {"TIFF 204 x 196", {"render", fine}, 8031, 7717},
        {"normal made square", {"render", "--yres", "98", "--aspect", "square", normal}, 7874, 7874},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words = c.source;
        words.insert(words.end(), {"-o", dir.File("page.pbm")});
        ASSERT_TRUE(Quillon(words));
        words.back() = dir.File("page.png");
        ASSERT_TRUE(Quillon(words));
        ASSERT_TRUE(RunCommand("pngtopnm " + Quote(dir.File("page.png")) + " >" + Quote(dir.File("back.pbm"))));
        EXPECT_EQ(FirstDifference(PbmRows(dir.File("page.pbm")), PbmRows(dir.File("back.pbm"))), "");

        ASSERT_TRUE(RunCommand("convert-im6.q16 " + Quote(dir.File("page.pbm")) + " " + Quote(dir.File("im.png"))));
        const auto ours = std::filesystem::file_size(dir.File("page.png"));
        const auto theirs = std::filesystem::file_size(dir.File("im.png"));
        EXPECT_LE(ours * 10, theirs * 12) << ours << " bytes against ImageMagick's " << theirs;

        ASSERT_TRUE(RunCommand("identify -verbose " + Quote(dir.File("page.png")) + " >" + Quote(dir.File("id.txt"))));
        const std::string facts = ReadText(dir.File("id.txt"));
        EXPECT_NE(facts.find("png:IHDR.bit-depth-orig: 1\n"), std::string::npos) << facts;
        EXPECT_NE(facts.find("png:IHDR.color-type-orig: 0\n"), std::string::npos) << facts;
        const std::string pHYs =
            "png:pHYs: x_res=" + std::to_string(c.xPerMetre) + ", y_res=" + std::to_string(c.yPerMetre) + ", units=1";
        EXPECT_NE(facts.find(pHYs), std::string::npos) << facts;
    }
}

// g3topbm -stretch doubles every row of a normal fax; so does square.
TEST(AspectJudge, SquareIsWhatG3topbmStretchGives) {
    for (const char* tool : {"g3topbm", "gs"}) QUILLON_REQUIRE_TOOL(tool);
    TempDir dir;
    const std::string normal = GhostscriptPage(dir, "faxg3", "204x98");
    ASSERT_TRUE(
        RunCommand("g3topbm -stretch " + Quote(normal) + " >" + Quote(dir.File("g3topbm.pbm")) + " 2>/dev/null"));
    ASSERT_TRUE(Quillon({"render", "--yres", "98", "--aspect", "square", normal, "-o", dir.File("ours.pbm")}));
    const PixelRows theirs = PbmRows(dir.File("g3topbm.pbm"));
    const PixelRows ours = PbmRows(dir.File("ours.pbm"));
    EXPECT_GT(ours.size(), 2000u);
    EXPECT_EQ(FirstDifference(theirs, ours), "");
}

// The pages render --rotate shows for every page of `source`.
std::vector<PixelRows> TurnedRenders(const TempDir& dir, const std::string& source, int pages, int degrees) {
    std::vector<PixelRows> rows;
    for (int p = 1; p <= pages; ++p) {
        EXPECT_TRUE(Quillon({"render", "--page", std::to_string(p), "--rotate", std::to_string(degrees), source, "-o",
                             dir.File("render.pbm")}));
        rows.push_back(PbmRows(dir.File("render.pbm")));
    }
    return rows;
}

void ExpectLibtiffReads(const std::string& tiff, const std::vector<PixelRows>& expected) {
    const std::vector<LibtiffPage> pages = LibtiffPages(tiff);
    ASSERT_EQ(pages.size(), expected.size()) << tiff;
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(FirstDifference(expected[i], pages[i].rows), "") << tiff << " page " << i;
    }
}

void ExpectPdfimagesReads(const TempDir& dir, const std::string& pdf, const std::vector<PixelRows>& expected) {
    const std::string prefix = dir.File("image");
    ASSERT_TRUE(RunCommand("pdfimages " + Quote(pdf) + " " + Quote(prefix)));
    for (size_t i = 0; i <= expected.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "-%03zu.pbm", i);
        if (i == expected.size()) {
            EXPECT_FALSE(std::filesystem::exists(prefix + name)) << "more images than pages";
            break;
        }
        EXPECT_EQ(FirstDifference(expected[i], PbmRows(prefix + name)), "") << pdf << " page " << i;
        std::filesystem::remove(prefix + name);
    }
}

// pdfinfo's page sizes in points.
std::vector<std::pair<double, double>> PdfPageSizes(const TempDir& dir, const std::string& pdf) {
    const std::string report = dir.File("pdfinfo.txt");
    EXPECT_TRUE(RunCommand("pdfinfo -f 1 -l 99 " + Quote(pdf) + " >" + Quote(report)));
    std::istringstream lines(ReadText(report));
    std::vector<std::pair<double, double>> sizes;
    std::string line;
    while (std::getline(lines, line)) {
        int number = 0;
        double w = 0, h = 0;
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf pts", &number, &w, &h) == 3) sizes.emplace_back(w, h);
    }
    return sizes;
}

class RotateJudge : public ::testing::TestWithParam<int> {};

// Turned TIFF output, from a TIFF file, from decoded rasters (DCX) and
// from a family that converts through TIFF first (Bitware), whole, split
// and merged: libtiff reads each page as render --rotate shows it, with
// the resolutions swapped for a quarter turn.
TEST_P(RotateJudge, TiffOutputReadsBackInLibtiffAsTheTurnedPages) {
    const int degrees = GetParam();
    const std::string turn = std::to_string(degrees);
    TempDir dir;
    const std::string tiff = Sample("test-page-3pages-g4.tif");
    const std::string dcx = Sample("test-page-2pages.dcx");
    const std::vector<PixelRows> tiffPages = TurnedRenders(dir, tiff, 3, degrees);
    const std::vector<PixelRows> dcxPages = TurnedRenders(dir, dcx, 2, degrees);

    ASSERT_TRUE(Quillon({"convert", "--rotate", turn, tiff, "-o", dir.File("tiff.tif")}));
    ExpectLibtiffReads(dir.File("tiff.tif"), tiffPages);
    const std::vector<LibtiffPage> before = LibtiffPages(tiff);
    const std::vector<LibtiffPage> after = LibtiffPages(dir.File("tiff.tif"));
    ASSERT_EQ(after.size(), before.size());
    const bool quarter = degrees != 180;
    EXPECT_EQ(after[0].xResolution, quarter ? before[0].yResolution : before[0].xResolution);
    EXPECT_EQ(after[0].yResolution, quarter ? before[0].xResolution : before[0].yResolution);

    ASSERT_TRUE(Quillon({"convert", "--rotate", turn, dcx, "-o", dir.File("dcx.tif")}));
    ExpectLibtiffReads(dir.File("dcx.tif"), dcxPages);

    const std::string bitware = Sample("test-page-2pages.bfx");
    ASSERT_TRUE(Quillon({"convert", "--rotate", turn, bitware, "-o", dir.File("bitware.tif")}));
    ExpectLibtiffReads(dir.File("bitware.tif"), TurnedRenders(dir, bitware, 2, degrees));

    ASSERT_TRUE(Quillon({"convert", "--rotate", turn, "--split", dcx, "-o", dir.File("split.tif")}));
    ExpectLibtiffReads(dir.File("split001.tif"), {dcxPages[0]});
    ExpectLibtiffReads(dir.File("split002.tif"), {dcxPages[1]});

    ASSERT_TRUE(Quillon({"convert", "--rotate", turn, "--merge", tiff, dcx, "-o", dir.File("merged.tif")}));
    std::vector<PixelRows> all = tiffPages;
    all.insert(all.end(), dcxPages.begin(), dcxPages.end());
    ExpectLibtiffReads(dir.File("merged.tif"), all);
}

// Turned PDF output: pdfimages decodes each page's image as render
// --rotate shows it, and a quarter turn swaps the paper's width and
// height as pdfinfo gives them.
TEST_P(RotateJudge, PdfOutputHoldsTheTurnedPagesOnTurnedPaper) {
    for (const char* tool : {"pdfimages", "pdfinfo"}) QUILLON_REQUIRE_TOOL(tool);
    const int degrees = GetParam();
    const std::string turn = std::to_string(degrees);
    TempDir dir;
    const std::string tiff = Sample("test-page-3pages-g4.tif");
    const std::string dcx = Sample("test-page-2pages.dcx");
    const std::vector<PixelRows> tiffPages = TurnedRenders(dir, tiff, 3, degrees);
    std::vector<PixelRows> all = tiffPages;
    for (const PixelRows& page : TurnedRenders(dir, dcx, 2, degrees)) all.push_back(page);

    ASSERT_TRUE(Quillon({"convert", tiff, "-o", dir.File("upright.pdf")}));
    ASSERT_TRUE(Quillon({"convert", "--rotate", turn, tiff, "-o", dir.File("turned.pdf")}));
    ExpectPdfimagesReads(dir, dir.File("turned.pdf"), tiffPages);
    const auto upright = PdfPageSizes(dir, dir.File("upright.pdf"));
    const auto turned = PdfPageSizes(dir, dir.File("turned.pdf"));
    ASSERT_EQ(turned.size(), 3u);
    ASSERT_EQ(upright.size(), 3u);
    for (size_t i = 0; i < turned.size(); ++i) {
        const bool quarter = degrees != 180;
        EXPECT_NEAR(turned[i].first, quarter ? upright[i].second : upright[i].first, 0.02) << "page " << i;
        EXPECT_NEAR(turned[i].second, quarter ? upright[i].first : upright[i].second, 0.02) << "page " << i;
    }

    ASSERT_TRUE(Quillon({"convert", "--rotate", turn, "--merge", tiff, dcx, "-o", dir.File("merged.pdf")}));
    ExpectPdfimagesReads(dir, dir.File("merged.pdf"), all);
}

INSTANTIATE_TEST_SUITE_P(Turns, RotateJudge, ::testing::Values(90, 180, 270));

}  // namespace
}  // namespace quillon::testing
