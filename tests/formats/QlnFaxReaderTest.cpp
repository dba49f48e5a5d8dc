/*
 * Checks QlnFaxReader against fax files put together in memory, so a test knows the exact bytes
 * behind each expected result. BuildQln lays out chained 64-byte headers with their coded data,
 * and Opened writes those bytes to a temporary directory, opens them and counts the pages. From
 * there a test takes one of two paths: it loads pages and compares pixel rows with the ones it
 * encoded, or it converts to TIFF and reads the result back through ReadWritten. Pages must be
 * counted before any are loaded or converted, which is why Opened does that in its constructor.
 */
#include "formats/QlnFaxReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/ByteOrder.h"
#include "container/TiffOutput.h"
#include "container/TiffReader.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"

namespace quillon {
namespace {

using testing::PixelRows;
using testing::Scheme;

// The defaults make an ordinary page, so a test names only the fields it is about. Designated
// initializers must follow declaration order, so moving a field here breaks the tests that set it.
struct QlnPage {
    uint32_t width = 1728;
    uint32_t height = 0;
    // 1 is most significant bit first, and has to agree with the order given to Coded for the
    // page's data.
    uint8_t bitOrder = 1;
    uint8_t coding = kCodingG3OneD;
    uint8_t xResolution = 204;
    uint8_t yResolution = 98;
    std::vector<uint8_t> data;
    bool marked = true;  // starts with "QLN-FAX"
    // When set, the stored data length instead of the data's size.
    bool overrideLength = false;
    uint32_t length = 0;
    // When set, where the header says the next page is (E + length),
    // instead of right after this page's data.
    bool overrideNext = false;
    // 64 bits wide so that a test can aim the link past what 32 bits hold.
    uint64_t next = 0;
};

// Builds a QLN-FAX file of `pages` one after the other.
std::vector<uint8_t> BuildQln(const std::vector<QlnPage>& pages) {
    std::vector<uint8_t> file;
    for (const QlnPage& p : pages) {
        // Taken before anything is appended, so it is the file offset of this page's header.
        const size_t at = file.size();
        // Header bytes not set below stay 0.
        std::vector<uint8_t> header(64, 0);
        if (p.marked) std::memcpy(header.data(), "QLN-FAX", 7);
        const uint32_t length = p.overrideLength ? p.length : static_cast<uint32_t>(p.data.size());
        // By default the next header follows the bytes really written, even if the stored length
        // is overridden.
        const uint64_t next = p.overrideNext ? p.next : at + 64 + p.data.size();
        // E is a 32-bit field holding next minus length, so some pairs cannot be stored. This
        // marks the test as failed but lets it run on.
        if (next < length || next - length > 0xFFFFFFFFu) ADD_FAILURE() << "no E gives " << next;
        // Without overrides E is the offset of this page's own data: for a first page with 10 data
        // bytes, next is 74, length 10 and E 64. Overriding only the length moves E the other way,
        // so the link still reaches the next header.
        PutLe32(&header[8], static_cast<uint32_t>(next - length));
        PutLe32(&header[12], length);
        PutLe32(&header[16], p.width);
        PutLe32(&header[20], p.height);
        header[26] = p.bitOrder;
        header[27] = p.coding;
        header[28] = p.xResolution;
        header[29] = p.yResolution;
        file.insert(file.end(), header.begin(), header.end());
        // The data goes in whole whatever length the header states, which is how a test gets a
        // header that disagrees with its data.
        file.insert(file.end(), p.data.begin(), p.data.end());
    }
    return file;
}

std::vector<uint8_t> Coded(const PixelRows& rows, Scheme scheme, int bitOrder) {
    return testing::Encode(rows, {.scheme = scheme, .bitOrder = bitOrder});
}

// Holds a file open for the length of a test. Members are destroyed in reverse order, so the
// reader goes before the directory its file lies in; keep dir declared first.
struct Opened {
    testing::TempDir dir;
    QlnFaxReader reader;
    uint16_t pages = 0;

