/*
 * Builds small CALS files in memory, writes them to a temporary folder and checks what CalsReader
 * makes of them: the header numbers, the decoded page and the TIFF conversion. CalsHeader produces
 * a header with chosen records changed, CalsFile puts Group 4 data from the test encoder behind
 * it, and Fixture::Open writes the bytes and returns the signature result. Each test runs that
 * check first and only then looks at numbers, loads a page or converts.
 */
#include "formats/CalsReader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "container/TiffOutput.h"
#include "container/TiffReader.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"

namespace quillon {
namespace {

using Bytes = std::vector<uint8_t>;

// A CALS header: sixteen 128-byte records padded with spaces, as CALS
// writers lay them out, with records replaced or added by index.
struct CalsHeader {
    // The position in this list is the record number: rpelcnt is record 8 and starts at byte 8 *
    // 128 = 1024.
    std::vector<std::string> records = {"srcdocid: NONE",
                                        "dstdocid: NONE",
                                        "txtfilid: NONE",
                                        "figid: NONE",
                                        "srcgph: NONE",
                                        "doccls: NONE",
                                        "rtype: 1",
                                        "rorient: 000,270",
                                        "rpelcnt: 001728,002200",
                                        "rdensty: 0200",
                                        "notes: NONE",
                                        "",
                                        "",
                                        "",
                                        "",
                                        ""};

    // Returns the header itself so that calls can be chained. The index is not checked, so it must
    // be 0 to 15.
    CalsHeader& Set(size_t record, std::string text) {
        records[record] = std::move(text);
        return *this;
    }
    Bytes Build() const {
        Bytes b(kCalsHeaderSize, ' ');
        // Only the text is copied, so the rest of each record keeps its spaces. A text over 128
        // bytes would run into the next record, or past the buffer from the last one.
        for (size_t i = 0; i < records.size(); ++i) {
            std::memcpy(&b[128 * i], records[i].data(), records[i].size());
        }
        return b;
    }
};

Bytes CalsFile(const Bytes& header, const Bytes& coded) {
    Bytes b = header;
    b.insert(b.end(), coded.begin(), coded.end());
    return b;
}

Bytes G4(const testing::PixelRows& rows) {
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    return testing::Encode(rows, o);
}

// The folder is declared first and so is destroyed last, after the reader that opened a file in
// it.
struct Fixture {
    testing::TempDir dir;
    CalsReader reader;

