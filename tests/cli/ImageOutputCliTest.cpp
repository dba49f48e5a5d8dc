// render's and convert's page shapes as a user asks for them: --aspect
// square, --rotate, and what the PNG says of itself (1-bit grey, pHYs).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/BitwareBuilder.h"
#include "tests/support/CliRun.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"
#include "tests/support/TiffBuilder.h"

namespace quillon::testing {
namespace {

// Each test judges a run by its exit status, its error text and the files it wrote, so the
// arguments go to the program exactly as a user would type them.
CliRun Cli(const std::vector<std::string>& args) { return RunProgram(QUILLON_CLI_PATH, args); }

// A Group 4 TIFF file of one page per entry of `pages`, each at the
// given resolution and unit (2 inch, 3 centimetre, 1 none).
struct PageAtResolution {
    // Must hold at least one row, all of one length: TiffOf takes the page's width from the first
    // row alone.
    PixelRows rows;
    uint32_t x = 204;
    uint32_t y = 196;
    uint32_t unit = 2;
};

// Pages come out in the order of `pages`, which the tests rely on when they compare page by page.
std::vector<uint8_t> TiffOf(const std::vector<PageAtResolution>& pages) {
    TiffBuilder b;
    EncodeOptions g4;
    g4.scheme = Scheme::kG4;
    for (const PageAtResolution& p : pages) {
        const auto width = static_cast<uint32_t>(p.rows[0].size());
        const auto height = static_cast<uint32_t>(p.rows.size());
        TiffPageLayout layout = FaxPage(width, height, 4, height, {Encode(p.rows, g4)});
        // FaxPage has already filled in the fields, so the resolution is set by overwriting them
        // by tag: 282 and 283 are the x and y resolution, 296 the unit. A resolution is a
        // fraction, so 204 goes in as the pair 204, 1. This must be done before AddPage is given
        // the layout.
        for (TiffField& f : layout.fields) {
            if (f.tag == 282) f.values = {p.x, 1};
            if (f.tag == 283) f.values = {p.y, 1};
            if (f.tag == 296) f.values = {p.unit};
        }
        b.AddPage(layout);
    }
    return b.Build();
}

// A failed read is recorded but does not stop the test; the caller then compares whatever rows
// were read, so expect a second failure from FirstDifference.
PixelRows Read(const std::string& pbm) {
    PixelRows rows;
    EXPECT_TRUE(ReadPbm(pbm, rows)) << pbm;
    return rows;
}

// Clockwise by a quarter turn, by the definition.
PixelRows Turned(const PixelRows& rows, int degrees) {
    // Works by repeating a quarter turn, degrees / 90 times: 270 makes three passes and 0 returns
    // the rows unchanged. A page to be turned needs at least one row, since the width is read from
    // out[0].
    PixelRows out = rows;
    for (int turn = 0; turn < degrees / 90; ++turn) {
        // Measured afresh on each pass, because a quarter turn swaps the two: 77 x 20 becomes 20 x
        // 77, then 77 x 20 again.
        const size_t h = out.size(), w = out[0].size();
        PixelRows next(w, PixelRow(h));
        for (size_t r = 0; r < w; ++r) {
            // The new row r is the old column r read from the bottom up. With h = 20, new pixel
            // (0, 0) comes from old row 19, column 0, and the old top left pixel lands at column
            // 19, the top right.
            for (size_t c = 0; c < h; ++c) next[r][c] = out[h - 1 - c][r];
        }
        out = std::move(next);
    }
    return out;
}

PixelRows EveryRowTimes(const PixelRows& rows, int n) {
    PixelRows out;
    // Copies of a row stay next to each other: rows A, B with n = 2 give A, A, B, B, not A, B, A,
    // B.
    for (const PixelRow& row : rows) out.insert(out.end(), n, row);
    return out;
}

PixelRows EveryNthRow(const PixelRows& rows, int n) {
    PixelRows out;
    // Keeps rows 0, n, 2n and so on, so the first row always survives: 30 rows with n = 2 give 15,
    // and 5 rows would give 3. n must be above 0 or the loop would not advance.
    for (size_t y = 0; y < rows.size(); y += n) out.push_back(rows[y]);
    return out;
}

// What a PNG file's IHDR and pHYs say.
struct PngFacts {
    // Set only when the walk through the chunks reaches IEND, so a file cut short leaves it false
    // even if the other facts were already read.
    bool ok = false;
    uint32_t width = 0, height = 0;
    // -1 is no value a byte of the file can give, so a missing IHDR cannot pass for depth or
    // colour type 0.
    int depth = -1, colour = -1;
    bool hasPhys = false;
    uint32_t xPerUnit = 0, yPerUnit = 0;
    int unit = -1;
};

// PNG stores its numbers high byte first. Each byte is widened before the shift so that a top byte
// of 128 or more does not run into the sign bit of an int. The caller must make sure that four
// bytes are there.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

PngFacts PngFactsOf(const std::string& path) {
    const std::vector<uint8_t> b = ReadFileBytes(path);
    PngFacts f;
    if (b.size() < 8 || b[1] != 'P' || b[2] != 'N' || b[3] != 'G') return f;
    // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, the body
    // and a 4-byte checksum, hence 12 bytes beside the body: an IHDR of 13 takes 25, which puts
    // the next chunk at 33. The checksum is stepped over, not compared.
    for (size_t at = 8; at + 12 <= b.size();) {
        const uint32_t length = Be32(b, at);
        const std::string type(b.begin() + at + 4, b.begin() + at + 8);
        // Has to come before the body is read: a length that runs past the end of the file ends
        // the walk with ok still false.
        if (at + 12 + length > b.size()) return f;
        const size_t body = at + 8;
        if (type == "IHDR" && length == 13) {
            f.width = Be32(b, body);
            f.height = Be32(b, body + 4);
            f.depth = b[body + 8];
            f.colour = b[body + 9];
        } else if (type == "pHYs" && length == 9) {
            f.hasPhys = true;
            f.xPerUnit = Be32(b, body);
            f.yPerUnit = Be32(b, body + 4);
            f.unit = b[body + 8];
        } else if (type == "IEND") {
            f.ok = true;
        }
        at += 12 + length;
    }
    return f;
}

TEST(CliImages, PngIsOneBitGreyWithTheResolutionInPhys) {
    TempDir dir;
    const PixelRows rows = PatternRows(301, 20, 3);  // not whole bytes wide
    struct Case {
        uint32_t x, y, unit;
        uint32_t xPerUnit, yPerUnit;
        int physUnit;  // 1 metre, 0 aspect ratio only
    };
    // Per inch becomes per metre by dividing by 0.0254: 204 gives 8031.5, expected as 8031, and 98
    // gives 3858. Per centimetre is multiplied by 100, so 80 gives 8000. With no unit the two
    // numbers pass through as they are and state only a ratio.
    const Case cases[] = {
        {204, 98, 2, 8031, 3858, 1},
        {200, 200, 2, 7874, 7874, 1},
        {80, 77, 3, 8000, 7700, 1},
        {204, 98, 1, 204, 98, 0},
    };
    for (const Case& c : cases) {
        WriteFileBytes(dir.File("fax.tif"), TiffOf({{rows, c.x, c.y, c.unit}}));
        // Every case writes over the same two files, so a failed run must stop the test here, or
        // the PNG of the case before would be checked in its place.
        ASSERT_EQ(Cli({"render", dir.File("fax.tif"), "-o", dir.File("page.png")}).status, 0);
        const PngFacts f = PngFactsOf(dir.File("page.png"));
        ASSERT_TRUE(f.ok) << c.x << "x" << c.y << " unit " << c.unit;
        EXPECT_EQ(f.width, 301u);
        EXPECT_EQ(f.height, 20u);
        EXPECT_EQ(f.depth, 1);
        EXPECT_EQ(f.colour, 0);
        ASSERT_TRUE(f.hasPhys);
        EXPECT_EQ(f.xPerUnit, c.xPerUnit) << c.x << " unit " << c.unit;
        EXPECT_EQ(f.yPerUnit, c.yPerUnit) << c.y << " unit " << c.unit;
        EXPECT_EQ(f.unit, c.physUnit);
    }
    // A page without a resolution says nothing of one.
    WriteFileBytes(dir.File("fax.tif"), TiffOf({{rows, 0, 0, 2}}));
    ASSERT_EQ(Cli({"render", dir.File("fax.tif"), "-o", dir.File("page.png")}).status, 0);
    // The last case left a page.png that has a pHYs chunk, so finding none here also shows that
    // the file was written anew.
    const PngFacts bare = PngFactsOf(dir.File("page.png"));
    EXPECT_TRUE(bare.ok);
    EXPECT_FALSE(bare.hasPhys);
    // A PNG that cannot be written leaves nothing behind.
    const CliRun r = Cli({"render", dir.File("fax.tif"), "-o", dir.File("no/such/folder/page.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "page.png")) << r.err;
}

TEST(CliImages, AspectSquareRepeatsOrDropsWholeRows) {
    TempDir dir;
    const PixelRows rows = PatternRows(64, 30, 5);
    struct Case {
        uint32_t y;
        PixelRows expected;
        uint32_t yPerMetre;
    };
    // The expected rows follow the ratio of the resolutions taken to a whole number: 204 / 98 is
    // about 2.08, so 30 rows become 60; 391 / 204 is about 1.92, so they become 15; 204 / 196 is
    // about 1.04, so they stay 30.
    const Case cases[] = {
        {98, EveryRowTimes(rows, 2), 8031},  // normal: every row twice, as g3topbm -stretch
        {196, rows, 8031},                   // fine: already square
        {391, EveryNthRow(rows, 2), 8031},   // superfine: every second row
        {204, rows, 8031},
    };
    for (const Case& c : cases) {
        WriteFileBytes(dir.File("fax.tif"), TiffOf({{rows, 204, c.y, 2}}));
        for (const char* kind : {"pbm", "png"}) {
            const std::string out = dir.File(std::string("square.") + kind);
            const CliRun r = Cli({"render", "--aspect", "square", dir.File("fax.tif"), "-o", out});
            ASSERT_EQ(r.status, 0) << r.err;
            // The PBM is compared pixel by pixel; the PNG is then asked for what a PBM cannot say,
            // its resolution.
            if (std::string(kind) == "pbm") {
                EXPECT_EQ(FirstDifference(c.expected, Read(out)), "") << "y " << c.y;
                continue;
            }
            const PngFacts f = PngFactsOf(out);
            EXPECT_EQ(f.height, c.expected.size()) << "y " << c.y;
            EXPECT_EQ(f.xPerUnit, 8031u) << "y " << c.y;
            // The squared page is to claim the x resolution for y as well. Doubling 98 gives 196
            // per inch, which would be about 7717 per metre, not the 8031 expected.
            EXPECT_EQ(f.yPerUnit, c.yPerMetre) << "y " << c.y;
        }
    }
    // keep, the default, leaves the rows as they are.
    WriteFileBytes(dir.File("fax.tif"), TiffOf({{rows, 204, 98, 2}}));
    ASSERT_EQ(Cli({"render", "--aspect", "keep", dir.File("fax.tif"), "-o", dir.File("kept.pbm")}).status, 0);
    EXPECT_EQ(FirstDifference(rows, Read(dir.File("kept.pbm"))), "");
}

TEST(CliImages, ShapesPastThePageBoundsAreRefused) {
    TempDir dir;
    // 60000 pixels at 600 x 1 dpi: 300 rows would become 180,000, a raster
    // of some 1.3 GB.
    WriteFileBytes(dir.File("wide.tif"), TiffOf({{BlankRows(60000, 300), 600, 1, 2}}));
    const CliRun r = Cli({"render", "--aspect", "square", dir.File("wide.tif"), "-o", dir.File("wide.pbm")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "page 1 is too tall to make square: it would be 60000 x 180000 pixels")) << r.err;
    // A refusal must also leave no output file, not even an empty or partial one.
    EXPECT_FALSE(std::filesystem::exists(dir.File("wide.pbm")));

    // 70,000 rows turned would be wider than the 65535 pixels of a row.
    WriteFileBytes(dir.File("tall.tif"), TiffOf({{BlankRows(100, 70000)}}));
    const CliRun rendered = Cli({"render", "--rotate", "90", dir.File("tall.tif"), "-o", dir.File("tall.pbm")});
    EXPECT_EQ(rendered.status, 1);
    const std::string why = "page 1 is too tall to turn: turned it would be 70000 x 100 pixels, wider than";
    EXPECT_TRUE(Contains(rendered.err, why)) << rendered.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("tall.pbm")));
    // 270 degrees swaps width and height just as 90 does, so the same message is expected from
    // convert, whichever format it writes.
    for (const char* output : {"turned.pdf", "turned.tif"}) {
        const CliRun converted = Cli({"convert", "--rotate", "270", dir.File("tall.tif"), "-o", dir.File(output)});
        EXPECT_EQ(converted.status, 1) << output;
        EXPECT_TRUE(Contains(converted.err, why)) << converted.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File(output)));
    }
}

TEST(CliImages, RotateTurnsRenderedAndDecodedPagesClockwise) {
    TempDir dir;
    // Neither page is square, and none of the sides 77, 20, 50 and 33 is a multiple of 8, so
    // swapped sides or padding bits taken for pixels would show up after a turn.
    const PixelRows first = PatternRows(77, 20, 1);
    const PixelRows second = PatternRows(50, 33, 2);
    WriteFileBytes(dir.File("fax.tif"), TiffOf({{first, 204, 98, 2}, {second, 204, 196, 2}}));
    EncodeOptions g4;
    g4.scheme = Scheme::kG4;
    // Raw coded data has no header to give a width, which is why the decode run below has to pass
    // --width 77.
    WriteFileBytes(dir.File("raw.g4"), Encode(first, g4));
    for (int degrees : {90, 180, 270}) {
        const std::string turn = std::to_string(degrees);
        ASSERT_EQ(Cli({"render", "--rotate", turn, dir.File("fax.tif"), "-o", dir.File("p.pbm")}).status, 0);
        EXPECT_EQ(FirstDifference(Turned(first, degrees), Read(dir.File("p.pbm"))), "") << degrees;

        ASSERT_EQ(Cli({"render", "--all", "--rotate", turn, dir.File("fax.tif"), "-o", dir.File("all.pbm")}).status, 0);
        // With --all the page number goes in before the extension as three digits, so all.pbm
        // becomes all001.pbm and all002.pbm.
        EXPECT_EQ(FirstDifference(Turned(first, degrees), Read(dir.File("all001.pbm"))), "") << degrees;
        EXPECT_EQ(FirstDifference(Turned(second, degrees), Read(dir.File("all002.pbm"))), "") << degrees;

        // Made square first, so a normal page's doubled rows turn too.
        ASSERT_EQ(Cli({"render", "--aspect", "square", "--rotate", turn, dir.File("fax.tif"), "-o", dir.File("sq.png")})
                      .status,
                  0);
        // The first page is 77 x 20 at 204 x 98, so squaring makes it 77 x 40. A turn of 90 or 270
        // then makes it 40 wide, where an unsquared page would be 20; 180 keeps the 77.
        const PngFacts f = PngFactsOf(dir.File("sq.png"));
        EXPECT_EQ(f.width, degrees == 180 ? 77u : 40u) << degrees;
        EXPECT_EQ(f.xPerUnit, f.yPerUnit) << degrees;

        const CliRun decoded = Cli({"decode", "--coding", "g4", "--width", "77", "--rotate", turn, dir.File("raw.g4"),
                                    "-o", dir.File("d.pbm")});
        ASSERT_EQ(decoded.status, 0) << decoded.err;
        EXPECT_EQ(FirstDifference(Turned(first, degrees), Read(dir.File("d.pbm"))), "") << degrees;
    }
}

// What a TIFF file of this program's making holds, page by page, as the
// document shows it.
std::vector<PixelRows> PagesOf(const std::string& tiff) {
    // Declared before the document that is given it, so it is destroyed after the document.
    ScratchFolder scratch;
    FaxDocument doc;
    doc.SetScratchFolder(scratch);
    std::vector<PixelRows> pages;
    // A file that does not open gives an empty list, so callers check the number of pages before
    // they index into it.
    if (doc.Open(tiff, kKindTiff) != 0) return pages;
    for (int i = 0; i < doc.pageCount; ++i) {
        // Open already leaves page 0 in doc.page. Each later load replaces that one page, so its
        // rows are taken before the next turn of the loop.
        if (i > 0) doc.LoadPage(kKindTiff, i);
        pages.push_back(RowsOf(doc.page));
    }
    return pages;
}

TEST(CliImages, ConvertRotateTurnsEveryPageOfEveryOutput) {
    TempDir dir;
    const PixelRows first = PatternRows(77, 20, 1);
    const PixelRows second = PatternRows(50, 33, 2);
    WriteFileBytes(dir.File("fax.tif"), TiffOf({{first}, {second}}));
    const std::vector<PixelRows> turned = {Turned(first, 90), Turned(second, 90)};

    // A TIFF file converts to TIFF once there is something to change.
    const CliRun plain = Cli({"convert", dir.File("fax.tif"), "-o", dir.File("same.tif")});
    EXPECT_EQ(plain.status, 1);
    EXPECT_TRUE(Contains(plain.err, "is a TIFF file already")) << plain.err;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> outputs;  // each with the pages that follow, in turn
    };
    std::filesystem::create_directory(dir.File("folder"));
    // The order matters: the first case writes one.tif, which the two after it read as an input.
    const Case cases[] = {
        {{"convert", "--rotate", "90", dir.File("fax.tif"), "-o", dir.File("one.tif")}, {dir.File("one.tif")}},
        {{"convert", "--rotate", "90", "--merge", dir.File("fax.tif"), dir.File("one.tif"), "-o", dir.File("m.tif")},
         {dir.File("m.tif")}},
        {{"convert", "--rotate", "90", dir.File("fax.tif"), dir.File("one.tif"), "-o", dir.File("folder")},
         {dir.File("folder/fax.tif")}},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        ASSERT_EQ(r.status, 0) << c.args.back() << ": " << r.err;
        const std::vector<PixelRows> pages = PagesOf(c.outputs[0]);
        // At least 2 rather than exactly 2, since the merged file has four pages. In every case
        // the first two come from fax.tif, turned once.
        ASSERT_GE(pages.size(), 2u) << c.outputs[0];
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(FirstDifference(turned[i], pages[i]), "") << c.outputs[0] << " " << i;
    }
    // The merge took the turned file and turned it again: 180 degrees.
    const std::vector<PixelRows> merged = PagesOf(dir.File("m.tif"));
    // Two pages from fax.tif, then two from one.tif. The latter were already at 90 degrees, so
    // another 90 puts them at 180.
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_EQ(FirstDifference(Turned(first, 180), merged[2]), "");
    EXPECT_EQ(FirstDifference(Turned(second, 180), merged[3]), "");
}