    explicit Opened(const std::vector<uint8_t>& bytes) {
        testing::WriteFileBytes(dir.File("fax.qln"), bytes);
        reader.OpenFile(dir.File("fax.qln"));
        pages = reader.CountPages();
    }
    // The header offsets the reader accepted, in chain order, which shows where its walk stopped.
    std::vector<uint32_t> Offsets() const {
        std::vector<uint32_t> offsets;
        for (int i = 0; i < reader.pageTable.count(); ++i) offsets.push_back(reader.pageTable.Entry(i));
        return offsets;
    }
    // With split set, the pages go to out001.tif, out002.tif and so on in the same directory, and
    // the caller must name those itself rather than use the returned path.
    std::string Convert(bool split = false) {
        const std::string out = dir.File("out.tif");
        TiffOutput output(out, split);
        reader.WriteTiff(output, pages);
        // Has to come before the path is handed back, since callers read the file at once.
        output.Finish();
        return out;
    }
};

// One page of a TIFF file as our own TIFF reader parses it, with the bytes
// of its strips.
struct WrittenPage {
    TiffPageTags tags;
    std::vector<uint8_t> strips;
};

// Stops at the first page that cannot be read and returns those before it, so callers check the
// number of pages before they index into the result.
std::vector<WrittenPage> ReadWritten(const std::string& path) {
    TiffReader tiff;
    tiff.OpenFile(path);
    std::vector<WrittenPage> pages;
    if (tiff.CheckSignature() != 0) return pages;
    const uint16_t count = tiff.CountPages();
    for (int i = 0; i < count; ++i) {
        WrittenPage page;
        const int entries = tiff.ReadDirectory(tiff.pageTable.Entry(i));
        if (entries <= 0) break;
        tiff.ParseTags(entries, page.tags);
        if (tiff.ReadAllStrips(page.tags) != 0) break;
        // Copied out, because the same reader goes on to the next page.
        page.strips = tiff.data;
        pages.push_back(std::move(page));
    }
    return pages;
}

// Every coding the decoder reads, in both bit orders, decodes as its header
// says, with the header's resolutions.
TEST(QlnFaxReader, PagesDecodeAsTheirHeadersSay) {
    struct Case {
        Scheme scheme;
        uint8_t coding;
        uint8_t bitOrder;
        uint32_t width;
    };
    const Case cases[] = {
        {Scheme::kMhByteAligned, kCodingMhByteAligned, 1, 1728},
        {Scheme::kMhWordAligned, kCodingMhWordAligned, 2, 1728},
        {Scheme::kG3OneD, kCodingG3OneD, 1, 2432},
        {Scheme::kG3OneD, kCodingG3OneD, 2, 1728},
        {Scheme::kG3TwoD, kCodingG3TwoD, 2, 1728},
        {Scheme::kG3TwoD, kCodingG3TwoD, 1, 2048},
        {Scheme::kG4, kCodingG4, 1, 1728},
        {Scheme::kG4, kCodingG4, 2, 3456},
    };
    std::vector<QlnPage> pages;
    std::vector<PixelRows> rows;
    for (const Case& c : cases) {
        // The seed is the page's index, so the pages carry different patterns and one page decoded
        // in place of another shows up as a difference.
        rows.push_back(testing::PatternRows(static_cast<int>(c.width), 40, static_cast<uint32_t>(pages.size())));
        // The size is read before the page is added, so the horizontal resolutions run from 200
        // for the first page to 207 for the eighth, and a header mixed up with another is noticed.
        pages.push_back({.width = c.width,
                         .height = 40,
                         .bitOrder = c.bitOrder,
                         .coding = c.coding,
                         .xResolution = static_cast<uint8_t>(200 + pages.size()),
                         .yResolution = 196,
                         .data = Coded(rows.back(), c.scheme, c.bitOrder)});
    }
    Opened f(BuildQln(pages));
    ASSERT_EQ(f.pages, pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        BilevelPage page;
        f.reader.LoadPage(static_cast<int>(i), page);
        EXPECT_EQ(testing::FirstDifference(rows[i], testing::RowsOf(page)), "") << "page " << i;
        EXPECT_EQ(page.coding, cases[i].coding) << i;
        EXPECT_EQ(page.bitOrder, cases[i].bitOrder) << i;
        EXPECT_EQ(page.xResolution, 200 + i) << i;
        EXPECT_EQ(page.yResolution, 196) << i;
        EXPECT_EQ(page.resolutionUnit, 2) << i;
    }
}

// Width 0 stands for 1728 and height 0 for a limit of 4576 lines: the page
// gets the rows its data holds. A stated height is a limit too.
TEST(QlnFaxReader, HeaderSizesAreDefaultsAndLimits) {
    const PixelRows rows = testing::PatternRows(1728, 30, 20);
    Opened f(BuildQln({{.width = 0, .height = 0, .data = Coded(rows, Scheme::kG3OneD, 1)},
                       {.width = 1728, .height = 12, .coding = kCodingG4, .data = Coded(rows, Scheme::kG4, 1)}}));
    ASSERT_EQ(f.pages, 2);
    BilevelPage page;
    f.reader.LoadPage(0, page);
    EXPECT_EQ(page.width, 1728);
    EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "");
    f.reader.LoadPage(1, page);
    // The data codes 30 rows but the header says 12, so just the first 12 may come out.
    EXPECT_EQ(testing::FirstDifference(PixelRows(rows.begin(), rows.begin() + 12), testing::RowsOf(page)), "");
}

// Codings the decoder does not read, a width past what a page may be and
// data that decodes to no row give no page (not the page in hand, which
// would pass for it), and say why.
TEST(QlnFaxReader, PagesThatCannotBeDecodedGiveNoPageAndSayWhy) {
    const PixelRows rows = testing::PatternRows(1728, 16, 21);
    const std::vector<uint8_t> g3 = Coded(rows, Scheme::kG3OneD, 1);
    // Page 0 is the good one; its empty reason keeps the two lists in step, so that reasons[i]
    // belongs to page i.
    std::vector<QlnPage> pages = {{.height = 16, .data = g3}};
    std::vector<std::string> reasons = {""};
    // 2 and 8 lie just outside the accepted range of 3 to 7, and 255 is the largest value the byte
    // can hold.
    for (int coding : {0, 1, 2, 8, 9, 255}) {
        pages.push_back({.coding = static_cast<uint8_t>(coding), .data = g3});
        reasons.push_back("in coding " + std::to_string(coding) + ", which is not one of the CCITT codings 3 to 7");
    }
    // No height is set, so the message shows the 4576-line limit in its place.
    pages.push_back({.width = 70000, .data = g3});
    reasons.push_back("70000 x 4576 pixels, wider than the 65535 pixels a page may be");
    // Both values are too big for a signed 32-bit int. They must be reported as its maximum,
    // 2147483647, and not turn negative and slip under the width check.
    pages.push_back({.width = 0x80000000u, .height = 0xFFFFFFFFu, .data = g3});
    reasons.push_back("2147483647 x 2147483647 pixels, wider than the 65535 pixels a page may be");
    pages.push_back({.coding = kCodingG4, .data = std::vector<uint8_t>(64, 0)});
    reasons.push_back("without rows: its data decodes to none in coding 7 at 1728 pixels");
    Opened f(BuildQln(pages));
    ASSERT_EQ(f.pages, pages.size());
    for (int i = 1; i < f.pages; ++i) {
        BilevelPage page;
        // Filling the page with good rows first proves that the failed load empties it; a fresh
        // page would have a width of 0 anyway.
        f.reader.LoadPage(0, page);
        ASSERT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "");
        f.reader.LoadPage(i, page);
        EXPECT_EQ(page.width, 0) << "page " << i;
        EXPECT_EQ(page.height, 0) << "page " << i;
        EXPECT_FALSE(page.pixels) << "page " << i;
        EXPECT_EQ(f.reader.PageProblem(i), reasons[static_cast<size_t>(i)]) << "page " << i;
    }
}

