#include "formats/WinFaxReader.h"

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

struct WinFaxPage {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t coding = 0;      // 0 Group 3 1D, else Group 4
    uint8_t resolution = 1;  // 0 = 100, 1 = 200, else 400 lines per inch
    std::vector<uint8_t> data;
    bool marked = true;  // starts with 0x0B 0x23
    // When set, the stored data length instead of the data's size.
    bool overrideLength = false;
    uint32_t length = 0;
    // When set, where the header says the next page is (K x M + length +
    // A + B), instead of right after this page's data.
    bool overrideNext = false;
    uint64_t next = 0;
};

// Builds a WinFax file of `pages` one after the other. The link to the
// next header is spread over all four of its terms, so that each counts.
std::vector<uint8_t> BuildWinFax(const std::vector<WinFaxPage>& pages) {
    std::vector<uint8_t> file;
    for (const WinFaxPage& p : pages) {
        const size_t at = file.size();
        std::vector<uint8_t> header(128, 0);
        if (p.marked) {
            header[0] = 0x0B;
            header[1] = 0x23;
        }
        PutLe16(&header[3], p.width);
        PutLe16(&header[5], p.height);
        header[7] = p.coding;
        header[115] = p.resolution;
        const uint32_t length = p.overrideLength ? p.length : static_cast<uint32_t>(p.data.size());
        PutLe32(&header[116], length);
        // Unless told otherwise the next header follows the data.
        const uint64_t next = p.overrideNext ? p.next : at + 128 + p.data.size();
        if (next < length || next - length > 0x1FFFFFFFFull) ADD_FAILURE() << "no link gives " << next;
        uint64_t rest = next - length;
        if (rest >= 32) {
            header[113] = 4;  // K x M
            header[114] = 8;
            rest -= 32;
        }
        const uint64_t a = rest > 0xFFFFFFFFu ? 0xFFFFFFFFu : rest;
        const auto b = static_cast<uint32_t>(rest - a);
        PutLe32(&header[89], static_cast<uint32_t>(a));
        PutLe32(&header[105], b);
        file.insert(file.end(), header.begin(), header.end());
        file.insert(file.end(), p.data.begin(), p.data.end());
    }
    return file;
}

std::vector<uint8_t> G3Data(const PixelRows& rows) {
    return testing::Encode(rows, {.scheme = testing::Scheme::kG3OneD, .bitOrder = 2});
}

std::vector<uint8_t> G4Data(const PixelRows& rows) {
    return testing::Encode(rows, {.scheme = testing::Scheme::kG4, .bitOrder = 2});
}

struct Opened {
    testing::TempDir dir;
    WinFaxReader reader;
    uint16_t pages = 0;

    explicit Opened(const std::vector<uint8_t>& bytes) {
        testing::WriteFileBytes(dir.File("fax.fxs"), bytes);
        reader.OpenFile(dir.File("fax.fxs"));
        pages = reader.CountPages();
    }
    std::vector<uint32_t> Offsets() const {
        std::vector<uint32_t> offsets;
        for (int i = 0; i < reader.pageTable.count(); ++i) offsets.push_back(reader.pageTable.Entry(i));
        return offsets;
    }
};

// One page of a TIFF file as our own TIFF reader parses it, with the bytes
// of its strips.
struct WrittenPage {
    TiffPageTags tags;
    std::vector<uint8_t> strips;
};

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
        page.strips = tiff.data;
        pages.push_back(std::move(page));
    }
    return pages;
}

TEST(WinFaxReader, ChainOfGroup3AndGroup4PagesDecodes) {
    const PixelRows first = testing::PatternRows(1728, 60, 1);
    const PixelRows second = testing::PatternRows(2432, 45, 2);
    const PixelRows third = testing::PatternRows(1728, 30, 3);
    Opened f(BuildWinFax({{.width = 1728, .height = 60, .coding = 0, .resolution = 0, .data = G3Data(first)},
                          {.width = 2432, .height = 45, .coding = 1, .resolution = 1, .data = G4Data(second)},
                          {.width = 1728, .height = 30, .coding = 7, .resolution = 2, .data = G4Data(third)}}));
    ASSERT_EQ(f.pages, 3);
    struct Expected {
        const PixelRows& rows;
        uint16_t yResolution;
        uint8_t coding;
    };
    const Expected expected[] = {{first, 100, kCodingG3OneD}, {second, 200, kCodingG4}, {third, 400, kCodingG4}};
    for (int i = 0; i < 3; ++i) {
        BilevelPage page;
        f.reader.LoadPage(i, page);
        EXPECT_EQ(testing::FirstDifference(expected[i].rows, testing::RowsOf(page)), "") << "page " << i;
        EXPECT_EQ(page.coding, expected[i].coding) << "page " << i;
        EXPECT_EQ(page.bitOrder, kLsbFirst);
        EXPECT_EQ(page.xResolution, 200);
        EXPECT_EQ(page.yResolution, expected[i].yResolution) << "page " << i;
        EXPECT_EQ(page.resolutionUnit, 2);
    }
}

