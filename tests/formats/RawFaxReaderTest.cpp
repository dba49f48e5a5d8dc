/*
 * Checks how the raw fax reader turns one long run of decoded rows into viewer pages. The fixture
 * hand-writes the two scratch files the reader works from: a page record followed by pixel rows,
 * and an index of stream segments. A test then sets the lines per page, lets the reader work out
 * the page bounds, and compares the loaded slices with row numbers stored in the pixels. Further
 * tests cover the length rules by themselves and the masking of coded bits at a segment's two
 * ends.
 */
#include "formats/RawFaxReader.h"

#include <gtest/gtest.h>

#include "formats/RawScratchFiles.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace quillon {
namespace {

// A reader over hand-made PageFile and SegmentIndexFile contents.
struct Fixture {
    // Declared before the reader, so it is destroyed after it and the directory outlives the
    // object that holds paths into it.
    testing::TempDir dir;
    RawFaxReader reader;

    Fixture() {
        reader.pageFilePath = dir.File("qlstmp.tmp");
        reader.segmentFilePath = dir.File("segtemp.tmp");
        testing::WriteFileBytes(dir.File("raw.g3"), {1, 2, 3, 4});
        reader.OpenFile(dir.File("raw.g3"));
    }

    // A PageFile of `rows` rows of 16 pixels; row r holds r's low byte.
    void WritePageFile(int rows, uint8_t paper, uint16_t yResolution, int width = 16) {
        BilevelPage header;
        header.width = width;
        header.height = rows;
        // Rounds up to whole bytes: 16 pixels give a stride of 2, which is why tests may look at
        // both Row(r)[0] and Row(r)[1].
        header.stride = (width + 7) / 8;
        header.planes = 1;
        header.bitsPerPixel = 1;
        header.xResolution = 200;
        header.yResolution = yResolution;
        header.resolutionUnit = 2;
        header.coding = kCodingG3OneD;
        header.paperSize = paper;
        const PageRecordBytes record = WritePageRecord(header);
        std::vector<uint8_t> bytes(record.begin(), record.end());
        for (int r = 0; r < rows; ++r) {
            // The row number in the pixels lets a test tell which source row a slice starts at,
            // though only modulo 256.
            for (int i = 0; i < header.stride; ++i) bytes.push_back(static_cast<uint8_t>(r));
        }
        testing::WriteFileBytes(reader.pageFilePath, bytes);
    }

