// quillon-cli info in words and in JSON, and the damage and metadata a
// file carries, as a user sees them: on stdout from info, on stderr from
// render and convert.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/encoder/FaxEncoder.h"
#include "tests/support/CliRun.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/StrictJson.h"
#include "tests/support/TempDir.h"
#include "tests/support/TiffBuilder.h"

namespace quillon::testing {
namespace {

CliRun Cli(const std::vector<std::string>& args) { return RunProgram(QUILLON_CLI_PATH, args); }

std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The name a JSON "path" stands for, by the rule info's help gives:
// "pathBytes" when present, else "path" itself.
std::string NameOf(const Json& json) {
    const std::optional<std::string> bytes = json.StringAt("pathBytes");
    return bytes ? FromHex(*bytes) : json.StringAt("path").value_or("");
}

// The text of page `index`'s object in info's JSON, to look for keys in.
std::string PageObject(const std::string& json, int index) {
    const size_t start = json.find("{\"index\": " + std::to_string(index) + ",");
    if (start == std::string::npos) return {};
    const size_t end = json.find("{\"index\": ", start + 1);
    return json.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// --- fixtures ---

constexpr int kRows = 40;
constexpr uint16_t kCompressionG3 = 3;
constexpr uint16_t kCompressionG4 = 4;

TiffPageLayout G3Page(const std::vector<uint8_t>& strip) {
    TiffPageLayout page = FaxPage(1728, kRows, kCompressionG3, kRows, {strip});
    page.fields.push_back({292, 4, {0}});  // T4Options: 1D
    return page;
}

// Page 1 clean; page 2 with rows 10, 11, 12 and 30 damaged; page 3 Group
// 4 cut off halfway, so that its last rows are lost.
std::vector<uint8_t> DamagedTiff() {
    const PixelRows rows = PatternRows(1728, kRows, 9);
    TiffBuilder b;
    b.AddPage(G3Page(G3WithDamagedRows(rows, 1, {})));
    b.AddPage(G3Page(G3WithDamagedRows(rows, 1, {10, 11, 12, 30})));
    std::vector<uint8_t> g4 = Encode(rows, {.scheme = Scheme::kG4});
    g4.resize(g4.size() / 2);
    b.AddPage(FaxPage(1728, kRows, kCompressionG4, kRows, {g4}));
    return b.Build();
}

// Damage is counted per page, shown by info and noted by render and
// convert, one line per damaged page, without changing the exit status.
TEST(InfoCli, DamagedLinesAreCountedShownAndNoted) {
    TempDir dir;
    const std::string file = dir.File("damaged.tif");
    WriteFileBytes(file, DamagedTiff());

    const CliRun json = Cli({"info", "--all", "--json", file});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(Json(json.out).Valid()) << json.out;
    const std::string clean = PageObject(json.out, 0);
    EXPECT_TRUE(Contains(clean, "\"damagedLines\": 0, \"longestDamagedRun\": 0")) << clean;
    EXPECT_FALSE(Contains(clean, "firstDamagedRow")) << clean;
    const std::string damaged = PageObject(json.out, 1);
    EXPECT_TRUE(Contains(damaged, "\"height\": 36,")) << damaged;
    EXPECT_TRUE(Contains(damaged, "\"damagedLines\": 4, \"longestDamagedRun\": 3, \"firstDamagedRow\": 10")) << damaged;
    // The cut page's lost rows are what its ImageLength says it lacks.
    const std::string cut = PageObject(json.out, 2);
    const size_t heightAt = cut.find("\"height\": ");
    ASSERT_NE(heightAt, std::string::npos) << cut;
    const int height = std::stoi(cut.substr(heightAt + 10));
    ASSERT_GT(height, 0);
    ASSERT_LT(height, kRows);
    EXPECT_TRUE(Contains(cut, "\"damagedLines\": " + std::to_string(kRows - height) + ",")) << cut;

    const CliRun text = Cli({"info", "--all", file});
    const std::string facts = "A4, fine (196 lines per inch), 204 x 196 dots per inch, Group 3 1D";
    EXPECT_TRUE(Contains(text.out, "  page 1: 1728 x 40 pixels, " + facts + "\n")) << text.out;
    EXPECT_TRUE(Contains(
        text.out, "  page 2: 1728 x 36 pixels, " + facts + "; 4 lines damaged and dropped, at most 3 in a row\n"))
        << text.out;

    const std::string page2 = "quillon-cli: " + file + ": page 2: 4 damaged lines dropped (at most 3 in a row)\n";
    const std::string page3 = "quillon-cli: " + file + ": page 3: ";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> noted;
        std::vector<std::string> notNoted;
    };
    const Case cases[] = {
        {{"render", "--page", "1", file, "-o", dir.File("p1.pbm")}, {}, {"page"}},
        {{"render", "--page", "2", file, "-o", dir.File("p2.pbm")}, {page2}, {"page 1", "page 3"}},
        {{"render", "--all", file, "-o", dir.File("all.pbm")}, {page2, page3}, {"page 1"}},
        {{"convert", file, "-o", dir.File("out.pdf")}, {page2, page3}, {"page 1"}},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0] << " " << r.err;
        for (const std::string& line : c.noted) EXPECT_TRUE(Contains(r.err, line)) << r.err;
        for (const std::string& word : c.notNoted) EXPECT_FALSE(Contains(r.err, word)) << r.err;
    }
    // Once for each damaged page, whatever else is said.
    const CliRun all = Cli({"render", "--all", file, "-o", dir.File("again.pbm")});
    EXPECT_EQ(all.err.find(page2), all.err.rfind(page2)) << all.err;
}

// A TIFF file long enough to be checked by workers beside the
// conversion: each damaged page is noted once, in page order, whichever
// worker decoded it; --no-check leaves the coded pages unread.
TEST(InfoCli, ManyPagesAreCheckedInOrderBesideTheConversion) {
    TempDir dir;
    const std::string file = dir.File("long.tif");
    const PixelRows rows = PatternRows(1728, kRows, 9);
    const std::vector<uint8_t> clean = G3WithDamagedRows(rows, 1, {});
    const std::vector<uint8_t> damaged = G3WithDamagedRows(rows, 1, {5, 6});
    const std::set<int> damagedPages = {3, 17, 18, 40};
    TiffBuilder b;
    for (int i = 1; i <= 48; ++i) b.AddPage(G3Page(damagedPages.count(i) ? damaged : clean));
    WriteFileBytes(file, b.Build());

    const CliRun checked = Cli({"convert", file, "-o", dir.File("out.pdf")});
    ASSERT_EQ(checked.status, 0) << checked.err;
    std::string expected;
    for (int page : damagedPages) {
        expected += "quillon-cli: " + file + ": page " + std::to_string(page) +
                    ": 2 damaged lines dropped (at most 2 in a row)\n";
    }
    EXPECT_EQ(checked.err, expected);

    const CliRun unchecked = Cli({"convert", "--no-check", file, "-o", dir.File("fast.pdf")});
    EXPECT_EQ(unchecked.status, 0) << unchecked.err;
    EXPECT_EQ(unchecked.err, "");
    EXPECT_EQ(ReadFileBytes(dir.File("fast.pdf")).size(), ReadFileBytes(dir.File("out.pdf")).size());
}

// Headerless data is decoded whole and cut into pages later; its drops
// go with the page whose rows they fall among, and the rule is the page
// decoder's: each overlong Group 3 line is one line.
TEST(InfoCli, RawStreamDamageGoesWithItsPage) {
    struct Case {
        int k;
        int height;
        std::string damage;
        std::string note;
    };
    // In 2D, row 80 is 1D and takes 81 to 83 with it; row 150 takes 151.
    const Case cases[] = {
        {1, 197, "\"damagedLines\": 3, \"longestDamagedRun\": 2, \"firstDamagedRow\": 80",
         "3 damaged lines dropped (at most 2 in a row)"},
        {4, 194, "\"damagedLines\": 6, \"longestDamagedRun\": 4, \"firstDamagedRow\": 80",
         "6 damaged lines dropped (at most 4 in a row)"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string file = dir.File("damaged.g3");
        WriteFileBytes(file, G3WithDamagedRows(PatternRows(1728, 200, 8), c.k, {80, 81, 150}));
        const CliRun json = Cli({"info", "--json", file});
        ASSERT_EQ(json.status, 0) << json.err;
        EXPECT_TRUE(Contains(json.out, "\"height\": " + std::to_string(c.height) + ",")) << json.out;
        EXPECT_TRUE(Contains(json.out, c.damage)) << json.out;
        const CliRun converted = Cli({"convert", file, "-o", dir.File("raw.tif")});
        EXPECT_EQ(converted.status, 0);
        EXPECT_EQ(converted.err, "quillon-cli: " + file + ": page 1: " + c.note + "\n");
    }
}

// A clean file gets no note and no damage clause.
TEST(InfoCli, CleanFilesSayNothingOfDamage) {
    TempDir dir;
    TiffBuilder b;
    b.AddPage(G3Page(G3WithDamagedRows(PatternRows(1728, kRows, 2), 1, {})));
    WriteFileBytes(dir.File("clean.tif"), b.Build());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", dir.File("clean.tif"), "-o", dir.File("c.pbm")},
          {"convert", dir.File("clean.tif"), "-o", dir.File("c.pdf")}}) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "") << args[0];
    }
    const CliRun text = Cli({"info", dir.File("clean.tif")});
    EXPECT_FALSE(Contains(text.out, "damaged")) << text.out;
}

