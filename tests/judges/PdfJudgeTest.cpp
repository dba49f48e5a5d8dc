// PDF output judged by tools that share no code with this program: qpdf
// checks the file's structure, poppler's pdfinfo its pages and their
// sizes, poppler's pdfimages decodes each page's image (which must be the
// page this program shows, pixel for pixel), and Ghostscript renders
// each page at the page's own resolution.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "codec/BitReversal.h"
#include "container/PackBits.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "document/PdfOutput.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"
#include "tests/support/TiffBuilder.h"

namespace quillon::testing {
namespace {

// A page as this program shows it, with its size in points.
struct ExpectedPage {
    // One entry per image row from the top, with 1 for a black pixel, as ExpectSameRendering
    // relies on when it counts ink.
    PixelRows rows;
    double widthPoints = 0;
    double heightPoints = 0;
};

// Size is pixels times 72 over dots per inch: 1728 columns at 204 give 609.88 points, and 1100
// rows at 98 give 808.16.
ExpectedPage ExpectedOf(const BilevelPage& page) {
    ExpectedPage e;
    e.rows = RowsOf(page);
    // A page without a resolution counts as 200 dots per inch across, and a missing vertical value
    // takes the horizontal one, so neither division below can be by zero.
    double x = page.xResolution > 0 ? page.xResolution : 200;
    double y = page.yResolution > 0 ? page.yResolution : x;
    // Unit 3 is TIFF's centimetre: 100 dots per centimetre become 254 per inch.
    if (page.resolutionUnit == 3) {
        x *= 2.54;
        y *= 2.54;
    }
    e.widthPoints = page.width * 72.0 / x;
    e.heightPoints = page.height * 72.0 / y;
    return e;
}

// A file that cannot be opened reads as empty text, without an error of its own.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// qpdf --check without an error or a warning.
void ExpectQpdfClean(const TempDir& dir, const std::string& pdf) {
    const std::string report = dir.File("qpdf.txt");
    // EXPECT and not ASSERT, so the two text checks below still run and show the report when qpdf
    // fails. Both output streams go into the report because warnings and results may arrive on
    // either.
    EXPECT_TRUE(RunCommand("qpdf --check '" + pdf + "' >'" + report + "' 2>&1")) << ReadText(report);
    const std::string text = ReadText(report);
    EXPECT_NE(text.find("No syntax or stream encoding errors"), std::string::npos) << text;
    EXPECT_EQ(text.find("WARNING"), std::string::npos) << text;
}

// pdfinfo's page count and each page's size.
void ExpectPdfinfoSizes(const TempDir& dir, const std::string& pdf, const std::vector<ExpectedPage>& pages) {
    const std::string report = dir.File("pdfinfo.txt");
    // With an explicit page range pdfinfo prints a "Page n size:" line for each page of the range,
    // which the loop below parses; without the range it prints one unnumbered size.
    ASSERT_TRUE(RunCommand("pdfinfo -f 1 -l " + std::to_string(pages.size()) + " '" + pdf + "' >'" + report + "' 2>&1"))
        << ReadText(report);
    std::istringstream lines(ReadText(report));
    std::string line;
    // Stays -1 when no "Pages:" line turns up, which can't equal a page count and so fails the
    // check below.
    int count = -1;
    std::vector<std::pair<double, double>> sizes;
    while (std::getline(lines, line)) {
        int number = 0;
        double w = 0, h = 0;
        // Skips the six characters of "Pages:"; atoi passes over the padding blanks itself.
        if (line.rfind("Pages:", 0) == 0) count = std::atoi(line.c_str() + 6);
        // A blank in the format matches a run of blanks of whatever length, so the padded page
        // number parses too. The number is read just to recognise the line; sizes are kept in the
        // order printed.
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf pts", &number, &w, &h) == 3) sizes.emplace_back(w, h);
    }
    // These two must be ASSERTs: the loop below indexes sizes by page and would run past its end
    // if lines were missing.
    ASSERT_EQ(count, static_cast<int>(pages.size())) << ReadText(report);
    ASSERT_EQ(sizes.size(), pages.size()) << ReadText(report);
    for (size_t i = 0; i < pages.size(); ++i) {
        // Half a point of slack takes up the rounding in the PDF's page size and in pdfinfo's
        // printout.
        EXPECT_NEAR(sizes[i].first, pages[i].widthPoints, 0.5) << "page " << i;
        EXPECT_NEAR(sizes[i].second, pages[i].heightPoints, 0.5) << "page " << i;
    }
}

// pdfimages decodes each page's one image to the page shown here.
void ExpectPdfimagesPixels(const TempDir& dir, const std::string& pdf, const std::vector<ExpectedPage>& pages) {
    // pdfimages appends a dash, a three-digit number counted from 0 and the extension, so page 0
    // is expected in image-000.pbm. Numbers match pages just as long as a page holds one image.
    const std::string prefix = dir.File("image");
    ASSERT_TRUE(RunCommand("pdfimages '" + pdf + "' '" + prefix + "'"));
    for (size_t i = 0; i < pages.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "-%03zu.pbm", i);
        PixelRows rows;
        ASSERT_TRUE(ReadPbm(prefix + name, rows)) << "page " << i;
        EXPECT_EQ(FirstDifference(pages[i].rows, rows), "") << "page " << i;
        std::remove((prefix + name).c_str());
    }
    char extra[32];
    // Probes the number after the last page: with two pages, image-002.pbm must not exist. A
    // second image on an earlier page would shift the numbering and be caught here as well.
    std::snprintf(extra, sizeof extra, "-%03zu.pbm", pages.size());
    EXPECT_FALSE(std::ifstream(prefix + extra).good()) << "more images than pages";
}

// A page size in points that is not whole pixels at the resolution
// rounds up to one more row or column, which must stay white.
void ExpectSameRendering(const PixelRows& expected, PixelRows rendered, size_t page) {
    // Just one surplus row is forgiven. Two or more are left in place for FirstDifference to
    // report. The rendering is taken by value, so trimming it leaves the caller's rows alone.
    if (rendered.size() == expected.size() + 1) {
        EXPECT_EQ(std::count(rendered.back().begin(), rendered.back().end(), 1), 0) << "page " << page;
        rendered.pop_back();
    }
    // The width is judged by the first row, after the surplus row is gone, and then one column is
    // dropped throughout. The tests for empty pages guard the two [0] accesses.
    if (!expected.empty() && !rendered.empty() && rendered[0].size() == expected[0].size() + 1) {
        for (PixelRow& row : rendered) {
            EXPECT_EQ(row.back(), 0) << "page " << page;
            row.pop_back();
        }
    }
    EXPECT_EQ(FirstDifference(expected, rendered), "") << "Ghostscript page " << page;
}

// Ghostscript renders each page at the page's resolution, without a word
// of complaint, to the page's pixels.
void ExpectGhostscriptRenders(const TempDir& dir, const std::string& pdf, const std::vector<ExpectedPage>& pages) {
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string out = dir.File("gs.pbm");
        const std::string log = dir.File("gs.txt");
        // Ghostscript counts pages from 1, while the failure messages here use the index from 0.
        const std::string page = std::to_string(i + 1);
        // The resolution that makes the page as written (in hundredths of a
        // point) exactly the image's pixels.
        const size_t width = pages[i].rows.empty() ? 0 : pages[i].rows[0].size();
        char resolution[64];
        // Works back from the rounded page size, not from the nominal resolution. 1728 columns at
        // 204 dots per inch are 609.88235 points, written as 609.88, and 1728 * 72 / 609.88 gives
        // 204.0008. Rendering at a plain 204 would make the page a fraction under 1728 pixels
        // wide. Four decimals keep that correction.
        std::snprintf(
            resolution, sizeof resolution, "%.4fx%.4f",
            static_cast<double>(width) * 72.0 / (std::round(pages[i].widthPoints * 100) / 100),
            static_cast<double>(pages[i].rows.size()) * 72.0 / (std::round(pages[i].heightPoints * 100) / 100));
        // The first and last page are the same, so the output holds one page and can reuse one
        // file name. Both output streams land in the log for the check below.
        ASSERT_TRUE(RunCommand(std::string("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pbmraw -r") + resolution +
                               " -dFirstPage=" + page + " -dLastPage=" + page + " -o '" + out + "' '" + pdf + "' >'" +
                               log + "' 2>&1"))
            << ReadText(log);
        // With -q a good run prints nothing, so a single line in the log, such as a font or syntax
        // warning, fails the page even if the pixels match.
        EXPECT_EQ(ReadText(log), "") << "page " << i;
        PixelRows rows;
        ASSERT_TRUE(ReadPbm(out, rows));
        ExpectSameRendering(pages[i].rows, rows, i);
    }
}