    int Open(const Bytes& bytes) {
        testing::WriteFileBytes(dir.File("fax.cal"), bytes);
        reader.OpenFile(dir.File("fax.cal"));
        return reader.CheckSignature();
    }
};

TEST(CalsReader, HeaderNumbers) {
    struct Case {
        const char* what;
        Bytes header;
        int signature;
        uint32_t pixelsPerLine, lineCount, density;
    };
    Bytes withZeros = CalsHeader().Build();
    // Record 0 has 14 characters and record 8 has 22, so the zeros replace nothing but padding. A
    // search that stopped at the first zero byte would miss both number records.
    std::fill(withZeros.begin() + 14, withZeros.begin() + 128, 0);
    std::fill(withZeros.begin() + 1024 + 30, withZeros.begin() + 1152, 0);
    Bytes keywordAtTheEnd = CalsHeader().Set(9, "").Build();
    // Record 9 is blank here, so the only density keyword fills the last seven bytes and leaves no
    // room for a value.
    std::memcpy(&keywordAtTheEnd[kCalsHeaderSize - 7], "rdensty", 7);
    Bytes tooShort = CalsHeader().Build();
    tooShort.pop_back();
    // Signature 0 needs all three numbers to be nonzero. With -2 the numbers that could be read
    // are kept, such as 2200 beside a width that overflowed to 0. The size keyword is found in
    // record 12 but not in record 2, and its comma must be in the same record.
    const Case cases[] = {
        {"as written", CalsHeader().Build(), 0, 1728, 2200, 200},
        {"300 dots per inch", CalsHeader().Set(9, "rdensty: 0300").Build(), 0, 1728, 2200, 300},
        {"no padding zeros", CalsHeader().Set(8, "rpelcnt:2432,3000").Build(), 0, 2432, 3000, 200},
        {"zero bytes between records", withZeros, 0, 1728, 2200, 200},
        {"a keyword in a later record", CalsHeader().Set(8, "").Set(12, "rpelcnt: 1728,1100").Build(), 0, 1728, 1100,
         200},
        {"no comma", CalsHeader().Set(8, "rpelcnt: 001728 002200").Build(), -2, 0, 0, 200},
        {"a comma only in a later record", CalsHeader().Set(8, "rpelcnt: 001728").Set(10, "notes: a,b").Build(), -2, 0,
         0, 200},
        {"a keyword before its record", CalsHeader().Set(8, "").Set(2, "rpelcnt: 001728,002200").Build(), -2, 0, 0,
         200},
        {"no density", CalsHeader().Set(9, "").Build(), -2, 1728, 2200, 0},
        {"density 0", CalsHeader().Set(9, "rdensty: 0000").Build(), -2, 1728, 2200, 0},
        {"no line count", CalsHeader().Set(8, "rpelcnt: 001728,").Build(), -2, 1728, 0, 200},
        {"a number past 32 bits", CalsHeader().Set(8, "rpelcnt: 99999999999,2200").Build(), -2, 0, 2200, 200},
        {"a keyword ending the header", keywordAtTheEnd, -2, 1728, 2200, 0},
        {"too short for a header", tooShort, -2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        EXPECT_EQ(f.Open(c.header), c.signature) << c.what;
        EXPECT_EQ(f.reader.IsOpen(), c.signature == 0) << c.what;
        EXPECT_EQ(f.reader.pixelsPerLine, c.pixelsPerLine) << c.what;
        EXPECT_EQ(f.reader.lineCount, c.lineCount) << c.what;
        EXPECT_EQ(f.reader.density, c.density) << c.what;
    }
}

// The character skipped after "rorien" is the t of "rorient".
TEST(CalsReader, OtherNumbers) {
    Fixture f;
    ASSERT_EQ(f.Open(CalsHeader().Set(7, "rorient: 090,270").Build()), 0);
    EXPECT_EQ(f.reader.orientation[0], 0u);
    EXPECT_EQ(f.reader.orientation[1], 270u);
    EXPECT_EQ(f.reader.rasterType, 1u);
    EXPECT_EQ(f.reader.CountPages(), 1);
    // With no file opened the result is -1, distinct from the -2 of an unusable header.
    Fixture none;
    EXPECT_EQ(none.reader.CheckSignature(), -1);
}

TEST(CalsReader, DecodesTheGroup4Page) {
    const auto rows = testing::PatternRows(1728, 40, 4);
    Fixture f;
    ASSERT_EQ(f.Open(CalsFile(CalsHeader().Set(8, "rpelcnt: 001728,000040").Set(9, "rdensty: 0300").Build(), G4(rows))),
              0);
    BilevelPage page;
    f.reader.LoadPage(3, page);  // the index does not matter
    EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "");
    EXPECT_EQ(page.coding, kCodingG4);
    // The header has a single density, so both directions get the same value.
    EXPECT_EQ(page.xResolution, 300);
    EXPECT_EQ(page.yResolution, 300);
    EXPECT_EQ(page.resolutionUnit, 2);
}

TEST(CalsReader, PagesThatCannotBeDecodedAreEmpty) {
    const auto rows = testing::PatternRows(64, 5, 2);
    struct Case {
        const char* what;
        std::string rpelcnt;
        Bytes coded;
    };
    // The header numbers are all nonzero, so the signature passes and the failure shows only in
    // LoadPage. The last raster would be 8192 bytes * 9999999 rows, about 82 GB.
    const Case cases[] = {
        {"no coded data", "rpelcnt: 64,5", {}},
        {"wider than a page can be", "rpelcnt: 70000,5", G4(rows)},
        {"a raster past 512 MiB", "rpelcnt: 65535,9999999", G4(rows)},
    };
    for (const Case& c : cases) {
        Fixture f;
        ASSERT_EQ(f.Open(CalsFile(CalsHeader().Set(8, c.rpelcnt).Build(), c.coded)), 0) << c.what;
        BilevelPage page;
        // The page starts out with an 8 x 1 image, so a height of 0 afterwards proves that
        // LoadPage cleared it and did not just return early.
        page.pixels = PixelBuffer::Allocate(8);
        page.width = 8;
        page.height = 1;
        page.stride = 1;
        f.reader.LoadPage(0, page);
        EXPECT_EQ(page.height, 0) << c.what;
    }
}

// The coded data goes into the TIFF file unchanged, also when no page was
// loaded before.
TEST(CalsReader, ConversionCopiesTheCodedData) {
    const auto rows = testing::PatternRows(1728, 30, 8);
    const Bytes coded = G4(rows);
    Fixture f;
    ASSERT_EQ(f.Open(CalsFile(CalsHeader().Set(8, "rpelcnt: 001728,000030").Set(9, "rdensty: 0300").Build(), coded)),
              0);
    const std::string out = f.dir.File("out.tif");
    {
        // The inner scope destroys the output before the same file is opened for reading.
        TiffOutput output(out, false);
        f.reader.WriteTiff(output, f.reader.CountPages());
        output.Finish();
        ASSERT_TRUE(output.ok());
    }
    TiffReader tiff;
    tiff.OpenFile(out);
    ASSERT_EQ(tiff.CheckSignature(), 0);
    ASSERT_EQ(tiff.CountPages(), 1);
    TiffPageTags tags;
    tiff.ParseTags(tiff.ReadDirectory(tiff.pageTable.Entry(0)), tags);
    // In TIFF, compression 4 is Group 4 and fill order 1 puts the first pixel in the highest bit.
    EXPECT_EQ(tags.compression, 4);
    EXPECT_EQ(tags.fillOrder, 1);
    EXPECT_EQ(tags.imageWidth, 1728u);
    EXPECT_EQ(tags.imageLength, 30u);
    EXPECT_EQ(tags.xResolution.numerator, 300u);
    EXPECT_EQ(tags.xResolution.denominator, 1u);
    EXPECT_EQ(tags.yResolution.numerator, 300u);
    ASSERT_EQ(tiff.ReadAllStrips(tags), 0);
    // The buffer may be longer than the strips, so only its first dataLength bytes are compared.
    EXPECT_EQ(Bytes(tiff.data.begin(), tiff.data.begin() + tiff.dataLength), coded);
    BilevelPage page;
    // Decoding as well shows that the tags written describe the copied data correctly.
    tiff.LoadPage(0, page);
    EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "");
}

}  // namespace
}  // namespace quillon
