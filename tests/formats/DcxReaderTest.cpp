/*
 * Builds DCX files, which are a magic, an offset table and PCX pages, and checks how DcxReader
 * finds, decodes, refuses and converts those pages. PcxPage and PcxCodes make single pages,
 * DcxFile joins them behind a valid table, and DcxTable makes bare tables for the counting rules.
 * Reader tests go through Fixture, which writes the bytes and checks the signature; they then call
 * CountPages before they load a page. Conversion tests go through FaxDocument, mostly by way of
 * Converted, and read the TIFF files back with ReadWritten.
 */
#include "formats/DcxReader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "codec/ByteOrder.h"
#include "container/ScratchFolder.h"
#include "container/TiffReader.h"
#include "document/FaxDocument.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"

namespace quillon {
namespace {

using Bytes = std::vector<uint8_t>;

// PCX run-length codes for row bytes, each row on its own, as PCX writers
// make them: runs of up to 63, and bytes from 0xC0 up always as runs.
Bytes PcxCodes(const Bytes& rowBytes, size_t bytesPerLine) {
    Bytes out;
    for (size_t row = 0; row < rowBytes.size(); row += bytesPerLine) {
        const size_t end = std::min(rowBytes.size(), row + bytesPerLine);
        // A run is counted only up to the end of its row, so equal bytes on both sides of a row
        // border give two runs.
        for (size_t i = row; i < end;) {
            size_t n = 1;
            while (i + n < end && n < 63 && rowBytes[i + n] == rowBytes[i]) ++n;
            // The two top bits mark a count, so a single byte from 0xC0 up needs a count of one:
            // 0xC5 becomes 0xC1 0xC5, while three 0x55 become 0xC3 0x55. With n at most 63 the
            // marker stays within 0xFF.
            if (n > 1 || rowBytes[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 + n));
            out.push_back(rowBytes[i]);
            i += n;
        }
    }
    return out;
}

// One PCX page: the header fields the reader looks at, and its coded rows.
struct PcxPage {
    // The bounds are inclusive, so these defaults describe 16 x 2 pixels, which fill the two bytes
    // per line exactly.
    int16_t xMin = 0;
    int16_t yMin = 0;
    int16_t xMax = 15;
    int16_t yMax = 1;
    int16_t bytesPerLine = 2;
    uint8_t planes = 1;
    uint8_t bitsPerPixel = 1;
    uint16_t xDpi = 200;
    uint16_t yDpi = 200;
    // Already run-length coded; Build appends the bytes as they are, so a test can supply broken
    // or truncated codes.
    Bytes codes;

    // A bilevel page of `rows` (1 = black) with as many bytes per line as
    // it needs.
    static PcxPage Bilevel(const testing::PixelRows& rows, uint16_t xDpi = 200, uint16_t yDpi = 200) {
        PcxPage p;
        p.xMax = static_cast<int16_t>(rows[0].size() - 1);
        p.yMax = static_cast<int16_t>(rows.size() - 1);
        // Rounded up to whole bytes but not to an even count: 40 pixels give 5 bytes, which makes
        // the reader add the padding byte itself.
        p.bytesPerLine = static_cast<int16_t>((rows[0].size() + 7) / 8);
        p.xDpi = xDpi;
        p.yDpi = yDpi;
        // The test rows have 1 for black, while the PCX data has 1 for white, so packing inverts
        // them.
        p.codes = PcxCodes(testing::PackRows(rows, kWhiteIsOne), static_cast<size_t>(p.bytesPerLine));
        return p;
    }