// Works in a temporary folder of its own, so the fixed report and image names can't collide with
// the caller's files or with an earlier call. An ASSERT that fails inside one of the helpers
// returns from that helper alone, so the remaining judges still run and report.
void JudgePdf(const std::string& pdf, const std::vector<ExpectedPage>& pages) {
    TempDir dir;
    ExpectQpdfClean(dir, pdf);
    ExpectPdfinfoSizes(dir, pdf, pages);
    ExpectPdfimagesPixels(dir, pdf, pages);
    ExpectGhostscriptRenders(dir, pdf, pages);
}

// Expands to four statements, the last without its semicolon, which the caller supplies. It
// therefore belongs at the top of a test body and not under an if without braces.
#define QUILLON_REQUIRE_PDF_JUDGES()   \
    QUILLON_REQUIRE_TOOL("qpdf");      \
    QUILLON_REQUIRE_TOOL("pdfinfo");   \
    QUILLON_REQUIRE_TOOL("pdfimages"); \
    QUILLON_REQUIRE_TOOL("gs")

// Opens `path`, converts it to PDF, and gives the pages shown here.
struct Converted {
    // 0 is success. Otherwise it is the code from ConvertToPdf, or -100 when the file did not
    // open.
    int result = 0;
    std::vector<ExpectedPage> pages;
    ConversionReport report;
};