// Width 0 stands for 1728 and height 0 for a limit of 3432 lines: the page
// gets the rows its data holds. A stated height is a limit too.
TEST(WinFaxReader, HeaderSizesAreDefaultsAndLimits) {
    const PixelRows rows = testing::PatternRows(1728, 40, 4);
    Opened f(BuildWinFax({{.width = 0, .height = 0, .data = G3Data(rows)},
                          {.width = 1728, .height = 25, .coding = 1, .data = G4Data(rows)}}));
    ASSERT_EQ(f.pages, 2);
    BilevelPage page;
    f.reader.LoadPage(0, page);
    EXPECT_EQ(page.width, 1728);
    EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "");
    f.reader.LoadPage(1, page);
    EXPECT_EQ(testing::FirstDifference(PixelRows(rows.begin(), rows.begin() + 25), testing::RowsOf(page)), "");
}

TEST(WinFaxReader, ChainEndsAtTheFileEndLoopsAndUnmarkedHeaders) {
    const std::vector<uint8_t> data = G3Data(testing::PatternRows(1728, 8, 5));
    const uint32_t pageBytes = 128 + static_cast<uint32_t>(data.size());
    struct Case {
        const char* name;
        std::vector<WinFaxPage> pages;
        std::vector<uint32_t> offsets;
    };
    const Case cases[] = {
        // The last header's link equals the file size.
        {"ends at the file size", {{.data = data}, {.data = data}}, {0, pageBytes}},
        {"link past the end", {{.data = data, .overrideNext = true, .next = 1u << 30}}, {0}},
        {"back to an earlier page",
         {{.data = data}, {.data = data}, {.data = data, .overrideNext = true, .next = pageBytes}},
         {0, pageBytes, 2 * pageBytes}},
        {"back to the start",
         {{.data = data}, {.data = data, .overrideLength = true, .length = 0, .overrideNext = true, .next = 0}},
         {0, pageBytes}},
        {"to itself",
         {{.data = data}, {.data = data, .overrideNext = true, .next = pageBytes}, {.data = data}},
         {0, pageBytes}},
        // The 32-bit sum of the link's terms would wrap round onto page 1.
        {"link beyond 32 bits",
         {{.data = data, .overrideNext = true, .next = (uint64_t{1} << 32) + pageBytes}, {.data = data}},
         {0}},
        {"unmarked second header", {{.data = data}, {.data = data, .marked = false}, {.data = data}}, {0}},
    };
    for (const Case& c : cases) {
        Opened f(BuildWinFax(c.pages));
        EXPECT_EQ(f.Offsets(), c.offsets) << c.name;
        EXPECT_TRUE(f.reader.IsOpen()) << c.name;
    }
}

TEST(WinFaxReader, FileWithoutAPageIsClosed) {
    std::vector<uint8_t> marked = BuildWinFax({{.data = G3Data(testing::PatternRows(1728, 4, 6))}});
    const std::vector<std::vector<uint8_t>> files = {
        {},
        BuildWinFax({{.data = {1, 2, 3}, .marked = false}}),
        // A marked header cut short by the end of the file.
        std::vector<uint8_t>(marked.begin(), marked.begin() + 100),
    };
    for (const auto& bytes : files) {
        Opened f(bytes);
        EXPECT_EQ(f.pages, 0) << bytes.size();
        EXPECT_FALSE(f.reader.IsOpen()) << bytes.size();
        BilevelPage page;
        f.reader.LoadPage(0, page);
        EXPECT_EQ(page.width, 0);
    }
}