    Bytes Build() const {
        Bytes b(kPcxHeaderSize, 0);
        // The PCX signature byte, version 5 and run-length encoding.
        b[0] = 0x0A;
        b[1] = 5;
        b[2] = 1;
        b[3] = bitsPerPixel;
        // The bounds are signed, so a negative minimum is stored in two's complement. All 16-bit
        // fields are little-endian.
        PutLe16(&b[4], static_cast<uint16_t>(xMin));
        PutLe16(&b[6], static_cast<uint16_t>(yMin));
        PutLe16(&b[8], static_cast<uint16_t>(xMax));
        PutLe16(&b[10], static_cast<uint16_t>(yMax));
        PutLe16(&b[12], xDpi);
        PutLe16(&b[14], yDpi);
        b[65] = planes;
        // This is the length of one line in one plane; a row of a page with three planes takes
        // three such lines.
        PutLe16(&b[66], static_cast<uint16_t>(bytesPerLine));
        b.insert(b.end(), codes.begin(), codes.end());
        return b;
    }
};

// A DCX file of the pages, its offset table ended by a 0 entry.
Bytes DcxFile(const std::vector<Bytes>& pages) {
    // One entry more than there are pages, left 0 to end the table. For two pages the table ends
    // at 4 + 4 * 3 = 16, which is the offset of the first page.
    Bytes b(4 + 4 * (pages.size() + 1), 0);
    PutLe32(&b[0], kDcxMagic);
    for (size_t i = 0; i < pages.size(); ++i) {
        // The size before the page is appended is the page's offset.
        PutLe32(&b[4 + 4 * i], static_cast<uint32_t>(b.size()));
        b.insert(b.end(), pages[i].begin(), pages[i].end());
    }
    return b;
}

// A magic, the given table entries as they are, and zeros up to `size`.
Bytes DcxTable(const std::vector<uint32_t>& entries, size_t size) {
    // The buffer holds at least the whole table. Entries {4} with size 8 give a file that ends
    // right behind its only entry, with no 0 entry.
    Bytes b(std::max(size, 4 + 4 * entries.size()), 0);
    PutLe32(&b[0], kDcxMagic);
    for (size_t i = 0; i < entries.size(); ++i) PutLe32(&b[4 + 4 * i], entries[i]);
    return b;
}

struct Fixture {
    testing::TempDir dir;
    DcxReader reader;