// Follows the links from header to header and compares the offsets reached. A bad link or an
// unmarked header ends the chain but keeps the pages already found.
TEST(QlnFaxReader, ChainEndsPastTheFileLoopsAndUnmarkedHeaders) {
    const std::vector<uint8_t> data = Coded(testing::PatternRows(1728, 8, 22), Scheme::kG3OneD, 1);
    // All pages share the same data, so page n starts at n * pageBytes.
    const uint32_t pageBytes = 64 + static_cast<uint32_t>(data.size());
    struct Case {
        const char* name;
        std::vector<QlnPage> pages;
        std::vector<uint32_t> offsets;
    };
    // In the self-link and unmarked cases a good page follows the break and must stay unlisted,
    // since pages are found through links and not by searching. In the 32-bit case E is 0xFFFFFFFF
    // and the length pageBytes + 1: the true sum is 2^32 + pageBytes, which cut to 32 bits would
    // be pageBytes, the start of a real page.
    const Case cases[] = {
        {"two pages", {{.data = data}, {.data = data}}, {0, pageBytes}},
        {"link past the end", {{.data = data, .overrideNext = true, .next = 1u << 30}}, {0}},
        {"back to an earlier page",
         {{.data = data}, {.data = data}, {.data = data, .overrideNext = true, .next = pageBytes}},
         {0, pageBytes, 2 * pageBytes}},
        {"to itself",
         {{.data = data}, {.data = data, .overrideNext = true, .next = pageBytes}, {.data = data}},
         {0, pageBytes}},
        // E + length would wrap round in 32 bits onto page 1.
        {"link beyond 32 bits",
         {{.data = data,
           .overrideLength = true,
           .length = pageBytes + 1,
           .overrideNext = true,
           .next = 0xFFFFFFFFull + pageBytes + 1},
          {.data = data}},
         {0}},
        {"unmarked second header", {{.data = data}, {.data = data, .marked = false}, {.data = data}}, {0}},
    };
    for (const Case& c : cases) {
        Opened f(BuildQln(c.pages));
        EXPECT_EQ(f.Offsets(), c.offsets) << c.name;
    }
}