// The page's facts in words: the paper from the width, the fax name of
// the vertical resolution, the unit, the coding and a rare bit order.
TEST(InfoCli, PagesAreDescribedInWords) {
    struct Case {
        uint32_t width;
        uint32_t xres;
        uint32_t yres;
        uint16_t unit;
        uint16_t compression;
        uint16_t fillOrder;
        std::string words;
        std::string json;
    };
    const Case cases[] = {
        {1728, 204, 98, 2, 4, 1, "1728 x 8 pixels, A4, normal (98 lines per inch), 204 x 98 dots per inch, Group 4\n",
         "\"paper\": \"A4\", \"verticalResolution\": \"normal\", \"resolutionUnitName\": \"inch\", "
         "\"codingText\": \"Group 4\""},
        {2048, 80, 77, 3, 4, 2,
         "2048 x 8 pixels, B4, fine (196 lines per inch), 80 x 77 dots per centimetre, Group 4, bits least "
         "significant first\n",
         "\"paper\": \"B4\", \"verticalResolution\": \"fine\", \"resolutionUnitName\": \"centimetre\""},
        {4864, 400, 400, 2, 1, 1,
         "4864 x 8 pixels, A3, superfine (400 lines per inch), 400 x 400 dots per inch, "
         "uncompressed\n",
         "\"paper\": \"A3\", \"verticalResolution\": \"superfine\""},
        {1000, 300, 300, 2, 32773, 1, "1000 x 8 pixels, 300 x 300 dots per inch, PackBits\n",
         "\"paper\": null, \"verticalResolution\": null, \"resolutionUnitName\": \"inch\", "
         "\"codingText\": \"PackBits\""},
        {1728, 204, 196, 1, 3, 1, "1728 x 8 pixels, A4, 204 x 196 (no unit), Group 3 1D\n",
         "\"verticalResolution\": null, \"resolutionUnitName\": \"none\""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const PixelRows rows = PatternRows(static_cast<int>(c.width), 8, 4);
        std::vector<uint8_t> strip;
        if (c.compression == 4) strip = Encode(rows, {.scheme = Scheme::kG4, .bitOrder = c.fillOrder});
        if (c.compression == 3) strip = Encode(rows, {.scheme = Scheme::kG3OneD});
        if (c.compression == 1) strip = PackRows(rows);
        if (c.compression == 32773) {
            // PackBits literal runs of at most 128 bytes.
            const std::vector<uint8_t> packed = PackRows(rows);
            const size_t stride = (c.width + 7) / 8;
            for (size_t at = 0; at < packed.size(); at += stride) {
                for (size_t run = 0; run < stride; run += 128) {
                    const size_t n = std::min<size_t>(128, stride - run);
                    strip.push_back(static_cast<uint8_t>(n - 1));
                    strip.insert(strip.end(), packed.begin() + static_cast<std::ptrdiff_t>(at + run),
                                 packed.begin() + static_cast<std::ptrdiff_t>(at + run + n));
                }
            }
        }
        TiffPageLayout page = FaxPage(c.width, 8, c.compression, 8, {strip});
        for (TiffField& f : page.fields) {
            if (f.tag == 282) f.values = {c.xres, 1};
            if (f.tag == 283) f.values = {c.yres, 1};
            if (f.tag == 296) f.values = {c.unit};
        }
        if (c.fillOrder != 1) page.fields.push_back({266, 3, {c.fillOrder}});
        TiffBuilder b;
        b.AddPage(page);
        const std::string file = dir.File("page" + std::to_string(c.width) + ".tif");
        WriteFileBytes(file, b.Build());
        const CliRun text = Cli({"info", file});
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_TRUE(Contains(text.out, "  page 1: " + c.words)) << text.out;
        const CliRun json = Cli({"info", "--json", file});
        EXPECT_TRUE(Contains(json.out, c.json)) << json.out;
        // The numbers stay as they were.
        EXPECT_TRUE(Contains(json.out, "\"xres\": " + std::to_string(c.xres) + ", \"yres\": " + std::to_string(c.yres) +
                                           ", \"unit\": " + std::to_string(c.unit)))
            << json.out;
    }
}

// The strings and fax counts of the TIFF tags: after the first line for
// the file (page 1's), under a page for what it says otherwise, and in
// JSON as "metadata" objects. A control character in a tag reaches no
// terminal, and JSON escapes it.
TEST(InfoCli, FaxMetadataIsShown) {
    const PixelRows rows = PatternRows(1728, 8, 6);
    auto page = [&](uint32_t badLines, uint32_t clean, uint32_t consecutive) {
        TiffPageLayout p = FaxPage(1728, 8, kCompressionG4, 8, {Encode(rows, {.scheme = Scheme::kG4})});
        p.fields.push_back(AsciiField(270, "Invoice \"7\"\x1b[31m"));
        p.fields.push_back(AsciiField(271, "Brindlecot"));
        p.fields.push_back(AsciiField(272, "FX-9"));
        p.fields.push_back(AsciiField(305, "FaxSrv 3.1"));
        p.fields.push_back(AsciiField(306, "2026:12:31 10:00:00"));
        p.fields.push_back(AsciiField(315, "Front desk"));
        p.fields.push_back({326, 4, {badLines}});
        p.fields.push_back({327, 3, {clean}});
        p.fields.push_back({328, 3, {consecutive}});
        return p;
    };
    TiffBuilder b;
    b.AddPage(page(0, 0, 0));
    b.AddPage(page(23, 2, 7));
    TempDir dir;
    const std::string file = dir.File("meta.tif");
    WriteFileBytes(file, b.Build());

    const CliRun text = Cli({"info", "--all", file});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::string expected = file +
                                 ": kind 16 (TIFF), 2 pages\n"
                                 "  ImageDescription: Invoice \"7\"?[31m\n"
                                 "  Make: Brindlecot\n"
                                 "  Model: FX-9\n"
                                 "  Software: FaxSrv 3.1\n"
                                 "  DateTime: 2026:12:31 10:00:00\n"
                                 "  Artist: Front desk\n"
                                 "  BadFaxLines: 0\n"
                                 "  CleanFaxData: 0 (no damaged lines)\n"
                                 "  ConsecutiveBadFaxLines: 0\n"
                                 "  page 1: ";
    EXPECT_EQ(text.out.substr(0, expected.size()), expected) << text.out;
    EXPECT_TRUE(Contains(text.out,
                         "Group 4\n    BadFaxLines: 23\n"
                         "    CleanFaxData: 2 (damaged lines present, not regenerated)\n"
                         "    ConsecutiveBadFaxLines: 7\n"))
        << text.out;

    const CliRun json = Cli({"info", "--all", "--json", file});
    Json parsed(json.out);
    EXPECT_TRUE(parsed.Valid()) << json.out;
    EXPECT_EQ(parsed.StringAt("ImageDescription"), std::optional<std::string>("Invoice \"7\"\x1b[31m"));
    EXPECT_TRUE(Contains(json.out,
                         "\"metadata\": {\"ImageDescription\": \"Invoice \\\"7\\\"\\u001b[31m\", "
                         "\"Make\": \"Brindlecot\", \"Model\": \"FX-9\", \"Software\": \"FaxSrv 3.1\", "
                         "\"DateTime\": \"2026:12:31 10:00:00\", \"Artist\": \"Front desk\", "
                         "\"BadFaxLines\": 0, \"CleanFaxData\": 0, \"ConsecutiveBadFaxLines\": 0}"))
        << json.out;
    EXPECT_TRUE(Contains(PageObject(json.out, 1),
                         "\"BadFaxLines\": 23, \"CleanFaxData\": 2, "
                         "\"ConsecutiveBadFaxLines\": 7}"))
        << json.out;
    // The PDF keeps them for the whole file: page 1's strings, the damaged
    // lines of every page summed, the longest run and the worst state.
    const CliRun pdf = Cli({"convert", file, "-o", dir.File("meta.pdf")});
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    const std::string written = Slurp(dir.File("meta.pdf"));
    for (const char* entry : {"/Creator (FaxSrv 3.1)", "/BadFaxLines (23)", "/CleanFaxData (2)",
                              "/ConsecutiveBadFaxLines (7)", "/Subject (Brindlecot FX-9)"}) {
        EXPECT_TRUE(Contains(written, entry)) << entry;
    }
    // A file without such tags has an empty object.
    WriteFileBytes(dir.File("plain.tif"), DamagedTiff());
    const CliRun plain = Cli({"info", "--json", dir.File("plain.tif")});
    EXPECT_TRUE(Contains(plain.out, "\"metadata\": {}")) << plain.out;
}

// Any file name gives valid JSON, and the name comes back by the rule of
// info's help: a name that is UTF-8 is "path" itself; one that is not
// has its bytes in "pathBytes", and "path" shows it with U+FFFD.
TEST(InfoCli, JsonIsValidForEveryName) {
    TempDir dir;
    const std::vector<uint8_t> tiff = [] {
        TiffBuilder b;
        b.AddPage(FaxPage(1728, 8, kCompressionG4, 8, {Encode(PatternRows(1728, 8, 1), {.scheme = Scheme::kG4})}));
        return b.Build();
    }();
    struct Case {
        std::string name;
        bool utf8;
    };
    const Case cases[] = {
        {"plain.tif", true},
        {"caf\xc3\xa9 \"quoted\" back\\slash\nnew line\ttab.tif", true},
        {"bad \xff\xfe \"q\" \\ \n.tif", false},
        // Overlong, surrogate, past U+10FFFF, cut short: none is UTF-8.
        {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82.tif", false},
        {"emoji \xf0\x9f\x93\xa0.tif", true},
    };
    for (const Case& c : cases) {
        const std::string file = dir.File(c.name);
        WriteFileBytes(file, tiff);
        const CliRun r = Cli({"info", "--json", file});
        ASSERT_EQ(r.status, 0) << r.err;
        Json json(r.out);
        ASSERT_TRUE(json.Valid()) << r.out;
        EXPECT_EQ(NameOf(json), file) << r.out;
        EXPECT_EQ(json.StringAt("pathBytes").has_value(), !c.utf8) << r.out;
        if (!c.utf8) {
            EXPECT_TRUE(Contains(*json.StringAt("path"), "\xef\xbf\xbd")) << r.out;
        }
        // Text info names the file with its control characters shown as '?'.
        const CliRun text = Cli({"info", file});
        EXPECT_EQ(text.out.find('\n'), text.out.find(": kind 16") + std::string(": kind 16 (TIFF), 1 page").size())
            << text.out;
    }
}

}  // namespace
}  // namespace quillon::testing
