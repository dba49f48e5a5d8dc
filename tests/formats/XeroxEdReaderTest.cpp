/*
 * Tests a reader for single-page Group 4 fax files that start with a fixed-length header, and
 * their conversion to TIFF. Known pixel rows are encoded, put behind a header and written to a
 * temporary file, which is then opened through FaxDocument or, where the signature result matters,
 * by the reader directly. The decoded rows are compared with the ones that went in. Bad headers,
 * impossible sizes and missing data must leave no image instead of a failed open.
 */
#include "formats/XeroxEdReader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "container/ScratchFolder.h"
#include "container/TiffReader.h"
#include "document/FaxDocument.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"
#include "tests/support/XeroxEdBuilder.h"

namespace quillon::testing {
namespace {

// The bit order has to match what the reader decodes with. CopiesTheCodedData also relies on it
// when it expects fill order 2.
std::vector<uint8_t> G4Lsb(const PixelRows& rows) {
    EncodeOptions o;
    o.scheme = Scheme::kG4;
    o.bitOrder = kLsbFirst;
    return Encode(rows, o);
}

// A document holding one built file, with its page in hand.
struct Opened {
    // Members are destroyed in reverse order, so doc goes before the scratch folder it was given
    // and the directory holding its file.
    TempDir dir;
    ScratchFolder scratch;
    FaxDocument doc;
    int status = 0;
    explicit Opened(const std::vector<uint8_t>& bytes) {
        WriteFileBytes(dir.File("fax.ed"), bytes);
        doc.SetScratchFolder(scratch);
        // A status of 0 does not prove there is a page: refused headers give 0 too, so tests for
        // those look at HasImage.
        status = doc.Open(dir.File("fax.ed"), kKindXeroxEd);
    }
};

TEST(XeroxEdReader, HeaderGivesSizeAndResolution) {
    const PixelRows rows = PatternRows(1728, 2200, 4);
    std::vector<uint8_t> bytes(kXeroxEdHeaderBytes, 0);
    bytes[0] = bytes[1] = 0xFF;
    bytes[3] = 0x01;
    // The header is laid out by hand here, so the offsets are checked without BuildXeroxEd. Values
    // are big-endian, with height before width: 0x00C8 is 200 dpi, 0x0898 is 2200 rows and 0x06C0
    // is 1728 pixels.
    const std::pair<size_t, std::vector<uint8_t>> fields[] = {
        {614, {0x00, 0xC8}}, {732, {0x00, 0x00, 0x08, 0x98}}, {736, {0x00, 0x00, 0x06, 0xC0}}};
    for (const auto& [at, value] : fields) std::copy(value.begin(), value.end(), bytes.begin() + at);
    const std::vector<uint8_t> coded = G4Lsb(rows);
    bytes.insert(bytes.end(), coded.begin(), coded.end());

    Opened o(bytes);
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.doc.pageCount, 1);
    EXPECT_EQ(o.doc.page.width, 1728);
    EXPECT_EQ(o.doc.page.height, 2200);
    EXPECT_EQ(o.doc.page.xResolution, 200);
    EXPECT_EQ(o.doc.page.yResolution, 200);
    EXPECT_EQ(o.doc.page.resolutionUnit, 2);
    EXPECT_EQ(o.doc.page.coding, kCodingG4);
    EXPECT_EQ(FirstDifference(rows, RowsOf(o.doc.page)), "");
    // The index means nothing: there is one page.
    o.doc.LoadPage(kKindXeroxEd, 3);
    EXPECT_EQ(FirstDifference(rows, RowsOf(o.doc.page)), "");
}

// The data holds 50 rows but the header says 30, so the last 20 must be dropped.
TEST(XeroxEdReader, HeaderHeightCutsThePage) {
    const PixelRows rows = PatternRows(200, 50, 2);
    Opened o(BuildXeroxEd(200, 30, 300, G4Lsb(rows)));
    EXPECT_EQ(FirstDifference(PixelRows(rows.begin(), rows.begin() + 30), RowsOf(o.doc.page)), "");
}

TEST(XeroxEdReader, RefusedHeadersCloseTheFile) {
    XeroxEdReader none;
    EXPECT_EQ(none.CheckSignature(), -1);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    std::vector<uint8_t> wrongMagic = BuildXeroxEd(200, 10, 200, G4Lsb(BlankRows(200, 10)));
    wrongMagic[3] = 0x02;
    std::vector<uint8_t> shortHeader = BuildXeroxEd(200, 10, 200, {});
    // The width field takes bytes 736 to 739, so a file of 739 bytes lacks its last byte.
    shortHeader.resize(739);
    const Case cases[] = {{"wrong magic", wrongMagic, -3}, {"short header", shortHeader, -2}};
    for (const Case& c : cases) {
        TempDir dir;
        WriteFileBytes(dir.File("fax.ed"), c.bytes);
        XeroxEdReader reader;
        reader.OpenFile(dir.File("fax.ed"));
        EXPECT_EQ(reader.CheckSignature(), c.result) << c.name;
        EXPECT_FALSE(reader.IsOpen()) << c.name;
        BilevelPage page;
        // Loading after a refusal must leave the fresh page as it was, with height 0.
        reader.LoadPage(0, page);
        EXPECT_EQ(page.height, 0) << c.name;

        Opened o(c.bytes);
        EXPECT_EQ(o.status, 0) << c.name;
        EXPECT_FALSE(o.doc.HasImage()) << c.name;
    }
}

// Sizes no page can have, and a file with no coded data, show nothing and
// convert to a file without a page.
TEST(XeroxEdReader, NoPageFromEmptyDataOrImpossibleSizes) {
    const std::vector<uint8_t> coded = G4Lsb(PatternRows(200, 20, 1));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Width 65535 is within the width limit, so the last case tests the raster size: 8192 bytes a
    // row times 4294967295 rows is about 32 TiB.
    const Case cases[] = {
        {"header only", BuildXeroxEd(1728, 2200, 200, {})},
        {"width 0", BuildXeroxEd(0, 20, 200, coded)},
        {"height 0", BuildXeroxEd(200, 0, 200, coded)},
        {"width past 65535", BuildXeroxEd(70000, 20, 200, coded)},
        {"width past 31 bits", BuildXeroxEd(0x80000000u, 20, 200, coded)},
        {"raster past 512 MiB", BuildXeroxEd(65535, 0xFFFFFFFFu, 200, coded)},
    };
    for (const Case& c : cases) {
        Opened o(c.bytes);
        EXPECT_EQ(o.status, 0) << c.name;
        EXPECT_FALSE(o.doc.HasImage()) << c.name;
        const std::string out = o.dir.File("out.tif");
        // No page, no file: a header alone is no TIFF file for any reader.
        EXPECT_EQ(o.doc.ConvertToTiff(out, kKindXeroxEd), kConvertNoPage) << c.name;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
    }
}

// A header claiming a huge page over a few coded bytes gets only the rows
// the data holds, without room for the rest.
TEST(XeroxEdReader, TallHeaderOverLittleData) {
    const PixelRows rows = PatternRows(1728, 12, 3);
    Opened o(BuildXeroxEd(1728, 300000, 200, G4Lsb(rows)));
    EXPECT_EQ(FirstDifference(rows, RowsOf(o.doc.page)), "");
    // A row is 1728 / 8 = 216 bytes, and Group 4 spends at least one bit on a row, so a coded byte
    // yields at most 8 rows. Room for all 300000 rows would be 64,800,000 bytes.
    EXPECT_LE(o.doc.page.pixels.size(), size_t{216} * 8 * G4Lsb(rows).size());
}

TEST(XeroxEdConversion, CopiesTheCodedData) {
    const PixelRows rows = PatternRows(864, 120, 6);
    const std::vector<uint8_t> coded = G4Lsb(rows);
    Opened o(BuildXeroxEd(864, 120, 300, coded));
    ASSERT_TRUE(o.doc.HasImage());
    const std::string out = o.dir.File("out.tif");
    ASSERT_EQ(o.doc.ConvertToTiff(out, kKindXeroxEd), 0);

    TiffReader back;
    back.OpenFile(out);
    ASSERT_EQ(back.CheckSignature(), 0);
    ASSERT_EQ(back.CountPages(), 1);
    TiffPageTags tags;
    // ParseTags needs the entry count ReadDirectory returns, and ReadAllStrips below needs the
    // parsed tags.
    back.ParseTags(back.ReadDirectory(back.pageTable.Entry(0)), tags);
    EXPECT_EQ(tags.compression, 4);
    // Fill order 2 means least significant bit first, matching G4Lsb; photometric 0 means that
    // zero bits are white.
    EXPECT_EQ(tags.fillOrder, 2);
    EXPECT_EQ(tags.photometric, 0);
    EXPECT_EQ(tags.imageWidth, 864u);
    EXPECT_EQ(tags.imageLength, 120u);
    EXPECT_EQ(tags.xResolution.numerator, 300u);
    EXPECT_EQ(tags.yResolution.numerator, 300u);
    EXPECT_EQ(tags.pageNumber[1], 1);
    ASSERT_EQ(back.ReadAllStrips(tags), 0);
    // Equal bytes show that the coded data was copied, not decoded and encoded again.
    EXPECT_EQ(std::vector<uint8_t>(back.data.begin(), back.data.begin() + back.dataLength), coded);
    BilevelPage page;
    back.LoadPage(0, page);
    EXPECT_EQ(FirstDifference(rows, RowsOf(page)), "");
}

}  // namespace
}  // namespace quillon::testing