// No page leaves the file open: there is no header apart from the pages.
TEST(QlnFaxReader, FileWithoutAPageHasNoPages) {
    // 64 header bytes and 3 of data; the first 40 keep the mark but not the whole header.
    const std::vector<uint8_t> marked = BuildQln({{.data = {1, 2, 3}}});
    const std::vector<std::vector<uint8_t>> files = {
        {},
        BuildQln({{.data = {1, 2, 3}, .marked = false}}),
        // A marked header cut short by the end of the file.
        std::vector<uint8_t>(marked.begin(), marked.begin() + 40),
    };
    for (const auto& bytes : files) {
        Opened f(bytes);
        EXPECT_EQ(f.pages, 0) << bytes.size();
        BilevelPage page;
        f.reader.LoadPage(0, page);
        EXPECT_EQ(page.width, 0) << bytes.size();
    }
}

// The link is overridden along with the length so that E stays 100 for both lengths. The next
// header would then lie beyond the end of the file, which leaves a single page whose data must
// shrink to the bytes present.
TEST(QlnFaxReader, DataLengthIsCutToTheFile) {
    const PixelRows rows = testing::PatternRows(1728, 20, 23);
    const std::vector<uint8_t> data = Coded(rows, Scheme::kG4, 2);
    // One length is the largest the field can hold, where adding an offset in 32 bits would wrap;
    // the other is only 9 bytes too long.
    for (uint32_t length : {0xFFFFFFFFu, static_cast<uint32_t>(data.size()) + 9}) {
        Opened f(BuildQln({{.bitOrder = 2,
                            .coding = kCodingG4,
                            .data = data,
                            .overrideLength = true,
                            .length = length,
                            .overrideNext = true,
                            .next = uint64_t{length} + 100}}));
        ASSERT_EQ(f.pages, 1);
        ASSERT_EQ(f.reader.ReadPageData(0), 0);
        EXPECT_EQ(f.reader.dataLength, data.size()) << length;
        BilevelPage page;
        f.reader.LoadPage(0, page);
        EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "") << length;
    }
}