    // Opens `bytes` as the reader's file; the signature result.
    int Open(const Bytes& bytes) {
        testing::WriteFileBytes(dir.File("fax.dcx"), bytes);
        reader.OpenFile(dir.File("fax.dcx"));
        return reader.CheckSignature();
    }
    // Loads into a new page, so nothing of an earlier page can show in the result.
    BilevelPage Page(int index) {
        BilevelPage page;
        reader.LoadPage(index, page);
        return page;
    }
};

// Both are checked because a page without a raster must have given up its pixel buffer too.
bool IsEmpty(const BilevelPage& page) { return page.height == 0 && !page.pixels; }

TEST(DcxReader, Signature) {
    Fixture f;
    EXPECT_EQ(f.reader.CheckSignature(), -1);
    struct Case {
        const char* what;
        Bytes file;
        int expected;
    };
    // Fewer than four bytes give -2 and four wrong ones -3. The magic by itself passes, since the
    // table is not needed for this check.
    const Case cases[] = {
        {"empty", {}, -2},
        {"three bytes", {0xB1, 0x68, 0xDE}, -2},
        {"wrong magic", {0xB1, 0x68, 0xDE, 0x3B, 0, 0, 0, 0}, -3},
        {"magic", {0xB1, 0x68, 0xDE, 0x3A}, 0},
    };
    // One reader opens all four files in turn, so a result must not depend on the file opened
    // before.
    for (const Case& c : cases) {
        EXPECT_EQ(f.Open(c.file), c.expected) << c.what;
        EXPECT_EQ(f.reader.IsOpen(), c.expected == 0) << c.what;
    }
}

TEST(DcxReader, OffsetTableEnds) {
    std::vector<uint32_t> increasing;
    // The offsets run from 5000 to 15290, past the table's end at 4124 and inside the 20000-byte
    // file, so only the limit of 1024 entries can end the count.
    for (uint32_t i = 0; i < 1030; ++i) increasing.push_back(5000 + 10 * i);
    struct Case {
        const char* what;
        Bytes file;
        int pages;
    };
    // An entry counts while it is nonzero, above the one before and below the file size. The first
    // entry that breaks a rule ends the table: in {300, 100, 500} the 500 is not picked up again.
    const Case cases[] = {
        {"a 0 entry", DcxTable({100, 300, 0, 500}, 600), 2},
        {"the end of the file", DcxTable({4}, 8), 1},
        {"an offset past the end", DcxTable({100, 300, 700}, 600), 2},
        {"an offset at the end", DcxTable({100, 600}, 600), 1},
        {"an offset that goes back", DcxTable({300, 100, 500}, 600), 1},
        {"a repeated offset", DcxTable({300, 300, 500}, 600), 1},
        {"a full table", DcxTable(increasing, 20000), 1024},
        {"no page", DcxTable({0, 100}, 600), 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        ASSERT_EQ(f.Open(c.file), 0) << c.what;
        EXPECT_EQ(f.reader.CountPages(), c.pages) << c.what;
        // A file without pages is closed.
        EXPECT_EQ(f.reader.IsOpen(), c.pages > 0) << c.what;
    }
}

TEST(DcxReader, PagesRunToTheNextOffset) {
    const auto first = testing::PatternRows(40, 12, 1);
    const auto second = testing::PatternRows(64, 9, 2);
    Fixture f;
    const Bytes one = PcxPage::Bilevel(first).Build();
    const Bytes two = PcxPage::Bilevel(second).Build();
    ASSERT_EQ(f.Open(DcxFile({one, two})), 0);
    ASSERT_EQ(f.reader.CountPages(), 2);
    ASSERT_EQ(f.reader.ReadPageData(0), 0);
    // The length comes from the offsets: up to the next page for the first, up to the end of the
    // file for the last. It includes the PCX header.
    EXPECT_EQ(f.reader.dataLength, one.size());
    ASSERT_EQ(f.reader.ReadPageData(1), 0);
    EXPECT_EQ(f.reader.dataLength, two.size());
    EXPECT_EQ(f.reader.ReadPageData(2), -1);
    EXPECT_EQ(testing::FirstDifference(first, testing::RowsOf(f.Page(0))), "");
    EXPECT_EQ(testing::FirstDifference(second, testing::RowsOf(f.Page(1))), "");
}

TEST(DcxReader, PageFields) {
    Fixture f;
    // 1728 pixels take 216 bytes, already an even count, so the stride equals the line length. The
    // two resolutions differ so that a swap would show.
    const Bytes page = PcxPage::Bilevel(testing::BlankRows(1728, 22), 204, 196).Build();
    ASSERT_EQ(f.Open(DcxFile({page, page})), 0);
    ASSERT_EQ(f.reader.CountPages(), 2);
    const BilevelPage p = f.Page(1);
    EXPECT_EQ(p.width, 1728);
    EXPECT_EQ(p.height, 22);
    EXPECT_EQ(p.stride, 216);
    EXPECT_EQ(p.planes, 1);
    EXPECT_EQ(p.bitsPerPixel, 1);
    EXPECT_EQ(p.codedSize, static_cast<int32_t>(page.size()));
    EXPECT_EQ(p.xResolution, 204);
    EXPECT_EQ(p.yResolution, 196);
    EXPECT_EQ(p.resolutionUnit, 2);
    EXPECT_EQ(p.coding, kCodingRle);
    EXPECT_EQ(p.pixelSense, kWhiteIsOne);
}

// Rows are padded to an even byte count; the padding and the bits past
// the width stay 0.
TEST(DcxReader, RowPadding) {
    struct Case {
        int width;
        int16_t bytesPerLine;
        int stride;
    };
    // 215 bytes are padded to 216; 1725 pixels leave three unused bits in byte 215; and 9 pixels
    // in 3-byte lines leave a whole unused byte besides the padding.
    for (const Case& c : {Case{1720, 215, 216}, Case{1725, 216, 216}, Case{9, 3, 4}}) {
        PcxPage pcx;
        pcx.xMax = static_cast<int16_t>(c.width - 1);
        pcx.yMax = 2;
        pcx.bytesPerLine = c.bytesPerLine;
        const auto lineBytes = static_cast<size_t>(c.bytesPerLine);
        // Every coded bit is 1, also past the width, so any 0 found there was put in by the
        // reader.
        pcx.codes = PcxCodes(Bytes(3 * lineBytes, 0xFF), lineBytes);
        Fixture f;
        ASSERT_EQ(f.Open(DcxFile({pcx.Build()})), 0);
        ASSERT_EQ(f.reader.CountPages(), 1);
        const BilevelPage p = f.Page(0);
        ASSERT_EQ(p.height, 3) << c.width;
        EXPECT_EQ(p.stride, c.stride) << c.width;
        const uint8_t* last = p.Row(2);
        const int full = c.width / 8;
        for (int i = 0; i < full; ++i) ASSERT_EQ(last[i], 0xFF) << c.width << " byte " << i;
        if (c.width % 8 != 0) {
            // Keeps the pixels of the partly used byte: 1725 % 8 is 5, and 0xFF00 >> 5 has the low
            // byte 0xF8, five ones from the left.
            EXPECT_EQ(last[full], static_cast<uint8_t>(0xFF00 >> (c.width % 8))) << c.width;
        }
        for (int i = (c.width + 7) / 8; i < c.stride; ++i) EXPECT_EQ(last[i], 0) << c.width << " byte " << i;
    }
}

// Byte-level decoding, seen through 1-bit pages as wide as their lines,
// so that every decoded byte of a line is pixels; the padding byte of an
// odd line is cleared whatever a run left in it.
TEST(DcxReader, RunLengthCodes) {
    struct Case {
        const char* what;
        int16_t bytesPerLine;
        int16_t rows;
        Bytes codes;
        Bytes expected;  // all rows, each padded to an even length
    };
    // The expected row for the longest run: 63 zeros and then the literal 7.
    Bytes zeros63(63, 0);
    zeros63.push_back(7);
    // What a run has left at the end of its row is dropped. With 3-byte lines, 0xC5 0xAA fills the
    // first row with three 0xAA, loses two, and the next row starts at the code 1. A marker
    // without a value byte writes nothing.
    const Case cases[] = {
        {"0xC0 is a literal", 2, 1, {0xC0, 0x12}, {0xC0, 0x12}},
        {"0xC1 repeats once", 2, 1, {0xC1, 0x55, 0x66}, {0x55, 0x66}},
        {"0xFF repeats 63 times", 64, 1, {0xFF, 0x00, 0x07}, zeros63},
        {"a run past the line ends with its row", 3, 2, {0xC5, 0xAA, 1, 2, 3}, {0xAA, 0xAA, 0xAA, 0, 1, 2, 3, 0}},
        {"a run past the line and the row", 2, 2, {0xC7, 0xAA, 0xC1, 0x33, 0x44}, {0xAA, 0xAA, 0x33, 0x44}},
        {"a run marker as the last byte", 2, 2, {0x11, 0xC3}, {0x11, 0, 0, 0}},
        {"rows after the data are zero", 2, 3, {0x21, 0x22}, {0x21, 0x22, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        PcxPage pcx;
        pcx.xMax = static_cast<int16_t>(8 * c.bytesPerLine - 1);
        pcx.yMax = static_cast<int16_t>(c.rows - 1);
        pcx.bytesPerLine = c.bytesPerLine;
        pcx.codes = c.codes;
        Fixture f;
        ASSERT_EQ(f.Open(DcxFile({pcx.Build()})), 0);
        ASSERT_EQ(f.reader.CountPages(), 1);
        const BilevelPage p = f.Page(0);
        ASSERT_EQ(p.height, c.rows) << c.what;
        // Copied by stride and not by width, so the padding bytes are compared too.
        const Bytes rows(p.pixels.data(), p.pixels.data() + static_cast<size_t>(p.height) * p.stride);
        EXPECT_EQ(rows, c.expected) << c.what;
    }
}

TEST(DcxReader, HeadersWithoutAUsableRasterGiveNoPage) {
    struct Case {
        const char* what;
        PcxPage pcx;
        size_t extraBytes;
    };
    // Starts from a valid 16 x 2 page whose codes give exactly its four bytes, so the changed
    // fields are what makes the page unusable.
    auto with = [](auto change) {
        PcxPage p;
        p.codes = {0xC4, 0x00};
        change(p);
        return p;
    };
    // 17 pixels need three bytes where the line has two. The largest raster has 65536 rows of 8194
    // padded bytes, 537001984 in all and just over 512 MiB; its 9 MiB of extra data keeps the
    // ratio of raster to data from being the reason.
    const Case cases[] = {
        {"Ymax below Ymin", with([](PcxPage& p) { p.yMin = 5, p.yMax = 4; }), 0},
        {"Xmax below Xmin", with([](PcxPage& p) { p.xMin = 5, p.xMax = 3; }), 0},
        {"no bytes per line", with([](PcxPage& p) { p.bytesPerLine = 0; }), 0},
        {"negative bytes per line", with([](PcxPage& p) { p.bytesPerLine = -2; }), 0},
        {"no planes", with([](PcxPage& p) { p.planes = 0; }), 0},
        {"no bits per pixel", with([](PcxPage& p) { p.bitsPerPixel = 0; }), 0},
        {"wider than its lines", with([](PcxPage& p) { p.xMax = 16; }), 0},
        {"8-bit pixels wider than their lines", with([](PcxPage& p) { p.bitsPerPixel = 8, p.xMax = 2; }), 0},
        {"a raster past 512 MiB",
         with([](PcxPage& p) { p.yMin = -32768, p.yMax = 32767, p.xMax = 32767, p.bytesPerLine = 8193; }), 9u << 20},
        {"20 MB from a few bytes", with([](PcxPage& p) { p.yMax = 19999, p.xMax = 7999, p.bytesPerLine = 1000; }),
         1000},
    };
    for (const Case& c : cases) {
        Bytes page = c.pcx.Build();
        page.resize(page.size() + c.extraBytes, 0xC1);
        Fixture f;
        ASSERT_EQ(f.Open(DcxFile({page})), 0);
        ASSERT_EQ(f.reader.CountPages(), 1);
        EXPECT_TRUE(IsEmpty(f.Page(0))) << c.what;
    }
    // A page too short for its header.
    Fixture f;
    // One byte less than the 128 of a PCX header. The table still lists the page, so it is
    // counted.
    ASSERT_EQ(f.Open(DcxFile({Bytes(127, 1)})), 0);
    ASSERT_EQ(f.reader.CountPages(), 1);
    EXPECT_TRUE(IsEmpty(f.Page(0)));
}

// Only 1 bit per pixel in one plane is a fax page. Any other depth gives
// no page, whatever its data, and a problem naming the depth: taken as
// bits, a grey page would show as noise and convert eight times as wide.
TEST(DcxReader, PagesThatAreNotBilevelGiveNoPageAndSayWhy) {
    struct Case {
        uint8_t bitsPerPixel;
        uint8_t planes;
        const char* problem;  // nullptr: a page
    };
    const Case cases[] = {
        {1, 1, nullptr},
        {8, 1, "a PCX page of 8 bits per pixel in 1 plane, not a 1-bit fax page"},   // grey or 256 colours
        {8, 3, "a PCX page of 8 bits per pixel in 3 planes, not a 1-bit fax page"},  // 24-bit colour
        {1, 4, "a PCX page of 1 bit per pixel in 4 planes, not a 1-bit fax page"},   // 16 colours
        {1, 3, "a PCX page of 1 bit per pixel in 3 planes, not a 1-bit fax page"},
        {2, 1, "a PCX page of 2 bits per pixel in 1 plane, not a 1-bit fax page"},
        {4, 1, "a PCX page of 4 bits per pixel in 1 plane, not a 1-bit fax page"},
        {24, 1, "a PCX page of 24 bits per pixel in 1 plane, not a 1-bit fax page"},
    };
    const auto rows = testing::PatternRows(64, 6, 4);
    for (const Case& c : cases) {
        // The lines are as long as a page of that depth needs, and coded
        // in full, so the depth is all that differs.
        PcxPage pcx = PcxPage::Bilevel(rows);
        // The 1-bit case keeps its real rows, to show that such a page still decodes in the second
        // place.
        if (c.problem != nullptr) {
            pcx.bitsPerPixel = c.bitsPerPixel;
            pcx.planes = c.planes;
            // For 64 pixels this gives 64 bytes at 8 bits and 192 at 24 bits, so no page is
            // refused for lines that are too short.
            pcx.bytesPerLine = static_cast<int16_t>((64 * c.bitsPerPixel + 7) / 8);
            const auto lineBytes = static_cast<size_t>(pcx.bytesPerLine);
            pcx.codes = PcxCodes(Bytes(6 * c.planes * lineBytes, 0x5A), lineBytes);
        }
        // The odd page sits second, after a good one, as it would in a fax.
        Fixture f;
        ASSERT_EQ(f.Open(DcxFile({PcxPage::Bilevel(rows).Build(), pcx.Build()})), 0);
        ASSERT_EQ(f.reader.CountPages(), 2);
        const std::string what = std::to_string(c.bitsPerPixel) + "x" + std::to_string(c.planes);
        // DecodePcx works on the data that ReadPageData read last, so the page has to be read
        // first. Calling it directly shows the result code, which LoadPage does not return.
        ASSERT_EQ(f.reader.ReadPageData(1), 0);
        BilevelPage page;
        EXPECT_EQ(f.reader.DecodePcx(page), c.problem == nullptr ? 0 : kPcxNotBilevel) << what;
        const BilevelPage p = f.Page(1);
        if (c.problem == nullptr) {
            EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(p)), "") << what;
            EXPECT_EQ(f.reader.PageProblem(1), "") << what;
        } else {
            EXPECT_TRUE(IsEmpty(p)) << what;
            EXPECT_EQ(f.reader.PageProblem(1), c.problem) << what;
        }
        // The good page beside it must not take over the problem.
        EXPECT_EQ(f.reader.PageProblem(0), "") << what;
    }
}

// A header that is broken, rather than of another depth, says nothing
// more than that the page gives none; problems belong to the open file.
TEST(DcxReader, PageProblemsAreOnlyForPagesOfAnotherDepth) {
    // This page has another depth as well, but its line length of 0 makes the header unusable, and
    // that is found first, so no problem is recorded.
    PcxPage broken;
    broken.bytesPerLine = 0;
    broken.bitsPerPixel = 8;
    PcxPage grey = PcxPage::Bilevel(testing::PatternRows(16, 2, 1));
    grey.bitsPerPixel = 8;
    // 16 pixels of 8 bits need 16 bytes, so the depth is all that is wrong with this page.
    grey.bytesPerLine = 16;
    Fixture f;
    ASSERT_EQ(f.Open(DcxFile({broken.Build(), grey.Build(), Bytes(40, 0)})), 0);
    ASSERT_EQ(f.reader.CountPages(), 3);
    // Problems are recorded while a page is loaded, so all three are loaded before any is asked
    // for.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsEmpty(f.Page(i))) << i;
    EXPECT_EQ(f.reader.PageProblem(0), "");
    EXPECT_NE(f.reader.PageProblem(1), "");
    EXPECT_EQ(f.reader.PageProblem(2), "");
    EXPECT_EQ(f.reader.PageProblem(3), "");
    EXPECT_EQ(f.reader.PageProblem(-1), "");
    // The next file starts without them.
    const Bytes good = PcxPage::Bilevel(testing::PatternRows(16, 2, 1)).Build();
    // Index 1 was the grey page in the file before, so a problem left over from it would show
    // here.
    ASSERT_EQ(f.Open(DcxFile({good, good})), 0);
    ASSERT_EQ(f.reader.CountPages(), 2);
    EXPECT_EQ(f.reader.PageProblem(1), "");
}

// Truncated pages of ordinary sizes still open: the rows past the data
// are zero. Above the floor the raster must be within reach of the data.
TEST(DcxReader, TruncatedPagesOpen) {
    struct Case {
        int16_t rows;
        int16_t bytesPerLine;
        size_t codeBytes;
        int height;
    };
    // 4 MB open from just two code bytes. At 20 MB the data decides: 320000 bytes are enough at
    // about 62 raster bytes each, while 300000, at about 67, are not.
    for (const Case& c : {Case{4000, 1000, 2, 4000}, Case{20000, 1000, 320000, 20000}, Case{20000, 1000, 300000, 0}}) {
        PcxPage pcx;
        pcx.yMax = static_cast<int16_t>(c.rows - 1);
        pcx.xMax = static_cast<int16_t>(8 * c.bytesPerLine - 1);
        pcx.bytesPerLine = c.bytesPerLine;
        // 0x12 is below 0xC0 and so a literal: each code byte gives one pixel byte, which makes
        // the end of the decoded part easy to work out.
        pcx.codes.assign(c.codeBytes, 0x12);
        Fixture f;
        ASSERT_EQ(f.Open(DcxFile({pcx.Build()})), 0);
        ASSERT_EQ(f.reader.CountPages(), 1);
        const BilevelPage p = f.Page(0);
        ASSERT_EQ(p.height, c.height) << c.rows << " " << c.codeBytes;
        if (p.height == 0) continue;
        const size_t decoded = std::min(c.codeBytes, static_cast<size_t>(c.rows) * c.bytesPerLine);
        EXPECT_EQ(p.pixels.data()[decoded - 1], 0x12);
        // The last row starts with 0 when the data ran out before the end of the raster.
        EXPECT_EQ(p.Row(p.height - 1)[0], decoded < p.pixels.size() ? 0 : 0x12);
    }
}

TEST(DcxReader, LoadPageOutsideTheTableKeepsThePage) {
    const auto rows = testing::PatternRows(32, 5, 3);
    Fixture f;
    PcxPage broken;
    broken.bytesPerLine = 0;
    ASSERT_EQ(f.Open(DcxFile({PcxPage::Bilevel(rows).Build(), broken.Build()})), 0);
    ASSERT_EQ(f.reader.CountPages(), 2);
    BilevelPage page;
    f.reader.LoadPage(0, page);
    // Indexes outside the table leave the page as it was, unlike a listed page that fails to
    // decode, which clears it.
    f.reader.LoadPage(2, page);
    f.reader.LoadPage(-1, page);
    EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "");
    // A listed page that cannot be decoded does not show the one before.
    f.reader.LoadPage(1, page);
    EXPECT_TRUE(IsEmpty(page));
}

// The tags and pixels of each page of a TIFF file we wrote.
struct WrittenPage {
    TiffPageTags tags;
    testing::PixelRows rows;
};

// Returns no pages when the file does not open as a TIFF, so callers must check the size before
// they index the result.
std::vector<WrittenPage> ReadWritten(const std::string& path) {
    std::vector<WrittenPage> pages;
    TiffReader tiff;
    tiff.OpenFile(path);
    if (tiff.CheckSignature() != 0) return pages;
    const int count = tiff.CountPages();
    for (int i = 0; i < count; ++i) {
        WrittenPage p;
        tiff.ParseTags(tiff.ReadDirectory(tiff.pageTable.Entry(i)), p.tags);
        BilevelPage page;
        tiff.LoadPage(i, page);
        p.rows = testing::RowsOf(page);
        pages.push_back(std::move(p));
    }
    return pages;
}

// `rows` widened with white to `width`.
testing::PixelRows Widened(testing::PixelRows rows, size_t width) {
    // White is 0 in the test rows, so the added pixels are white.
    for (auto& row : rows) row.resize(width, 0);
    return rows;
}

// Runs a whole conversion in its constructor. The folder is a member, so the written files are
// still there when the test looks at them.
struct Converted {
    testing::TempDir dir;
    std::vector<WrittenPage> pages;
    int result = 0;