// Converts first and then loads the pages again from the same document, so the expected pixels are
// what the program shows and not what was drawn into the source. With options that split, `pdf` is
// the base name from which the page files are named.
Converted ConvertFile(const std::string& path, FaxFileKind kind, const std::string& pdf, const PdfOptions& options) {
    // Declared before the document so that it is destroyed after it; the document has been handed
    // this folder and may use it until its own end.
    ScratchFolder scratch;
    FaxDocument doc;
    doc.SetScratchFolder(scratch);
    Converted c;
    if (doc.Open(path, kind) != 0) {
        // Leaves pages and report at their defaults, so callers must check result before they look
        // at either.
        c.result = -100;
        return c;
    }
    c.result = doc.ConvertToPdf(pdf, kind, options);
    // Copied straight after the conversion, before the page loads below touch the document again.
    c.report = doc.LastConversion();
    for (int i = 0; i < doc.pageCount; ++i) {
        doc.LoadPage(kind, i);
        // Pages without an image are left out, so this list can be shorter than pageCount, and its
        // index is the page's place in the PDF only if the conversion leaves out the same pages.
        if (doc.HasImage()) c.pages.push_back(ExpectedOf(doc.page));
    }
    return c;
}

// --- Every sample family -------------------------------------------------

class SamplePdfJudge : public ::testing::TestWithParam<const char*> {};

TEST_P(SamplePdfJudge, EveryPageGoesInAsShown) {
    QUILLON_REQUIRE_PDF_JUDGES();
    TempDir dir;
    const std::string source = std::string(QUILLON_SAMPLE_DIR) + "/" + GetParam();
    const FaxFileKind kind = ClassifyFile(source);
    // Runs both codings on the same source: the default one and the one that asks for Group 4.
    // They get separate file names in the shared folder.
    for (bool groupFour : {false, true}) {
        const std::string pdf = dir.File(groupFour ? "g4.pdf" : "out.pdf");
        const Converted c = ConvertFile(source, kind, pdf, PdfOptions{groupFour, false});
        ASSERT_EQ(c.result, 0) << GetParam();
        // Without this check a file from which no page could be shown would pass, since the
        // judges' loops would have nothing to compare.
        ASSERT_FALSE(c.pages.empty());
        EXPECT_EQ(c.report.pagesWritten, static_cast<int>(c.pages.size()));
        // The judges know just page numbers, so the trace adds the sample's name and the coding to
        // whatever they report in this round.
        SCOPED_TRACE(std::string(GetParam()) + (groupFour ? " --g4" : ""));
        JudgePdf(pdf, c.pages);
    }
}