// Pages left out of a turned conversion are named by their own numbers,
// and split outputs keep those numbers, as an unturned conversion does.
TEST(CliImages, ConvertRotateNamesTheSourcesPagesWhenSomeAreLeftOut) {
    TempDir dir;
    // Text-like rows under a white margin, which detection takes for a
    // page; the noise it takes for none.
    auto textPage = [](uint32_t seed) {
        // 32 blank rows and 88 of pattern make the 120 rows that each page of the file is declared
        // to have.
        PixelRows rows = BlankRows(1728, 32);
        const PixelRows body = PatternRows(1728, 88, seed);
        rows.insert(rows.end(), body.begin(), body.end());
        return rows;
    };
    const PixelRows first = textPage(1);
    const PixelRows third = textPage(3);
    // Declares the same size as the real pages, so only its data can set it apart from them.
    const BitwarePageLayout noise{1728, 120, std::vector<uint8_t>(500, 0x5A)};
    WriteFileBytes(
        dir.File("holes.bfx"),
        BuildBitwareFile(
            {{1728, 120, Encode(first, EncodeOptions{})}, noise, {1728, 120, Encode(third, EncodeOptions{})}, noise}));
    const CliRun r = Cli({"convert", "--rotate", "270", "--split", dir.File("holes.bfx"), "-o", dir.File("h.tif")});
    // Status 3 goes with a run that wrote some pages and left others out, unlike the 1 that
    // refused runs give in the tests above.
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(Contains(r.err, "holes.bfx: page 2 is in a coding that cannot be found")) << r.err;
    EXPECT_TRUE(Contains(r.err, "holes.bfx: page 4 is")) << r.err;
    const std::vector<PixelRows> one = PagesOf(dir.File("h001.tif"));
    // The third page keeps its number although page 2 gave no file; counting only the converted
    // pages would have made it h002.tif.
    const std::vector<PixelRows> three = PagesOf(dir.File("h003.tif"));
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(FirstDifference(Turned(first, 270), one[0]), "");
    EXPECT_EQ(FirstDifference(Turned(third, 270), three[0]), "");
    EXPECT_FALSE(std::filesystem::exists(dir.File("h002.tif")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("h004.tif")));
}

}  // namespace
}  // namespace quillon::testing