// A stated length that runs into the next page's header ends at that
// header, so overlapping pages are not each read (and copied) on.
TEST(QlnFaxReader, DataLengthStopsAtTheNextPage) {
    const PixelRows rows = testing::PatternRows(1728, 20, 27);
    const std::vector<uint8_t> first = Coded(rows, Scheme::kG3OneD, 1);
    const std::vector<uint8_t> second = Coded(rows, Scheme::kG4, 2);
    const auto firstSize = static_cast<uint32_t>(first.size());
    // The stated length covers the whole second header. BuildQln makes up for it with an E of 0,
    // so E + length is still 64 + firstSize, where the second page starts.
    Opened f(BuildQln({{.height = 20, .data = first, .overrideLength = true, .length = firstSize + 64},
                       {.height = 20, .bitOrder = 2, .coding = kCodingG4, .data = second}}));
    ASSERT_EQ(f.pages, 2);
    ASSERT_EQ(f.reader.ReadPageData(0), 0);
    EXPECT_EQ(f.reader.data, first);
    const std::vector<WrittenPage> written = ReadWritten(f.Convert());
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].strips, first);
    EXPECT_EQ(written[1].strips, second);
}

TEST(QlnFaxReader, PageTableHoldsAtMost1024Pages) {
    // The six pages too many are dropped and the walk reports a problem, while the first 1024 stay
    // usable. Index 1024 is the first one outside the table.
    Opened f(BuildQln(std::vector<QlnPage>(1030, QlnPage{.data = {0}})));
    EXPECT_EQ(f.pages, 1024);
    EXPECT_NE(f.reader.WalkProblem(), "");
    EXPECT_EQ(f.reader.ReadPageData(1024), -1);
}

// Conversion copies each page's coded bytes under the header's coding and
// bit order, size and resolutions.
TEST(QlnFaxReader, ConversionCopiesTheCodedData) {
    const PixelRows rows = testing::PatternRows(1728, 22, 24);
    const std::vector<QlnPage> pages = {
        {.height = 22,
         .bitOrder = 2,
         .coding = kCodingG3TwoD,
         .xResolution = 200,
         .yResolution = 196,
         .data = Coded(rows, Scheme::kG3TwoD, 2)},
        {.height = 22,
         .bitOrder = 1,
         .coding = kCodingG4,
         .xResolution = 204,
         .yResolution = 98,
         .data = Coded(rows, Scheme::kG4, 1)},
        {.height = 22, .bitOrder = 1, .coding = kCodingMhByteAligned, .data = Coded(rows, Scheme::kMhByteAligned, 1)},
        {.height = 22, .bitOrder = 1, .coding = kCodingMhWordAligned, .data = Coded(rows, Scheme::kMhWordAligned, 1)},
        {.height = 22, .bitOrder = 2, .coding = kCodingG3OneD, .data = Coded(rows, Scheme::kG3OneD, 2)},
        // Not shown, but still copied: their compressions say what they are.
        {.width = 16, .height = 2, .coding = kCodingUncompressed, .data = {0xF0, 0x0F, 0x00, 0xFF}},
        {.width = 16, .height = 2, .coding = kCodingPackBits, .data = {0xFD, 0x00}},
    };
    Opened f(BuildQln(pages));
    ASSERT_EQ(f.pages, pages.size());
    const std::vector<WrittenPage> written = ReadWritten(f.Convert());
    ASSERT_EQ(written.size(), pages.size());
    // What each page should carry, in page order. In T4Options, 1 marks two-dimensional coding and
    // 4 marks end-of-line codes padded to end on a byte boundary, so the 2D page has 5 and the 1D
    // page 4.
    struct Expected {
        uint16_t compression;
        uint32_t t4Options;
    };
    // Modified Huffman pages take no T4Options: libtiff knows that tag
    // only for Group 3.
    const Expected expected[] = {{3, 5}, {4, 0}, {2, 0}, {32771, 0}, {3, 4}, {1, 0}, {32773, 0}};
    for (size_t i = 0; i < pages.size(); ++i) {
        const TiffPageTags& t = written[i].tags;
        // Byte for byte the same, so nothing was decoded and coded again on the way.
        EXPECT_EQ(written[i].strips, pages[i].data) << i;
        EXPECT_EQ(t.compression, expected[i].compression) << i;
        EXPECT_EQ(t.t4Options, expected[i].t4Options) << i;
        EXPECT_EQ(t.fillOrder, pages[i].bitOrder) << i;
        EXPECT_EQ(t.imageWidth, pages[i].width) << i;
        EXPECT_EQ(t.imageLength, pages[i].height) << i;
        EXPECT_EQ(t.xResolution.numerator, pages[i].xResolution) << i;
        EXPECT_EQ(t.yResolution.numerator, pages[i].yResolution) << i;
        // Page numbers count from 0, and the second value is the total.
        EXPECT_EQ(t.pageNumber[0], i) << i;
        EXPECT_EQ(t.pageNumber[1], pages.size()) << i;
    }
}