// The last argument makes the test names. googletest accepts just letters, digits and underscores
// there, so "test-page-fine.g3" becomes "test_page_fine_g3". Two samples that differ in
// punctuation alone would get the same name, which googletest refuses.
INSTANTIATE_TEST_SUITE_P(Samples, SamplePdfJudge,
                         ::testing::Values("test-page-2pages-kofax.ds", "test-page-2pages.apf", "test-page-2pages.bfx",
                                           "test-page-2pages.dcx", "test-page-2pages.fxs", "test-page-2pages.qfx",
                                           "test-page-2pages.qln", "test-page-3pages-g4.tif", "test-page-3pages.g3f",
                                           "test-page-faxwizard.fmf", "test-page-fine-lsb.g3", "test-page-fine.g3",
                                           "test-page-imagemagick.bmp", "test-page-imagemagick.cal",
                                           "test-page-normal.g4", "test-page-strips.ig4", "test-page-xerox.ed",
                                           "test-page-zetafax.g3n"),
                         [](const ::testing::TestParamInfo<const char*>& sample) {
                             std::string name = sample.param;
                             for (char& ch : name) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// --- TIFF codings made by Ghostscript and tiffcp -------------------------

struct TiffPdfCase {
    const char* name;
    const char* device;      // Ghostscript's TIFF device
    const char* resolution;  // normal 204x98 or fine 204x196
    const char* tiffcp;      // options for a rewrite by tiffcp, or nullptr
    // Passed on as the first PdfOptions field, asking for Group 4 in the PDF whatever the source's
    // coding.
    bool groupFour;
};

void PrintTo(const TiffPdfCase& c, std::ostream* os) { *os << c.name; }

class TiffPdfJudge : public ::testing::TestWithParam<TiffPdfCase> {};

TEST_P(TiffPdfJudge, PagesGoInAsShown) {
    QUILLON_REQUIRE_PDF_JUDGES();
    QUILLON_REQUIRE_TOOL("tiffcp");
    const TiffPdfCase& c = GetParam();
    TempDir dir;
    const std::string page = FixturePath("judge-page.ps");
    // Both pairs describe the same paper: 1100 rows at 98 per inch and 2200 rows at 196 are each
    // about 11.2 inches.
    const std::string height = std::string(c.resolution) == "204x98" ? "1100" : "2200";
    std::string source = dir.File("gs.tif");
    // The fixture is named twice, and the output name has no page number in it, so Ghostscript
    // writes one TIFF of two pages.
    ASSERT_TRUE(RunCommand(std::string("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=") + c.device + " -r" + c.resolution +
                           " -g1728x" + height + " -sOutputFile=" + source + " " + page + " " + page));
    // tiffcp supplies what the Ghostscript devices are not asked for here: reversed bits, fill
    // bits before EOLs, big-endian files and many strips. From here on source names the rewritten
    // file.
    if (c.tiffcp != nullptr) {
        const std::string rewritten = dir.File("tiffcp.tif");
        ASSERT_TRUE(RunCommand(std::string("tiffcp ") + c.tiffcp + " " + source + " " + rewritten));
        source = rewritten;
    }
    const std::string pdf = dir.File("out.pdf");
    const Converted converted = ConvertFile(source, kKindTiff, pdf, PdfOptions{c.groupFour, false});
    ASSERT_EQ(converted.result, 0);
    ASSERT_EQ(converted.pages.size(), 2u);
    JudgePdf(pdf, converted.pages);
}

// Where tiffcp gets a "-c" option, the device matters little, as the page is decoded and coded
// anew. "-r" sets the rows per strip: 1100 rows at 100 make 11 full strips, while 2200 rows at 33
// make 66 full strips and a last one of 22 rows.
INSTANTIATE_TEST_SUITE_P(
    GhostscriptAndTiffcp, TiffPdfJudge,
    ::testing::Values(TiffPdfCase{"g4_normal", "tiffg4", "204x98", nullptr, false},
                      TiffPdfCase{"g4_fine", "tiffg4", "204x196", nullptr, false},
                      TiffPdfCase{"g3_1d", "tiffg3", "204x98", nullptr, false},
                      TiffPdfCase{"g3_2d_fine", "tiffg32d", "204x196", nullptr, false},
                      TiffPdfCase{"g3_1d_as_g4", "tiffg3", "204x98", nullptr, true},
                      TiffPdfCase{"g3_2d_as_g4", "tiffg32d", "204x196", nullptr, true},
                      TiffPdfCase{"mh", "tiffcrle", "204x98", nullptr, false},
                      TiffPdfCase{"mh_as_g4", "tiffcrle", "204x98", nullptr, true},
                      TiffPdfCase{"packbits", "tiffpack", "204x98", nullptr, false},
                      TiffPdfCase{"g4_lsb_first", "tiffg4", "204x98", "-f lsb2msb", false},
                      TiffPdfCase{"g3_lsb_first", "tiffg3", "204x196", "-f lsb2msb", false},
                      TiffPdfCase{"g3_fill", "tiffg4", "204x98", "-c g3:1d:fill", false},
                      TiffPdfCase{"g3_2d_fill", "tiffg4", "204x196", "-c g3:2d:fill", false},
                      TiffPdfCase{"g3_2d_fill_lsb_first", "tiffg4", "204x196", "-c g3:2d:fill -f lsb2msb", false},
                      TiffPdfCase{"g4_big_endian", "tiffg4", "204x98", "-B", false},
                      TiffPdfCase{"g4_strips", "tiffg4", "204x98", "-r 100", false},
                      TiffPdfCase{"g3_strips", "tiffg3", "204x196", "-r 100", false},
                      TiffPdfCase{"packbits_strips", "tiffpack", "204x98", "-r 100", false},
                      TiffPdfCase{"uncompressed", "tiffg4", "204x98", "-c none", false},
                      TiffPdfCase{"uncompressed_strips", "tiffg4", "204x196", "-c none -r 33", false}),
    [](const ::testing::TestParamInfo<TiffPdfCase>& tiffCase) { return std::string(tiffCase.param.name); });

// --- Pages built tag by tag: pixel sense, bit order, strips, damage ------

struct BuiltCase {
    const char* name;
    // Chooses the coder, while compression below is what the tag says. Nothing checks one against
    // the other, so a new case must keep the two in step.
    Scheme scheme;         // unused for PackBits
    uint16_t compression;  // 2, 3, 4 or 32773
    // The T4Options tag: 1 is two-dimensional coding, 4 is fill bits that end EOLs on a byte
    // boundary, 5 is both. CodeStrip looks at the 4 alone; two-dimensional rows come from scheme,
    // which must agree with the 1.
    uint32_t t4Options;
    // 0 is min-is-white, 1 is min-is-black. The fax codings get the same coded bytes under either
    // value, so there the tag alone turns the page's sense round. PackBits rows are packed to suit
    // the tag.
    uint16_t photometric;
    // 1 is most significant bit first, 2 least. The PackBits branch of CodeStrip returns before
    // the bits are turned round, so PackBits cases must keep 1.
    uint16_t fillOrder;
    int rowsPerStrip;  // 0: one strip
    bool endCode;      // RTC / EOFB after the last row
    int keepPercent;   // of the last strip's bytes (0: all), as in a file cut short
    bool groupFour;
    uint32_t extraRows;  // ImageLength past the rows coded
};

void PrintTo(const BuiltCase& c, std::ostream* os) { *os << c.name; }

// The rows of one strip coded as the case asks, in the case's bit order.
std::vector<uint8_t> CodeStrip(const BuiltCase& c, const PixelRows& rows) {
    std::vector<uint8_t> bytes;
    if (c.compression == 32773) {
        // Min-is-white rows store black as 1 bits, min-is-black rows white.
        const std::vector<uint8_t> packed = PackRows(rows, c.photometric == 0 ? 1 : 0);
        const size_t rowBytes = (rows[0].size() + 7) / 8;
        // PackBits grows data by at most one byte in 128, so twice the size is ample, and the 16
        // covers very short strips. A full page is 300 rows of 216 bytes, 64800 in all, and gets a
        // buffer of 129616.
        bytes.resize(packed.size() * 2 + 16);
        const int64_t n = PackBitsRows(packed.data(), packed.size(), bytes.data(), bytes.size(), rowBytes);
        // Cuts the buffer to the bytes written; a result of zero or less leaves the strip empty.
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return bytes;
    }
    EncodeOptions o;
    o.scheme = c.scheme;
    o.byteAlignedEol = (c.t4Options & 4) != 0;
    // One flag sets both end codes, because RTC belongs to Group 3 and EOFB to Group 4.
    o.rtc = c.endCode;
    o.eofb = c.endCode;
    bytes = Encode(rows, o);
    // The coder's output is mirrored within each byte, after coding is complete; the order of the
    // bytes stays as it was.
    if (c.fillOrder == 2) {
        for (uint8_t& b : bytes) b = kBitReversal[b];
    }
    return bytes;
}

// Builds pages of 1728 by 300 pixels, codes them strip by strip and corrects the tags of a
// standard fax page to fit the case.
std::vector<uint8_t> BuildCaseFile(const BuiltCase& c, int pages) {
    TiffBuilder builder;
    for (int p = 0; p < pages; ++p) {
        const int width = 1728;
        const int height = 300;
        // The seed differs from page to page, 31 and then 32, so pages swapped or repeated in the
        // PDF would show up as different pixels.
        const PixelRows rows = PatternRows(width, height, static_cast<uint32_t>(31 + p));
        std::vector<std::vector<uint8_t>> strips;
        const int per = c.rowsPerStrip > 0 ? c.rowsPerStrip : height;
        // With 64 rows per strip the 300 rows split at 0, 64, 128, 192 and 256, and the last strip
        // has 44 rows; std::min stops it at the page's end.
        for (int y = 0; y < height; y += per) {
            const PixelRows part(rows.begin() + y, rows.begin() + std::min(height, y + per));
            strips.push_back(CodeStrip(c, part));
        }
        // Cut before FaxPage gets the strips, so the layout is made from the shortened data. At 60
        // percent a strip of 1000 bytes keeps its first 600, which also takes away the end code.
        if (c.keepPercent > 0) strips.back().resize(strips.back().size() * static_cast<size_t>(c.keepPercent) / 100);
        // Here the claimed length may part from the data: with 200000 extra rows the tag says
        // 200300, while 300 rows were coded and the rows per strip stay at 300.
        TiffPageLayout page = FaxPage(width, height + c.extraRows, c.compression, static_cast<uint32_t>(per), strips);
        for (TiffField& f : page.fields) {
            // 262 is PhotometricInterpretation and 283 YResolution, a rational given as numerator
            // and denominator. Changing the second page's value shows whether page sizes are
            // worked out page by page.
            if (f.tag == 262) f.values = {c.photometric};
            if (f.tag == 283) f.values = {p == 0 ? 98u : 196u, 1};  // a normal page, then a fine one
        }
        std::vector<TiffField> extra;
        // FillOrder is left out when it is 1, TIFF's default, so those cases also cover files
        // without the tag. Type 3 is a 16-bit value, type 4 a 32-bit one.
        if (c.fillOrder != 1) extra.push_back({266, 3, {c.fillOrder}});
        if (c.compression == 3) extra.push_back({292, 4, {c.t4Options}});
        // TIFF wants a directory's entries in ascending tag order, so a new field goes in before
        // the first with a higher tag, or at the end if there is none. The place is looked up
        // afresh for each field because an insert invalidates iterators into the vector.
        for (const TiffField& f : extra) {
            auto at =
                std::find_if(page.fields.begin(), page.fields.end(), [&](const TiffField& g) { return g.tag > f.tag; });
            page.fields.insert(at, f);
        }
        builder.AddPage(page);
    }
    return builder.Build();
}

class BuiltPdfJudge : public ::testing::TestWithParam<BuiltCase> {};

TEST_P(BuiltPdfJudge, PagesGoInAsShown) {
    QUILLON_REQUIRE_PDF_JUDGES();
    const BuiltCase& c = GetParam();
    TempDir dir;
    const std::string source = dir.File("built.tif");
    ASSERT_TRUE(WriteFileBytes(source, BuildCaseFile(c, 2)));
    const std::string pdf = dir.File("out.pdf");
    const Converted converted = ConvertFile(source, kKindTiff, pdf, PdfOptions{c.groupFour, false});
    ASSERT_EQ(converted.result, 0);
    // Damaged files must still give both pages: cut data or an overlong length may change what a
    // page shows, but must not lose the page.
    ASSERT_EQ(converted.pages.size(), 2u);
    JudgePdf(pdf, converted.pages);
}

// The expected pages come from the document and not from PatternRows. For the cut and overlong
// cases the judges therefore check that the PDF agrees with the program's own reading of the
// damage.
INSTANTIATE_TEST_SUITE_P(
    TagByTag, BuiltPdfJudge,
    ::testing::Values(BuiltCase{"g4_min_is_black", Scheme::kG4, 4, 0, 1, 1, 0, true, 0, false, 0},
                      BuiltCase{"g4_min_is_black_lsb_first", Scheme::kG4, 4, 0, 1, 2, 0, true, 0, false, 0},
                      BuiltCase{"g4_without_eofb", Scheme::kG4, 4, 0, 0, 1, 0, false, 0, false, 0},
                      BuiltCase{"g4_cut_short", Scheme::kG4, 4, 0, 0, 1, 0, true, 60, false, 0},
                      BuiltCase{"g4_strips_min_is_black", Scheme::kG4, 4, 0, 1, 2, 64, true, 0, false, 0},
                      BuiltCase{"g3_min_is_black", Scheme::kG3OneD, 3, 0, 1, 1, 0, true, 0, false, 0},
                      BuiltCase{"g3_fill_lsb_first_min_is_black", Scheme::kG3OneD, 3, 4, 1, 2, 0, true, 0, false, 0},
                      BuiltCase{"g3_2d_fill_without_rtc", Scheme::kG3TwoD, 3, 5, 0, 1, 0, false, 0, false, 0},
                      BuiltCase{"g3_2d_min_is_black_as_g4", Scheme::kG3TwoD, 3, 1, 1, 2, 0, true, 0, true, 0},
                      BuiltCase{"g3_cut_short", Scheme::kG3OneD, 3, 0, 0, 1, 0, true, 45, false, 0},
                      // Tags claiming far more rows than the data could hold.
                      BuiltCase{"g4_length_past_its_data", Scheme::kG4, 4, 0, 0, 1, 0, true, 0, false, 200000},
                      BuiltCase{"g3_length_past_its_data", Scheme::kG3OneD, 3, 0, 1, 1, 0, true, 0, false, 90000},
                      BuiltCase{"mh_min_is_black_lsb_first", Scheme::kMhByteAligned, 2, 0, 1, 2, 0, false, 0, false, 0},
                      BuiltCase{"packbits_min_is_black", Scheme::kG4, 32773, 0, 1, 1, 0, false, 0, false, 0},
                      BuiltCase{"packbits_min_is_white_strips", Scheme::kG4, 32773, 0, 0, 1, 50, false, 0, false, 0}),
    [](const ::testing::TestParamInfo<BuiltCase>& built) { return std::string(built.param.name); });

// --- Split, merge, and what the document says of itself ------------------

std::string MakeGhostscriptTiff(const TempDir& dir, const std::string& name, int pages) {
    // Puts the same fixture page in `pages` times. EXPECT is used because googletest's ASSERT
    // macros work just in functions returning void; the path comes back even when the command
    // failed.
    const std::string page = FixturePath("judge-page.ps");
    std::string args;
    for (int i = 0; i < pages; ++i) args += " " + page;
    const std::string out = dir.File(name);
    EXPECT_TRUE(
        RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r204x196 -g1728x2200 -sOutputFile=" + out + args));
    return out;
}

TEST(PdfJudgeWhole, SplitWritesOneWholePdfPerPage) {
    QUILLON_REQUIRE_PDF_JUDGES();
    TempDir dir;
    const std::string source = MakeGhostscriptTiff(dir, "three.tif", 3);
    // The second PdfOptions field asks for one file per page.
    const Converted c = ConvertFile(source, kKindTiff, dir.File("fax.pdf"), PdfOptions{false, true});
    ASSERT_EQ(c.result, 0);
    ASSERT_EQ(c.pages.size(), 3u);
    // When splitting, the plain name serves as a pattern and must not be written itself.
    EXPECT_FALSE(std::ifstream(dir.File("fax.pdf")).good());
    for (int i = 0; i < 3; ++i) {
        // The index counts from 0 and the names from 1, so index 0 gives fax001.pdf.
        const std::string file = PdfOutput::SplitPagePath(dir.File("fax.pdf"), i);
        EXPECT_EQ(file, dir.File("fax00" + std::to_string(i + 1) + ".pdf"));
        // Passing a single page makes the judges insist on a page count of one and no second image
        // in the file.
        JudgePdf(file, {c.pages[static_cast<size_t>(i)]});
    }
}

TEST(PdfJudgeWhole, MergeJoinsFamiliesInOrder) {
    QUILLON_REQUIRE_PDF_JUDGES();
    TempDir dir;
    const std::string sources[] = {MakeGhostscriptTiff(dir, "two.tif", 2),
                                   std::string(QUILLON_SAMPLE_DIR) + "/test-page-2pages.dcx",
                                   std::string(QUILLON_SAMPLE_DIR) + "/test-page-fine.g3"};
    const std::string pdf = dir.File("merged.pdf");
    // Outlives the documents added to it: each document and its scratch folder are gone at the end
    // of their round, before Finish is called, so AddDocument has to take what it needs before it
    // returns.
    PdfMerge merge(pdf, PdfOptions{});
    std::vector<ExpectedPage> expected;
    for (const std::string& source : sources) {
        ScratchFolder scratch;
        FaxDocument doc;
        doc.SetScratchFolder(scratch);
        const FaxFileKind kind = ClassifyFile(source);
        ASSERT_EQ(doc.Open(source, kind), 0) << source;
        ASSERT_EQ(merge.AddDocument(doc, kind), 0) << source;
        // Collected in the order of adding, across files, so that an index into expected is the
        // page's place in the merged PDF.
        for (int i = 0; i < doc.pageCount; ++i) {
            doc.LoadPage(kind, i);
            if (doc.HasImage()) expected.push_back(ExpectedOf(doc.page));
        }
        EXPECT_EQ(doc.LastConversion().pagesWritten, doc.pageCount) << source;
    }
    // The merged file is complete once Finish has returned 0, so judging must wait for it.
    ASSERT_EQ(merge.Finish(), 0);
    // Ghostscript's file has two pages, so the DCX and G3 samples together must bring at least
    // three.
    ASSERT_GE(expected.size(), 5u);
    JudgePdf(pdf, expected);
}

// The TIFF file's fax metadata as poppler reads the document information,
// escapes and all.
TEST(PdfJudgeWhole, FaxMetadataReachesTheDocumentInformation) {
    QUILLON_REQUIRE_PDF_JUDGES();
    QUILLON_REQUIRE_TOOL("tiffset");
    TempDir dir;
    const std::string source = MakeGhostscriptTiff(dir, "meta.tif", 1);
    // Parentheses and backslashes are the characters that need escaping in a PDF literal string,
    // hence this odd title. Four backslashes in the C++ source are two in the command, and the
    // shell's single quotes hand both on unchanged.
    ASSERT_TRUE(RunCommand("tiffset -s 270 'Invoice (copy) 7\\\\12' " + source));
    ASSERT_TRUE(RunCommand("tiffset -s 271 'Brindlecot' " + source));
    ASSERT_TRUE(RunCommand("tiffset -s 272 'FX-9' " + source));
    ASSERT_TRUE(RunCommand("tiffset -s 315 'Front desk' " + source));
    ASSERT_TRUE(RunCommand("tiffset -s 305 'FaxSrv (3.1)' " + source));
    // Tags 326, 327 and 328 are the TIFF fax counts BadFaxLines, CleanFaxData and
    // ConsecutiveBadFaxLines. They are numbers in the file and come back as text below.
    ASSERT_TRUE(RunCommand("tiffset -s 326 23 " + source));
    ASSERT_TRUE(RunCommand("tiffset -s 327 2 " + source));
    ASSERT_TRUE(RunCommand("tiffset -s 328 7 " + source));
    const std::string pdf = dir.File("meta.pdf");
    const Converted c = ConvertFile(source, kKindTiff, pdf, PdfOptions{});
    ASSERT_EQ(c.result, 0);
    ExpectQpdfClean(dir, pdf);
    const std::string info = dir.File("info.txt");
    ASSERT_TRUE(RunCommand("pdfinfo -custom '" + pdf + "' > '" + info + "'"));
    const std::string text = ReadText(info);
    // A backslash in the tag, two of them in the shell's quotes.
    EXPECT_NE(text.find("Title:           Invoice (copy) 7\\\\12"), std::string::npos) << text;
    // Make and Model, tags 271 and 272, are joined with a blank to form the Subject.
    EXPECT_NE(text.find("Subject:         Brindlecot FX-9"), std::string::npos) << text;
    EXPECT_NE(text.find("Author:          Front desk"), std::string::npos) << text;
    EXPECT_NE(text.find("Producer:        Quillon " + std::string(kQuillonVersion)), std::string::npos) << text;
    // Checked for presence alone, since its value depends on when the test runs.
    EXPECT_NE(text.find("CreationDate:"), std::string::npos) << text;
    // Software as the Creator; the fax counts under their own names.
    EXPECT_NE(text.find("Creator:         FaxSrv (3.1)"), std::string::npos) << text;
    EXPECT_NE(text.find("BadFaxLines:     23"), std::string::npos) << text;
    EXPECT_NE(text.find("CleanFaxData:    2"), std::string::npos) << text;
    // No blank after the colon: pdfinfo pads names to 17 columns, and this one is longer than
    // that.
    EXPECT_NE(text.find("ConsecutiveBadFaxLines:7"), std::string::npos) << text;
}

// --- Sizes ----------------------------------------------------------------

// What the file adds to each page's coded bytes: page, content and image
// objects and three cross-reference entries; and once per file the header,
// catalog, page tree, information and trailer.
constexpr int64_t kPdfPageOverhead = 600;
constexpr int64_t kPdfFileOverhead = 1000;

int64_t FileSize(const std::string& path) { return static_cast<int64_t>(ReadFileBytes(path).size()); }

TEST(PdfJudgeWhole, GroupFourPagesCostLittleMoreThanTheirData) {
    QUILLON_REQUIRE_PDF_JUDGES();
    TempDir dir;
    const std::string source = MakeGhostscriptTiff(dir, "four.tif", 4);
    int64_t coded = 0;
    {
        // The inner block ends the handle's life before the conversion opens the same file.
        LibtiffHandle tiff(TIFFOpen(source.c_str(), "r"));
        ASSERT_TRUE(tiff);
        // TIFFOpen has already read the first directory, so the strips are summed before moving
        // on; a while loop would skip page one.
        do {
            const tmsize_t strips = TIFFNumberOfStrips(tiff.get());
            for (tmsize_t s = 0; s < strips; ++s) coded += TIFFRawStripSize(tiff.get(), static_cast<uint32_t>(s));
        } while (TIFFReadDirectory(tiff.get()));
    }
    const std::string pdf = dir.File("four.pdf");
    ASSERT_EQ(ConvertFile(source, kKindTiff, pdf, PdfOptions{}).result, 0);
    // Allows 2 percent on the coded data plus a fixed 3400 bytes for four pages: 100000 coded
    // bytes may become at most 105400.
    EXPECT_LE(FileSize(pdf), coded * 102 / 100 + 4 * kPdfPageOverhead + kPdfFileOverhead);
    // The lower bound catches a PDF that is small because page data went missing.
    EXPECT_GE(FileSize(pdf), coded);
}

TEST(PdfJudgeWhole, GroupThreeAsGroupFourIsNoLargerThanTiff2pdfs) {
    QUILLON_REQUIRE_PDF_JUDGES();
    QUILLON_REQUIRE_TOOL("tiff2pdf");
    TempDir dir;
    // Covers one- and two-dimensional Group 3. Both rounds write to the same two PDF names, which
    // is fine as the sizes are compared within the round.
    for (const char* device : {"tiffg3", "tiffg32d"}) {
        const std::string page = FixturePath("judge-page.ps");
        const std::string source = dir.File(std::string(device) + ".tif");
        ASSERT_TRUE(RunCommand(std::string("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=") + device +
                               " -r204x196 -g1728x2200 -sOutputFile=" + source + " " + page + " " + page));
        const std::string theirs = dir.File("tiff2pdf.pdf");
        ASSERT_TRUE(RunCommand("tiff2pdf -o " + theirs + " " + source));
        const std::string ours = dir.File("ours.pdf");
        const Converted c = ConvertFile(source, kKindTiff, ours, PdfOptions{true, false});
        ASSERT_EQ(c.result, 0);
        EXPECT_LE(FileSize(ours), FileSize(theirs)) << device;
        // Judged as well, so that a smaller file can't be had by losing pixels.
        JudgePdf(ours, c.pages);
    }
}

}  // namespace
}  // namespace quillon::testing
