/*
 * Checks that BitwareReader finds the coding and bit order of each page from its data, and that
 * conversion to TIFF carries the coded bytes over. The files are laid out by the support builder
 * from page sizes and encoder output, then altered where a case needs a bad count or record.
 * Opened writes such a file and opens it; Count() has to succeed before pages are loaded. Results
 * are compared as decoded rows, as the reader's notes on pages it leaves out, or as the tags and
 * strips read back from the TIFF file.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "container/TiffOutput.h"
#include "container/TiffReader.h"
#include "formats/BitwareReader.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/BitwareBuilder.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"

namespace quillon {
namespace {

using testing::BitwarePageLayout;
using testing::BuildBitwareFile;
using testing::PixelRows;

constexpr int kWidth = 1728;

// A page of text-like rows under a white margin: Group 4 detection needs
// the margin's 0xFF bytes as its flag run.
PixelRows PageRows(int height, uint32_t seed) {
    // The margin is part of `height`, which must therefore be at least 32: 160 gives 32 white and
    // 128 patterned rows. In Group 4 a white row under a white row is the single bit 1, so the
    // margin makes 32 one bits, or four bytes of 0xFF.
    PixelRows rows = testing::BlankRows(kWidth, 32);
    const PixelRows body = testing::PatternRows(kWidth, height - 32, seed);
    rows.insert(rows.end(), body.begin(), body.end());
    return rows;
}

std::vector<uint8_t> Coded(const PixelRows& rows, testing::Scheme scheme, int bitOrder = 1) {
    testing::EncodeOptions options;
    options.scheme = scheme;
    options.bitOrder = bitOrder;
    return testing::Encode(rows, options);
}

BitwarePageLayout Page(const PixelRows& rows, testing::Scheme scheme, int bitOrder = 1) {
    // The layout takes just the size and the bytes. Neither scheme nor bit order is passed on, so
    // the reader has to find both from the data.
    return {static_cast<uint16_t>(kWidth), static_cast<uint16_t>(rows.size()), Coded(rows, scheme, bitOrder)};
}

// The order of the members matters: the path is made from the directory, which must exist first,
// and the reader is destroyed before the directory.
struct Opened {
    testing::TempDir dir;
    BitwareReader reader;
    std::string path;

    explicit Opened(const std::vector<uint8_t>& bytes) : path(dir.File("fax.bfx")) {
        testing::WriteFileBytes(path, bytes);
        reader.OpenFile(path);
    }
    // Opens as the document does: signature, then the page count.
    uint16_t Count() { return reader.CheckSignature() == 0 ? reader.CountPages() : 0; }
};

TEST(BitwareReader, SignatureAndShortHeaders) {
    BitwareReader none;
    EXPECT_EQ(none.CheckSignature(), -1);

    std::vector<uint8_t> good = BuildBitwareFile({});
    // A file without pages is still long enough to pass; cut to 2047 bytes it counts as too short
    // (-2), before its text matters.
    std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 2047);
    std::vector<uint8_t> wrongText = good;
    wrongText[4] = 'X';
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    const Case cases[] = {{"good", good, 0}, {"2047 bytes", shortHeader, -2}, {"BIT XFAX", wrongText, -3}};
    for (const Case& c : cases) {
        Opened f(c.bytes);
        EXPECT_EQ(f.reader.CheckSignature(), c.result) << c.name;
        EXPECT_EQ(f.reader.IsOpen(), c.result == 0) << c.name;
    }
}

TEST(BitwareReader, PageCountIsCutTo127) {
    std::vector<uint8_t> bytes = BuildBitwareFile({});
    testing::SetBitwarePageCount(bytes, 200);
    Opened f(bytes);
    EXPECT_EQ(f.Count(), 127);
    // The cut count is also kept in the reader's copy of the header, in bytes 9 and 10, low byte
    // first, so both places agree on 127.
    EXPECT_EQ(f.reader.fileHeader[9] | (f.reader.fileHeader[10] << 8), 127);
    // Indices run from 0 to 126, so 127 is the first one refused.
    EXPECT_EQ(f.reader.ReadPageData(127), -1);
}

TEST(BitwareReader, NoPagesClosesTheFile) {
    Opened f(BuildBitwareFile({}));
    EXPECT_EQ(f.Count(), 0);
    // The signature of this file is good; it is the count of 0 that closes it.
    EXPECT_FALSE(f.reader.IsOpen());
}

// Every coding in either bit order is found and decoded to the rows it
// was made from, at the size the record gives.
TEST(BitwareReader, DetectsAndDecodesEveryCoding) {
    struct Case {
        testing::Scheme scheme;
        int bitOrder;
        uint8_t coding;
    };
    // Order 2 is the same coding with the bits of each byte reversed, so a detector that tried one
    // order would miss half of these cases.
    const Case cases[] = {{testing::Scheme::kG3OneD, 1, kCodingG3OneD}, {testing::Scheme::kG3OneD, 2, kCodingG3OneD},
                          {testing::Scheme::kG3TwoD, 1, kCodingG3TwoD}, {testing::Scheme::kG3TwoD, 2, kCodingG3TwoD},
                          {testing::Scheme::kG4, 1, kCodingG4},         {testing::Scheme::kG4, 2, kCodingG4}};
    for (const Case& c : cases) {
        const PixelRows rows = PageRows(160, 7);
        Opened f(BuildBitwareFile({Page(rows, c.scheme, c.bitOrder)}));
        ASSERT_EQ(f.Count(), 1);
        BilevelPage page;
        f.reader.LoadPage(0, page);
        const std::string what = "coding " + std::to_string(c.coding) + " order " + std::to_string(c.bitOrder);
        EXPECT_EQ(page.coding, c.coding) << what;
        EXPECT_EQ(page.bitOrder, c.bitOrder) << what;
        EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "") << what;
    }
}

TEST(BitwareReader, RecordHeightLimitsTheRows) {
    const PixelRows rows = PageRows(160, 3);
    BitwarePageLayout layout = Page(rows, testing::Scheme::kG3OneD);
    // The data still codes 160 rows. Decoding must stop at the record's 100, and those must be the
    // first 100.
    layout.height = 100;
    Opened f(BuildBitwareFile({layout}));
    ASSERT_EQ(f.Count(), 1);
    BilevelPage page;
    f.reader.LoadPage(0, page);
    ASSERT_EQ(page.height, 100);
    EXPECT_EQ(testing::FirstDifference(PixelRows(rows.begin(), rows.begin() + 100), testing::RowsOf(page)), "");
}

TEST(BitwareReader, ResolutionByte) {
    const struct {
        uint8_t stored;
        // Values from 2 up share one result here: 2 and 0xFF both give 400 lines. The horizontal
        // resolution stays 200 throughout.
        uint16_t lines;
    } cases[] = {{0, 100}, {1, 200}, {2, 400}, {0xFF, 400}};
    const BitwarePageLayout layout = Page(PageRows(80, 1), testing::Scheme::kG3OneD);
    for (const auto& c : cases) {
        Opened f(BuildBitwareFile({layout}, c.stored));
        ASSERT_EQ(f.Count(), 1);
        BilevelPage page;
        f.reader.LoadPage(0, page);
        EXPECT_EQ(page.xResolution, 200) << int{c.stored};
        EXPECT_EQ(page.yResolution, c.lines) << int{c.stored};
        EXPECT_EQ(page.resolutionUnit, 2) << int{c.stored};
    }
}

// Records that point nowhere, past the end or at absurd sizes give no
// page, and do not leave the page loaded before them in view.
TEST(BitwareReader, BadRecordsGiveNoPage) {
    const BitwarePageLayout good = Page(PageRows(80, 5), testing::Scheme::kG3OneD);
    std::vector<uint8_t> file = BuildBitwareFile({good, good});
    const auto length = static_cast<uint32_t>(good.data.size());
    const auto noiseAt = static_cast<uint32_t>(file.size());
    // A fixed seed gives the same noise on each run, so whether detection rejects it does not
    // vary.
    std::mt19937 random(3);
    for (int i = 0; i < 600; ++i) file.push_back(static_cast<uint8_t>(random()));
    // Taken after the noise is appended, because the expected notes quote the size of the finished
    // file.
    const auto end = static_cast<uint32_t>(file.size());
    struct Case {
        const char* name;
        uint16_t width;
        uint16_t height;
        uint32_t length;
        uint32_t offset;
        std::string why;  // the note that names the page as left out
    };
    const std::string past = " run past the end of the file (" + std::to_string(end) + " bytes)";
    // The records miss the file in different ways. Offset end - length with length + 1 overshoots
    // by a single byte. Length 0xFFFFFFFF at offset 2048 ends at 2047 if added in 32 bits, which
    // would look like a place inside the file. The noise record is sound in itself and fails at
    // detection instead.
    const Case cases[] = {
        {"offset 0", kWidth, 80, length, 0, "without data: its record's data offset is 0"},
        {"offset past the end", kWidth, 80, length, 0x7FFFFFF0u,
         "without data: its record's " + std::to_string(length) + " bytes at byte 2147483632" + past},
        {"length past the end", kWidth, 80, length + 1, end - length,
         "without data: its record's " + std::to_string(length + 1) + " bytes at byte " + std::to_string(end - length) +
             past},
        {"length 4 GiB", kWidth, 80, 0xFFFFFFFFu, 2048,
         "without data: its record's 4294967295 bytes at byte 2048" + past},
        {"length 0", kWidth, 80, 0, 2048, "without data: its data is empty"},
        {"width 0", 0, 80, length, 2048, "without a size: its record gives 0 x 80 pixels"},
        {"height 0", kWidth, 0, length, 2048, "without a size: its record gives 1728 x 0 pixels"},
        {"noise", kWidth, 80, 600, noiseAt,
         "in a coding that cannot be found: no Group 3 or Group 4 reading of its 600 bytes holds up"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = file;
        // Just the second record is overwritten; the first stays good and supplies the page that
        // must vanish from view.
        testing::SetBitwareRecord(bytes, 1, c.width, c.height, c.length, c.offset);
        Opened f(bytes);
        ASSERT_EQ(f.Count(), 2) << c.name;
        BilevelPage page;
        f.reader.LoadPage(0, page);
        // Makes sure there is something to clear: without a loaded page the checks for 0 below
        // would pass on a fresh one.
        ASSERT_TRUE(page.width > 0 && page.height > 0) << c.name;
        f.reader.LoadPage(1, page);
        EXPECT_EQ(page.width, 0) << c.name;
        EXPECT_EQ(page.height, 0) << c.name;
        EXPECT_FALSE(page.pixels) << c.name;
        EXPECT_EQ(f.reader.PageProblem(1), c.why) << c.name;
        // Notes belong to their own page, so the good page before the bad one has none.
        EXPECT_EQ(f.reader.PageProblem(0), "") << c.name;
    }
}

TEST(BitwareReader, IndexOutsideTheCountGivesNoPage) {
    const BitwarePageLayout good = Page(PageRows(80, 5), testing::Scheme::kG3OneD);
    std::vector<uint8_t> bytes = BuildBitwareFile({good, good});
    // The second record and its data stay in the file, so index 1 is refused because of the count
    // and not for what it points at.
    testing::SetBitwarePageCount(bytes, 1);
    Opened f(bytes);
    ASSERT_EQ(f.Count(), 1);
    EXPECT_EQ(f.reader.ReadPageData(1), -1);
    EXPECT_EQ(f.reader.ReadPageData(-1), -1);
    BilevelPage page;
    f.reader.LoadPage(1, page);
    EXPECT_EQ(page.height, 0);
}

TEST(BitwareReader, LoadPageWithoutAFileLeavesThePage) {
    BitwareReader reader;
    BilevelPage page;
    // The odd size marks the page as untouched. Without an open file nothing is cleared, unlike a
    // bad record in an open file, which empties the page.
    page.width = 5;
    page.height = 7;
    reader.LoadPage(0, page);
    EXPECT_EQ(page.width, 5);
    EXPECT_EQ(page.height, 7);
}

struct TiffPage {
    TiffPageTags tags;
    std::vector<uint8_t> strip;
};

// The pages of a TIFF file as its directories state them, strips joined.
std::vector<TiffPage> ReadTiff(const std::string& path) {
    TiffReader tiff;
    tiff.OpenFile(path);
    std::vector<TiffPage> pages;
    if (tiff.CheckSignature() != 0) return pages;
    const uint16_t count = tiff.CountPages();
    for (int i = 0; i < count; ++i) {
        TiffPage page;
        const int entries = tiff.ReadDirectory(tiff.pageTable.Entry(i));
        // Stops at a directory that cannot be read, so the caller sees fewer pages than the count
        // said.
        if (entries <= 0) break;
        tiff.ParseTags(entries, page.tags);
        // Copied, since the reader's buffer is used again for the next page. If the strips cannot
        // be read the field stays empty and the comparison with the source bytes fails.
        if (tiff.ReadAllStrips(page.tags) == 0) page.strip = tiff.data;
        pages.push_back(std::move(page));
    }
    return pages;
}

// The file's coded bytes go into the TIFF file unchanged, with the coding
// and bit order detection found; a page that does not decode is left out
// and the others are numbered in order.
TEST(BitwareReader, ConversionCopiesTheCodedBytes) {
    const PixelRows rows = PageRows(120, 11);
    const BitwarePageLayout twoD = Page(rows, testing::Scheme::kG3TwoD, 2);
    const BitwarePageLayout g4 = Page(rows, testing::Scheme::kG4, 1);
    BitwarePageLayout noise{kWidth, 120, std::vector<uint8_t>(500, 0x5A)};
    // Resolution byte 0 is what gives the 100 lines checked below.
    Opened f(BuildBitwareFile({twoD, noise, g4}, 0));
    ASSERT_EQ(f.Count(), 3);
    const std::string out = f.dir.File("out.tif");
    {
        // The inner scope ends the output before the file is read back.
        TiffOutput output(out, false);
        f.reader.WriteTiff(output, 3);
        output.Finish();
        ASSERT_TRUE(output.ok());
    }
    const std::vector<TiffPage> pages = ReadTiff(out);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].tags.compression, 3);
    // 5 is 1 for two-dimensional coding plus 4 for fill bits before EOLs, as TIFF defines
    // T4Options.
    EXPECT_EQ(pages[0].tags.t4Options, 5u);
    EXPECT_EQ(pages[0].tags.fillOrder, 2);
    // Equal bytes, together with fill order 2, show that the page was neither coded again nor had
    // its bits turned round.
    EXPECT_EQ(pages[0].strip, twoD.data);
    EXPECT_EQ(pages[1].tags.compression, 4);
    EXPECT_EQ(pages[1].tags.fillOrder, 1);
    EXPECT_EQ(pages[1].strip, g4.data);
    for (size_t i = 0; i < pages.size(); ++i) {
        const TiffPageTags& t = pages[i].tags;
        EXPECT_EQ(t.imageWidth, static_cast<uint32_t>(kWidth));
        EXPECT_EQ(t.imageLength, rows.size());
        EXPECT_EQ(t.photometric, 0);
        EXPECT_EQ(t.xResolution.numerator, 200u);
        EXPECT_EQ(t.yResolution.numerator, 100u);
        EXPECT_EQ(t.resolutionUnit, 2);
        EXPECT_EQ(t.pageNumber[0], i);
        // The total is 2, the pages written, not the 3 passed to WriteTiff; the second number
        // closes the gap the noise page leaves.
        EXPECT_EQ(t.pageNumber[1], 2);
    }
}

TEST(BitwareReader, SplitConversionWritesOneFilePerPage) {
    const PixelRows rows = PageRows(100, 2);
    Opened f(BuildBitwareFile({Page(rows, testing::Scheme::kG3OneD), Page(rows, testing::Scheme::kG4)}));
    ASSERT_EQ(f.Count(), 2);
    // The second argument asks for a file per page; their paths are then listed in files().
    TiffOutput output(f.dir.File("out.tif"), true);
    f.reader.WriteTiff(output, 2);
    output.Finish();
    ASSERT_EQ(output.files().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const std::vector<TiffPage> pages = ReadTiff(output.files()[static_cast<size_t>(i)]);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].tags.compression, i == 0 ? 3 : 4);
        // Numbering runs on across the files: the second holds one page, yet says page 1 of 2,
        // counted from 0.
        EXPECT_EQ(pages[0].tags.pageNumber[0], i);
        EXPECT_EQ(pages[0].tags.pageNumber[1], 2);
    }
}

}  // namespace
}  // namespace quillon