// A coding with no TIFF compression is left out of the conversion rather
// than written under another page's; a bit order byte other than 1 is read
// least significant bit first, and the TIFF file says so; a page without a
// height says the rows its data holds.
TEST(QlnFaxReader, ConversionMendsWhatATiffPageCannotSay) {
    const PixelRows rows = testing::PatternRows(1728, 26, 25);
    const std::vector<uint8_t> lsb = Coded(rows, Scheme::kG3OneD, 2);
    // The five pages share the same data, so only their header fields can make them turn out
    // differently.
    Opened f(BuildQln({{.height = 26, .bitOrder = 0, .data = lsb},
                       {.height = 26, .coding = kCodingUnknown, .data = lsb},
                       {.height = 26, .coding = kCodingRle, .data = lsb},
                       {.height = 26, .coding = 42, .data = lsb},
                       {.height = 0, .bitOrder = 2, .data = lsb}}));
    ASSERT_EQ(f.pages, 5);
    BilevelPage page;
    f.reader.LoadPage(0, page);
    EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "");
    const std::vector<WrittenPage> written = ReadWritten(f.Convert());
    // Pages 1 to 3 are left out, so the second page written is page 4 of the source. It keeps that
    // number, leaving a gap instead of closing up.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].tags.fillOrder, 2);
    EXPECT_EQ(written[0].tags.pageNumber[0], 0);
    EXPECT_EQ(written[1].tags.imageLength, 26u);
    EXPECT_EQ(written[1].tags.pageNumber[0], 4);
    EXPECT_EQ(written[1].tags.compression, 3);
    // The pages left out are noted, for the conversion to name them.
    for (int i : {1, 2, 3}) {
        const int coding = i == 1 ? kCodingUnknown : i == 2 ? kCodingRle : 42;
        EXPECT_EQ(f.reader.PageProblem(i),
                  "in coding " + std::to_string(coding) + ", which no TIFF compression describes")
            << i;
    }
    // A page that was converted has no problem noted, even with its odd bit order byte.
    EXPECT_EQ(f.reader.PageProblem(0), "");
}

TEST(QlnFaxReader, SplitConversionWritesOneFilePerPage) {
    const PixelRows rows = testing::PatternRows(1728, 12, 26);
    Opened f(BuildQln({{.height = 12, .data = Coded(rows, Scheme::kG3OneD, 1)},
                       {.height = 12, .coding = kCodingG4, .data = Coded(rows, Scheme::kG4, 1)}}));
    f.Convert(true);
    for (int i = 0; i < 2; ++i) {
        const std::vector<WrittenPage> written = ReadWritten(f.dir.File(i == 0 ? "out001.tif" : "out002.tif"));
        ASSERT_EQ(written.size(), 1u) << i;
        EXPECT_EQ(written[0].tags.compression, i == 0 ? 3 : 4);
        // The number is the page's place in the source document, so the second file says 1 though
        // it holds a single page.
        EXPECT_EQ(written[0].tags.pageNumber[0], i);
    }
}

}  // namespace
}  // namespace quillon