    void WriteIndex(const std::vector<SegmentRecord>& segments, uint8_t bitOrder = kMsbFirst) {
        SegmentIndexHeader header;
        header.recordCount = static_cast<uint32_t>(segments.size());
        header.bitOrder = bitOrder;
        // The maximum is taken over single records, not over pages that join several of them.
        for (const SegmentRecord& s : segments) header.longestSegment = std::max(header.longestSegment, s.lines);
        const auto h = header.Bytes();
        std::vector<uint8_t> bytes(h.begin(), h.end());
        for (const SegmentRecord& s : segments) {
            const auto b = s.Bytes();
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        testing::WriteFileBytes(reader.segmentFilePath, bytes);
    }

    SegmentIndexHeader Index() const {
        return SegmentIndexHeader::FromBytes(testing::ReadFileBytes(reader.segmentFilePath).data());
    }
};

TEST(RawFaxReader, LinesPerPageByPaperAndResolution) {
    struct Case {
        uint8_t paper;
        uint16_t y;
        uint32_t lines;
    };
    // Each length is a multiple of the paper's length at 100 lines per inch (1144, 1363 or 1617),
    // with the resolution rounded up to the next hundred: 250 counts as 3 and 301 as 4. Paper 0
    // gets 1144 even at 400.
    const Case cases[] = {{kPaperA4, 98, 1144},  {kPaperA4, 196, 2288}, {kPaperA4, 300, 3432},
                          {kPaperA4, 301, 4576}, {kPaperB4, 200, 2726}, {kPaperB4, 400, 5452},
                          {kPaperA3, 100, 1617}, {kPaperA3, 250, 4851}, {0, 400, 1144}};
    for (const Case& c : cases) EXPECT_EQ(RawLinesPerPage(c.paper, c.y), c.lines) << int{c.paper} << " " << c.y;
}

TEST(RawFaxReader, ViewerPagesAreSlicesOfTheDecodedRows) {
    Fixture f;
    f.WritePageFile(4400, kPaperA4, 200);
    BilevelPage page;
    // Besides filling the header fields passed to SetLinesPerPage below, this call sets totalRows.
    ASSERT_EQ(f.reader.ReadPageHeader(f.reader.pageFilePath, page), 0);
    EXPECT_EQ(f.reader.totalRows, 4400u);
    f.reader.SetLinesPerPage(page.paperSize, page.yResolution);
    EXPECT_EQ(f.reader.linesPerPage, 2288u);
    // No index is written in this test, so length alone decides: 4400 rows make 2288 and 2112.
    EXPECT_EQ(f.reader.CountPages(), 2);
    f.reader.LoadPage(1, page);
    EXPECT_EQ(page.height, 2112);
    EXPECT_EQ(page.yResolution, 200);
    // Page 1 begins at source row 2288, whose low byte is 0xF0; its last row is 2288 + 2111 =
    // 4399, low byte 0x2F.
    EXPECT_EQ(page.Row(0)[0], static_cast<uint8_t>(2288));
    EXPECT_EQ(page.Row(2111)[1], static_cast<uint8_t>(4399));
    // The slice's buffer is L rows; the rows past the data are white.
    EXPECT_EQ(page.Row(2200)[0], 0xFF);

    // Vertical resolution 100: four pages of 1144, the last 968.
    f.reader.SetLinesPerPage(kPaperA4, 100);
    // The same rows are cut again without reopening anything: 3 * 1144 = 3432 leaves 968 for the
    // last page.
    EXPECT_EQ(f.reader.CountPages(), 4);
    f.reader.LoadPage(3, page);
    EXPECT_EQ(page.height, 968);
    EXPECT_EQ(page.yResolution, 100);
    // An index past the last page must clear the height, since the page object still holds 968
    // from the load before.
    f.reader.LoadPage(4, page);
    EXPECT_FALSE(page.height > 0);
}

TEST(RawFaxReader, ResolutionsOnLoad) {
    Fixture f;
    f.WritePageFile(3000, kPaperB4, 200);
    f.reader.SetLinesPerPage(kPaperB4, 200);
    EXPECT_EQ(f.reader.linesPerPage, 2726u);
    BilevelPage page;
    page.xResolution = 300;  // chosen by the user: survives a page change
    // Neither ReadPageHeader nor CountPages has been called here, so LoadPage has to find the rows
    // by itself.
    f.reader.LoadPage(0, page);
    EXPECT_EQ(page.xResolution, 300);
    EXPECT_EQ(page.yResolution, 200);  // B4 lengths keep the stored value
    // Zero means no choice was made, so the next load fills in the 200 stored in the PageFile.
    page.xResolution = 0;
    f.reader.LoadPage(1, page);
    EXPECT_EQ(page.xResolution, 200);
    EXPECT_EQ(page.height, 3000 - 2726);
}

TEST(RawFaxReader, StretchesWithoutSeamsAreCutByLength) {
    struct Case {
        uint32_t rows;
        uint32_t linesPerPage;
        std::vector<uint32_t> pages;
    };
    // Equal shares win if each is at least a page long and at most 3 % over: 2288 * 1.03 is
    // 2356.64, so 2356 stays whole and 2357 is sliced. 4400 halves to 2200, short of a page, so it
    // is sliced too. No rows give no pages, and a page length of 0 leaves the stretch uncut.
    const Case cases[] = {
        {2288, 2288, {2288}},
        {2292, 2288, {2292}},        // one page a little long
        {4584, 2288, {2292, 2292}},  // two of them
        {9168, 2288, {2292, 2292, 2292, 2292}},
        {4400, 2288, {2288, 2112}},  // slices, the last shorter
        {3000, 2288, {2288, 712}},
        {2356, 2288, {2356}},  // 3 % over
        {2357, 2288, {2288, 69}},
        {0, 2288, {}},
        {5, 0, {5}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitStretch(c.rows, c.linesPerPage), c.pages) << c.rows;
}

// Pages end where a segment starts a page (an RTC, EOFB or a new page's
// first line came before it); between such seams they are cut by length.
TEST(RawFaxReader, PagesEndAtSeamsAndAreCutByLengthBetween) {
    struct Segment {
        uint32_t lines;
        uint8_t flags;
    };
    struct Expected {
        uint32_t rows;
        // Counts the segments the page overlaps, so one that a cut runs through is counted on both
        // sides.
        uint32_t segments;
        // False as soon as either edge of the page falls inside a segment.
        bool whole;
        // In these cases true only where the page begins at the start of a segment flagged
        // kSegmentStandsAlone.
        bool standsAlone;
    };
    struct Case {
        const char* what;
        std::vector<Segment> segments;
        std::vector<Expected> pages;
    };
    constexpr uint8_t kPage = kSegmentStartsPage;
    constexpr uint8_t kAlone = kSegmentStandsAlone;
    // In the third case the segments cover 3300 rows and the last starts at row 2100. The cut at
    // 2288 falls inside it, so the first page overlaps three segments and the second, with 1012
    // rows, only that last one.
    const Case cases[] = {
        {"three pages at their seams",
         {{1000, kPage | kAlone}, {1100, kPage | kAlone}, {1200, kPage}},
         {{1000, 1, true, true}, {1100, 1, true, true}, {1200, 1, true, false}}},
        {"a page of two segments",
         {{1000, kPage | kAlone}, {1100, kAlone}, {500, kPage | kAlone}},
         {{2100, 2, true, true}, {500, 1, true, true}}},
        {"no seam: cut by length",
         {{1000, kPage | kAlone}, {1100, kAlone}, {1200, kAlone}},
         {{2288, 3, false, true}, {1012, 1, false, false}}},
        {"no seam: two pages a little long",
         {{4584, kPage | kAlone}},
         {{2292, 1, false, true}, {2292, 1, false, false}}},
    };
    for (const Case& c : cases) {
        Fixture f;
        std::vector<SegmentRecord> segments;
        uint32_t rows = 0;
        for (const Segment& s : c.segments) {
            SegmentRecord r;
            r.lines = s.lines;
            r.flags = s.flags;
            segments.push_back(r);
            // Keeps the PageFile exactly as long as the rows the segments claim.
            rows += s.lines;
        }
        f.WritePageFile(static_cast<int>(rows), kPaperA4, 200);
        f.WriteIndex(segments);
        f.reader.SetLinesPerPage(kPaperA4, 200);
        // CountPages has to run before pages() is read, and a wrong count must stop the test
        // because the loop indexes pages() by the expected size.
        ASSERT_EQ(f.reader.CountPages(), c.pages.size()) << c.what;
        uint32_t first = 0;
        for (size_t i = 0; i < c.pages.size(); ++i) {
            const RawPage& p = f.reader.pages()[i];
            EXPECT_EQ(p.firstRow, first) << c.what << " page " << i;
            EXPECT_EQ(p.rows, c.pages[i].rows) << c.what << " page " << i;
            EXPECT_EQ(p.segments, c.pages[i].segments) << c.what << " page " << i;
            EXPECT_EQ(p.wholeSegments, c.pages[i].whole) << c.what << " page " << i;
            EXPECT_EQ(p.standsAlone, c.pages[i].standsAlone) << c.what << " page " << i;
            // Adding up the rows proves that the pages follow each other without gap or overlap.
            first += p.rows;
            BilevelPage page;
            f.reader.LoadPage(static_cast<int>(i), page);
            ASSERT_EQ(page.height, static_cast<int32_t>(c.pages[i].rows)) << c.what << " page " << i;
            EXPECT_EQ(page.Row(0)[0], static_cast<uint8_t>(p.firstRow)) << c.what << " page " << i;
        }
    }
    // With no index file written, grouping yields no pages.
    Fixture none;
    EXPECT_EQ(none.reader.GroupSegments(2288), 0);
}

TEST(RawFaxReader, PageBitsAreCutAtSegmentBoundaries) {
    struct Case {
        uint8_t bitOrder;
        uint8_t startBit;
        uint8_t lastBit;
        uint8_t first;
        uint8_t last;
    };
    // startBit is the number of leading bits to clear and lastBit the number to keep in the last
    // byte, both counted in the stream's bit order. Three cleared bits turn 0xFF into 0x1F with
    // the most significant bit first, but into 0xF8 with the least significant first. A lastBit of
    // 0 keeps nothing, yet the byte still counts in the length.
    const Case cases[] = {
        {kMsbFirst, 3, 5, 0x1F, 0xF8},
        {kLsbFirst, 3, 5, 0xF8, 0x1F},
        {kMsbFirst, 0, 4, 0xFF, 0xF0},
        {kMsbFirst, 2, 0, 0x3F, 0x00},
    };
    for (const Case& c : cases) {
        Fixture f;
        // All bits are set, so every bit the masking clears shows up in the result.
        f.reader.data = {0xFF, 0xFF, 0xFF, 0xFF};
        f.reader.dataLength = 4;
        SegmentRecord r;
        r.start = 1;
        r.startBit = c.startBit;
        // The byte range includes both ends: 1 to 3 gives three bytes, the last being the final
        // byte of the data.
        r.last = 3;
        r.lastBit = c.lastBit;
        r.lines = 7;
        f.WriteIndex({r}, c.bitOrder);
        f.WritePageFile(7, kPaperA4, 100);
        // ReadPageBits takes a page number, so the segments must be grouped into pages first.
        ASSERT_EQ(f.reader.GroupSegments(1144), 1);
        std::vector<uint8_t> out;
        const RawPageBits bits = f.reader.ReadPageBits(0, out);
        EXPECT_EQ(bits.length, 3u);
        EXPECT_EQ(bits.lines, 7u);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0], c.first);
        EXPECT_EQ(out[1], 0xFF);
        EXPECT_EQ(out[2], c.last);
        EXPECT_EQ(f.reader.data[1], 0xFF);  // the stream itself is untouched
    }
}

}  // namespace
}  // namespace quillon