// A data length past the end of the file is cut to the file, whether it
// is larger than the whole file or only than what is left of it.
TEST(WinFaxReader, DataLengthIsCutToTheFile) {
    const PixelRows rows = testing::PatternRows(1728, 20, 7);
    const std::vector<uint8_t> data = G3Data(rows);
    for (uint32_t length : {0xFFFFFFFFu, static_cast<uint32_t>(data.size()) + 100}) {
        Opened f(BuildWinFax({{.height = 20,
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
TEST(WinFaxReader, DataLengthStopsAtTheNextPage) {
    const PixelRows rows = testing::PatternRows(1728, 20, 12);
    const std::vector<uint8_t> first = G3Data(rows);
    const std::vector<uint8_t> second = G4Data(rows);
    const auto firstSize = static_cast<uint32_t>(first.size());
    Opened f(BuildWinFax({{.height = 20, .data = first, .overrideLength = true, .length = firstSize + 128},
                          {.height = 20, .coding = 1, .data = second}}));
    ASSERT_EQ(f.pages, 2);
    ASSERT_EQ(f.reader.ReadPageData(0), 0);
    EXPECT_EQ(f.reader.data, first);
    const std::string out = f.dir.File("out.tif");
    {
        TiffOutput output(out, false);
        f.reader.WriteTiff(output, f.pages);
    }
    const std::vector<WrittenPage> written = ReadWritten(out);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].strips, first);
    EXPECT_EQ(written[1].strips, second);
}

TEST(WinFaxReader, PageTableHoldsAtMost1024Pages) {
    std::vector<WinFaxPage> pages(1030, WinFaxPage{.data = {0, 1}});
    Opened f(BuildWinFax(pages));
    EXPECT_EQ(f.pages, 1024);
    EXPECT_NE(f.reader.WalkProblem(), "");
    EXPECT_EQ(f.reader.ReadPageData(1024), -1);
    EXPECT_EQ(f.reader.ReadPageData(-1), -1);
}

// Conversion copies every page's coded bytes under its coding, fill order
// 2, the header's size and the reader's resolutions.
TEST(WinFaxReader, ConversionCopiesTheCodedData) {
    const PixelRows g3 = testing::PatternRows(1728, 30, 8);
    const PixelRows g4 = testing::PatternRows(2048, 20, 9);
    const std::vector<WinFaxPage> pages = {
        {.width = 1728, .height = 30, .coding = 0, .resolution = 1, .data = G3Data(g3)},
        {.width = 2048, .height = 20, .coding = 1, .resolution = 2, .data = G4Data(g4)}};
    Opened f(BuildWinFax(pages));
    ASSERT_EQ(f.pages, 2);
    const std::string out = f.dir.File("out.tif");
    {
        TiffOutput output(out, false);
        f.reader.WriteTiff(output, f.pages);
        output.Finish();
        ASSERT_TRUE(output.ok());
    }
    const std::vector<WrittenPage> written = ReadWritten(out);
    ASSERT_EQ(written.size(), 2u);
    struct Expected {
        uint16_t compression;
        uint32_t t4Options;
        uint32_t width, height, yResolution;
    };
    const Expected expected[] = {{3, 4, 1728, 30, 200}, {4, 0, 2048, 20, 400}};
    for (size_t i = 0; i < 2; ++i) {
        const TiffPageTags& t = written[i].tags;
        EXPECT_EQ(written[i].strips, pages[i].data) << i;
        EXPECT_EQ(t.compression, expected[i].compression) << i;
        EXPECT_EQ(t.t4Options, expected[i].t4Options) << i;
        EXPECT_EQ(t.fillOrder, 2) << i;
        EXPECT_EQ(t.imageWidth, expected[i].width) << i;
        EXPECT_EQ(t.imageLength, expected[i].height) << i;
        EXPECT_EQ(t.xResolution.numerator, 200u) << i;
        EXPECT_EQ(t.yResolution.numerator, expected[i].yResolution) << i;
        EXPECT_EQ(t.pageNumber[0], i);
        EXPECT_EQ(t.pageNumber[1], 2);
    }
}

// With no height in the header (3432 is only a limit) the TIFF page says
// the rows the data holds, so that TIFF readers find every row they are
// promised; a stated height is written as it is.
TEST(WinFaxReader, ConversionOfAPageWithoutHeightSaysTheRowsItHolds) {
    const PixelRows rows = testing::PatternRows(1728, 37, 10);
    Opened f(BuildWinFax({{.height = 0, .data = G3Data(rows)}, {.height = 50, .coding = 1, .data = G4Data(rows)}}));
    ASSERT_EQ(f.pages, 2);
    const std::string out = f.dir.File("out.tif");
    {
        TiffOutput output(out, false);
        f.reader.WriteTiff(output, f.pages);
    }
    const std::vector<WrittenPage> written = ReadWritten(out);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].tags.imageLength, 37u);
    EXPECT_EQ(written[1].tags.imageLength, 50u);
}

TEST(WinFaxReader, SplitConversionWritesOneFilePerPage) {
    const PixelRows rows = testing::PatternRows(1728, 12, 11);
    Opened f(BuildWinFax({{.height = 12, .data = G3Data(rows)}, {.height = 12, .coding = 1, .data = G4Data(rows)}}));
    ASSERT_EQ(f.pages, 2);
    TiffOutput output(f.dir.File("fax.tif"), true);
    f.reader.WriteTiff(output, f.pages);
    output.Finish();
    ASSERT_EQ(output.files().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const std::vector<WrittenPage> written = ReadWritten(f.dir.File(i == 0 ? "fax001.tif" : "fax002.tif"));
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].tags.compression, i == 0 ? 3 : 4);
        EXPECT_EQ(written[0].tags.pageNumber[0], i);
    }
}

}  // namespace
}  // namespace quillon