    Converted(const Bytes& dcx, uint8_t splitPages = 0) {
        // Declared before the document and so destroyed after it, because the document is given
        // this folder to use.
        ScratchFolder scratch;
        FaxDocument doc;
        doc.SetScratchFolder(scratch);
        doc.SetDetectionSettings(DetectionSettings{.SplitPages = splitPages});
        testing::WriteFileBytes(dir.File("fax.dcx"), dcx);
        // The ASSERT macros return from the function and cannot be used in a constructor, so this
        // check is EXPECT and the result is kept for the test.
        EXPECT_EQ(doc.Open(dir.File("fax.dcx"), kKindDcx), 0);
        result = doc.ConvertToTiff(dir.File("a.b.tif"), kKindDcx);
        // Split pages go to files with other names, so the list stays empty for them.
        if (splitPages == 0) pages = ReadWritten(dir.File("a.b.tif"));
    }
};

TEST(DcxReader, ConversionPacksInvertedRows) {
    const auto first = testing::PatternRows(1725, 30, 5);
    const auto second = testing::PatternRows(64, 7, 6);
    const Converted c(DcxFile({PcxPage::Bilevel(first, 204, 196).Build(), PcxPage::Bilevel(second).Build()}));
    ASSERT_EQ(c.result, 0);
    ASSERT_EQ(c.pages.size(), 2u);
    const TiffPageTags& t = c.pages[0].tags;
    // 32773 is PackBits. Photometric 0 means that 0 is white, the opposite of the PCX data, which
    // is why the rows are inverted on the way.
    EXPECT_EQ(t.compression, 32773);
    EXPECT_EQ(t.photometric, 0);
    EXPECT_EQ(t.fillOrder, 1);
    // The width written is the whole padded row: 1725 pixels have a stride of 216 bytes, and 216 *
    // 8 is 1728.
    EXPECT_EQ(t.imageWidth, 1728u);
    EXPECT_EQ(t.imageLength, 30u);
    EXPECT_EQ(t.xResolution.numerator, 204u);
    EXPECT_EQ(t.yResolution.numerator, 196u);
    EXPECT_EQ(t.pageNumber[0], 0);
    EXPECT_EQ(t.pageNumber[1], 2);
    EXPECT_EQ(c.pages[1].tags.pageNumber[0], 1);
    EXPECT_EQ(testing::FirstDifference(Widened(first, 1728), c.pages[0].rows), "");
    EXPECT_EQ(testing::FirstDifference(second, c.pages[1].rows), "");
}

TEST(DcxReader, NoisyPagesAreWrittenUncompressed) {
    testing::PixelRows rows(6, testing::PixelRow(256));
    uint32_t noise = 12345;
    for (auto& row : rows) {
        for (auto& pixel : row) {
            // A fixed seed and wrapping unsigned arithmetic give the same noise on each run. Rows
            // with hardly any repeated bytes grow under PackBits, so the page is expected with
            // compression 1, none.
            noise = noise * 1103515245u + 12345u;
            pixel = static_cast<uint8_t>((noise >> 16) & 1);
        }
    }
    const Converted c(DcxFile({PcxPage::Bilevel(rows).Build()}));
    ASSERT_EQ(c.pages.size(), 1u);
    EXPECT_EQ(c.pages[0].tags.compression, 1);
    EXPECT_EQ(testing::FirstDifference(rows, c.pages[0].rows), "");
}

TEST(DcxReader, ConversionLeavesOutPagesWithoutARaster) {
    PcxPage broken;
    broken.yMin = 3;
    broken.yMax = 0;
    const auto rows = testing::PatternRows(40, 4, 7);
    const Converted c(DcxFile({broken.Build(), PcxPage::Bilevel(rows).Build()}));
    ASSERT_EQ(c.result, 0);
    ASSERT_EQ(c.pages.size(), 1u);
    // The number is the page's place in the DCX file, not in the output, so the only page written
    // is still number 1.
    EXPECT_EQ(c.pages[0].tags.pageNumber[0], 1);
    EXPECT_EQ(testing::FirstDifference(Widened(rows, 48), c.pages[0].rows), "");
}

// Pages of another depth are left out of conversions like any page
// without a raster, rather than written many times too wide, and the
// document can say why.
TEST(DcxReader, ConversionLeavesOutPagesThatAreNotBilevel) {
    const auto first = testing::PatternRows(40, 4, 8);
    const auto third = testing::PatternRows(48, 3, 9);
    PcxPage colour = PcxPage::Bilevel(testing::PatternRows(40, 4, 8));
    colour.bitsPerPixel = 8;
    colour.planes = 3;
    colour.bytesPerLine = 40;
    // Four rows of three planes with 40 bytes each: the data is complete, and only the depth keeps
    // the page out.
    colour.codes = PcxCodes(Bytes(4 * 3 * 40, 0x80), 40);
    testing::TempDir dir;
    testing::WriteFileBytes(dir.File("fax.dcx"), DcxFile({PcxPage::Bilevel(first).Build(), colour.Build(),
                                                          PcxPage::Bilevel(third).Build()}));
    ScratchFolder scratch;
    FaxDocument doc;
    doc.SetScratchFolder(scratch);
    ASSERT_EQ(doc.Open(dir.File("fax.dcx"), kKindDcx), 0);
    ASSERT_EQ(doc.pageCount, 3);
    // Nothing is known of a page before it is loaded.
    EXPECT_EQ(doc.PageProblem(1), "");
    ASSERT_EQ(doc.ConvertToTiff(dir.File("out.tif"), kKindDcx), 0);
    // The conversion loads each page, and that is when the problem became known.
    EXPECT_EQ(doc.PageProblem(1), "a PCX page of 8 bits per pixel in 3 planes, not a 1-bit fax page");
    EXPECT_EQ(doc.PageProblem(0), "");
    EXPECT_EQ(doc.PageProblem(2), "");
    const auto written = ReadWritten(dir.File("out.tif"));
    ASSERT_EQ(written.size(), 2u);
    // 40 pixels are 5 bytes, padded to 6, hence 48.
    EXPECT_EQ(written[0].tags.imageWidth, 48u);
    EXPECT_EQ(written[1].tags.imageWidth, 48u);
    EXPECT_EQ(written[1].tags.pageNumber[0], 2);
    EXPECT_EQ(testing::FirstDifference(Widened(first, 48), written[0].rows), "");
    EXPECT_EQ(testing::FirstDifference(third, written[1].rows), "");
    doc.LoadPage(kKindDcx, 1);
    EXPECT_FALSE(doc.HasImage());
}

TEST(DcxReader, SplitPagesGoToFilesOfTheirOwn) {
    std::vector<Bytes> pages;
    for (uint32_t i = 0; i < 3; ++i) {
        // Each page has its own pattern seed, so pages written to the wrong file would be noticed.
        pages.push_back(PcxPage::Bilevel(testing::PatternRows(48, 5, i + 10)).Build());
    }
    const Converted c(DcxFile(pages), 1);
    ASSERT_EQ(c.result, 0);
    EXPECT_FALSE(std::filesystem::exists(c.dir.File("a.b.tif")));
    for (uint32_t i = 0; i < 3; ++i) {
        // The page number, from 001, goes before the last extension only: a.b.tif gives
        // a.b001.tif, and the first dot stays part of the name.
        const auto written = ReadWritten(c.dir.File("a.b00" + std::to_string(i + 1) + ".tif"));
        ASSERT_EQ(written.size(), 1u) << i;
        EXPECT_EQ(written[0].tags.pageNumber[0], i);
        // The total stays that of the whole document, although each file holds one page.
        EXPECT_EQ(written[0].tags.pageNumber[1], 3);
        EXPECT_EQ(testing::FirstDifference(testing::PatternRows(48, 5, i + 10), written[0].rows), "");
    }
}

}  // namespace
}  // namespace quillon
