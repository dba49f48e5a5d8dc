#include "formats/QuickLinkReader.h"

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

constexpr size_t kHeaderSize = QuickLinkReader::kFileHeaderSize;

struct QuickLinkFile {
    uint16_t pageCount = 0;  // 0: one per page below
    uint16_t lastPageLines = 3000;
    uint32_t pageLines = 3000;
    uint16_t resolution = 1;  // 1 = 200, 2 = 100, else 400
    std::vector<std::vector<uint8_t>> pages;
    const char* signature = "QLIIFAX";
};

// The header, then every page's data; the offset table points at each.
std::vector<uint8_t> BuildQuickLink(const QuickLinkFile& f) {
    std::vector<uint8_t> file(kHeaderSize, 0);
    std::memcpy(file.data(), f.signature, std::strlen(f.signature));
    PutLe16(&file[8], f.pageCount != 0 ? f.pageCount : static_cast<uint16_t>(f.pages.size()));
    PutLe16(&file[10], f.lastPageLines);
    PutLe32(&file[12], f.pageLines);
    PutLe16(&file[16], f.resolution);
    for (size_t i = 0; i < f.pages.size() && i < 375; ++i) {
        PutLe32(&file[32 + 4 * i], static_cast<uint32_t>(file.size()));
        file.insert(file.end(), f.pages[i].begin(), f.pages[i].end());
    }
    return file;
}

void SetOffset(std::vector<uint8_t>& file, int index, uint32_t offset) {
    PutLe32(&file[32 + 4 * static_cast<size_t>(index)], offset);
}

uint32_t OffsetOf(const std::vector<uint8_t>& file, int index) {
    return GetLe32(&file[32 + 4 * static_cast<size_t>(index)]);
}

std::vector<uint8_t> Coded(const PixelRows& rows, Scheme scheme, int bitOrder) {
    return testing::Encode(rows, {.scheme = scheme, .bitOrder = bitOrder});
}

// Group 4 pages are found by their runs of 0xFF flag bytes, which blank
// lines (one V0 code each) make; a fax page starts with a white margin.
PixelRows WithMargin(int width, int height, uint32_t seed) {
    PixelRows rows = testing::BlankRows(width, 40);
    const PixelRows body = testing::PatternRows(width, height - 40, seed);
    rows.insert(rows.end(), body.begin(), body.end());
    return rows;
}

struct Opened {
    testing::TempDir dir;
    QuickLinkReader reader;
    int signature = 0;
    uint16_t pages = 0;

    explicit Opened(const std::vector<uint8_t>& bytes) {
        testing::WriteFileBytes(dir.File("fax.qfx"), bytes);
        reader.OpenFile(dir.File("fax.qfx"));
        signature = reader.CheckSignature();
        if (signature == 0) pages = reader.CountPages();
    }
    std::string Convert(bool split = false) {
        const std::string out = dir.File("out.tif");
        TiffOutput output(out, split);
        reader.WriteTiff(output, pages);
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

struct CodedPage {
    Scheme scheme;
    uint8_t coding;
    uint8_t bitOrder;
    int width;
};

constexpr CodedPage kEveryCoding[] = {
    {Scheme::kG3OneD, kCodingG3OneD, 1, 1728}, {Scheme::kG3OneD, kCodingG3OneD, 2, 2432},
    {Scheme::kG3TwoD, kCodingG3TwoD, 1, 2048}, {Scheme::kG3TwoD, kCodingG3TwoD, 2, 1728},
    {Scheme::kG4, kCodingG4, 1, 1728},         {Scheme::kG4, kCodingG4, 2, 2432},
};

// Group 3 1D and 2D and Group 4 pages in both bit orders, one file: each
// page's coding, bit order and width are found and its rows decoded.
TEST(QuickLinkReader, DetectsEveryPagesCodingBitOrderAndWidth) {
    QuickLinkFile file;
    file.resolution = 2;
    std::vector<PixelRows> rows;
    for (const CodedPage& c : kEveryCoding) {
        rows.push_back(WithMargin(c.width, 120, static_cast<uint32_t>(rows.size())));
        file.pages.push_back(Coded(rows.back(), c.scheme, c.bitOrder));
    }
    Opened f(BuildQuickLink(file));
    ASSERT_EQ(f.signature, 0);
    ASSERT_EQ(f.pages, std::size(kEveryCoding));
    for (int i = 0; i < f.pages; ++i) {
        BilevelPage page;
        f.reader.LoadPage(i, page);
        EXPECT_EQ(page.coding, kEveryCoding[i].coding) << "page " << i;
        EXPECT_EQ(page.bitOrder, kEveryCoding[i].bitOrder) << "page " << i;
        EXPECT_EQ(page.width, kEveryCoding[i].width) << "page " << i;
        EXPECT_EQ(testing::FirstDifference(rows[i], testing::RowsOf(page)), "") << "page " << i;
        EXPECT_EQ(page.xResolution, 200);
        EXPECT_EQ(page.yResolution, 100);
        EXPECT_EQ(page.resolutionUnit, 2);
    }
}

// The last page's height limit is its own line count.
TEST(QuickLinkReader, LastPageHasItsOwnHeightLimit) {
    const PixelRows rows = testing::PatternRows(1728, 120, 10);
    const std::vector<uint8_t> data = Coded(rows, Scheme::kG3OneD, 1);
    Opened f(BuildQuickLink({.lastPageLines = 80, .pageLines = 100, .pages = {data, data, data}}));
    ASSERT_EQ(f.pages, 3);
    for (int i = 0; i < 3; ++i) {
        BilevelPage page;
        f.reader.LoadPage(i, page);
        const size_t height = i == 2 ? 80 : 100;
        EXPECT_EQ(testing::FirstDifference(PixelRows(rows.begin(), rows.begin() + static_cast<long>(height)),
                                           testing::RowsOf(page)),
                  "")
            << "page " << i;
    }
}

TEST(QuickLinkReader, ResolutionByTheHeader) {
    const std::vector<uint8_t> data = Coded(testing::PatternRows(1728, 60, 11), Scheme::kG3OneD, 1);
    struct Case {
        uint16_t code;
        uint16_t lines;
    };
    for (const Case c : {Case{1, 200}, Case{2, 100}, Case{0, 400}, Case{3, 400}}) {
        Opened f(BuildQuickLink({.resolution = c.code, .pages = {data}}));
        BilevelPage page;
        f.reader.LoadPage(0, page);
        EXPECT_EQ(page.yResolution, c.lines) << c.code;
    }
}

TEST(QuickLinkReader, SignatureNeedsTheWholeHeader) {
    const std::vector<uint8_t> good = BuildQuickLink({.pages = {{1, 2, 3}}});
    std::vector<uint8_t> noZero = good;
    noZero[7] = 'X';
    std::vector<uint8_t> other = good;
    other[0] = 'q';
    const std::vector<uint8_t> shortFile(good.begin(), good.begin() + kHeaderSize - 1);
    for (const auto& bytes : {noZero, other, shortFile}) {
        Opened f(bytes);
        EXPECT_EQ(f.signature, -2) << bytes.size();
        EXPECT_FALSE(f.reader.IsOpen());
    }
    Opened f(good);
    EXPECT_EQ(f.signature, 0);
    QuickLinkReader closed;
    EXPECT_EQ(closed.CheckSignature(), -1);
}

TEST(QuickLinkReader, PageCountIsCutTo375) {
    Opened f(BuildQuickLink({.pageCount = 400, .pages = {{1, 2, 3}}}));
    EXPECT_EQ(f.pages, 375);
    EXPECT_EQ(GetLe16(&f.reader.fileHeader[8]), 375);
}

// Where each page's data ends. In a table in file order that is the next
// entry, and the last page runs to the end of the file; out of order, at
// the nearest page start after the page's own, so pages never overlap.
TEST(QuickLinkReader, PageDataEndsWhereTheNextPageStarts) {
    std::vector<uint8_t> file = BuildQuickLink({.pages = {std::vector<uint8_t>(10, 1), std::vector<uint8_t>(20, 2),
                                                          std::vector<uint8_t>(30, 3), std::vector<uint8_t>(40, 4)}});
    const auto size = static_cast<uint32_t>(file.size());
    const uint32_t third = OffsetOf(file, 2);
    const uint32_t fourth = OffsetOf(file, 3);
    SetOffset(file, 4, 0);
    SetOffset(file, 5, fourth + 8);  // inside page 3, which now ends there
    SetOffset(file, 6, third);       // the same page as entry 2
    SetOffset(file, 7, size + 10);   // past the end
    SetOffset(file, 374, third);
    Opened f(file);
    struct Case {
        int index;
        int result;
        uint32_t length;
    };
    const Case cases[] = {{0, 0, 10}, {1, 0, 20}, {2, 0, 30},   {3, 0, 8},    {4, -1, 0}, {5, 0, 32},
                          {6, 0, 30}, {7, -1, 0}, {374, 0, 30}, {375, -1, 0}, {-1, -1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(f.reader.ReadPageData(c.index), c.result) << c.index;
        EXPECT_EQ(f.reader.dataLength, c.length) << c.index;
        EXPECT_EQ(f.reader.data.size(), c.length) << c.index;
    }
    // A table in file order whose last page has a 0 after it.
    Opened last(BuildQuickLink({.pages = {std::vector<uint8_t>(10, 1), std::vector<uint8_t>(25, 2)}}));
    EXPECT_EQ(last.reader.ReadPageData(1), 0);
    EXPECT_EQ(last.reader.dataLength, 25u);
}

// The document's threshold reaches detection: a page of 30 lines is found
// only when 30 lines are enough. A Group 4 page is found from its first
// line, whatever flag run length is asked for.
TEST(QuickLinkReader, DetectionUsesTheReadersThreshold) {
    const PixelRows shortPage = testing::PatternRows(1728, 30, 12);
    const PixelRows g4 = WithMargin(1728, 120, 13);
    Opened f(BuildQuickLink({.pages = {Coded(shortPage, Scheme::kG3OneD, 1), Coded(g4, Scheme::kG4, 1)}}));
    BilevelPage page;
    f.reader.LoadPage(0, page);
    EXPECT_EQ(page.width, 0);
    f.reader.threshold = 25;
    f.reader.LoadPage(0, page);
    EXPECT_EQ(testing::FirstDifference(shortPage, testing::RowsOf(page)), "");
    for (const uint8_t flags : {uint8_t{3}, uint8_t{20}}) {
        f.reader.flagNum = flags;
        BilevelPage g4Page;
        f.reader.LoadPage(1, g4Page);
        EXPECT_EQ(testing::FirstDifference(g4, testing::RowsOf(g4Page)), "") << int{flags};
    }
}

// A page whose coding is not found, or whose offset leads nowhere, gives
// no page (not the page in hand, which would pass for it), and says why.
TEST(QuickLinkReader, UndetectablePagesGiveNoPageAndSayWhy) {
    const PixelRows rows = testing::PatternRows(1728, 60, 14);
    std::vector<uint8_t> noise(3000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 73 + 11);
    std::vector<uint8_t> file = BuildQuickLink({.pages = {Coded(rows, Scheme::kG3OneD, 1), noise, {}, {1}}});
    SetOffset(file, 2, 0);
    const auto past = static_cast<uint32_t>(file.size()) + 1;
    SetOffset(file, 3, past);
    Opened f(file);
    const std::string reasons[] = {
        "",
        "in a coding that cannot be found: no Group 3 or Group 4 reading of its 3001 bytes holds up",
        "without data: its entry in the page table is 0",
        "without data: it starts at byte " + std::to_string(past) + ", past the end of the file (" +
            std::to_string(file.size()) + " bytes)",
    };
    for (int i = 1; i < 4; ++i) {
        BilevelPage page;
        f.reader.LoadPage(0, page);
        ASSERT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "");
        f.reader.LoadPage(i, page);
        EXPECT_EQ(page.width, 0) << "page " << i;
        EXPECT_EQ(page.height, 0) << "page " << i;
        EXPECT_FALSE(page.pixels) << "page " << i;
        EXPECT_EQ(f.reader.PageProblem(i), reasons[i]) << "page " << i;
    }
}

// Entries that name the same data give the same page, and what the cache
// of decoded blocks keeps never outlives the file or the settings it was
// decoded under: another file at the same offsets gives its own page, and
// a threshold its data cannot pass gives no page even after one it can.
TEST(QuickLinkReader, PagesOfSharedDataFollowTheFileAndTheSettings) {
    const PixelRows first = testing::PatternRows(1728, 60, 31);
    const PixelRows second = testing::PatternRows(1728, 60, 32);
    std::vector<uint8_t> a = BuildQuickLink({.pages = {Coded(first, Scheme::kG3OneD, 1)}});
    std::vector<uint8_t> b = BuildQuickLink({.pages = {Coded(second, Scheme::kG3OneD, 1)}});
    for (std::vector<uint8_t>* file : {&a, &b}) {
        PutLe16(&(*file)[8], 3);
        SetOffset(*file, 1, OffsetOf(*file, 0));
        SetOffset(*file, 2, OffsetOf(*file, 0));
    }
    testing::TempDir dir;
    testing::WriteFileBytes(dir.File("a.qfx"), a);
    testing::WriteFileBytes(dir.File("b.qfx"), b);
    QuickLinkReader reader;
    const auto open = [&](const std::string& name) {
        reader.OpenFile(dir.File(name));
        return reader.CheckSignature() == 0 ? reader.CountPages() : 0;
    };
    ASSERT_EQ(open("a.qfx"), 3);
    for (int i : {0, 2, 1}) {
        BilevelPage page;
        reader.LoadPage(i, page);
        EXPECT_EQ(testing::FirstDifference(first, testing::RowsOf(page)), "") << "a, page " << i;
    }
    ASSERT_EQ(open("b.qfx"), 3);
    BilevelPage page;
    reader.LoadPage(1, page);
    EXPECT_EQ(testing::FirstDifference(second, testing::RowsOf(page)), "") << "b";
    // 60 lines cannot give 100 good lines in a row.
    reader.threshold = 100;
    reader.LoadPage(1, page);
    EXPECT_EQ(page.height, 0);
    EXPECT_NE(reader.PageProblem(1), "");
    reader.threshold = 50;
    reader.LoadPage(1, page);
    EXPECT_EQ(testing::FirstDifference(second, testing::RowsOf(page)), "");
    EXPECT_EQ(reader.PageProblem(1), "");
}

// Conversion copies every page's coded bytes under what detection found;
// the TIFF height is the rows that decoded. Pages detection cannot place
// are left out.
TEST(QuickLinkReader, ConversionCopiesTheCodedDataUnderWhatDetectionFound) {
    QuickLinkFile file;
    file.lastPageLines = 90;
    std::vector<PixelRows> rows;
    for (const CodedPage& c : kEveryCoding) {
        rows.push_back(WithMargin(c.width, 100, 20 + static_cast<uint32_t>(rows.size())));
        file.pages.push_back(Coded(rows.back(), c.scheme, c.bitOrder));
    }
    std::vector<uint8_t> noise(2000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 151 + 7);
    file.pages.insert(file.pages.begin() + 2, noise);
    Opened f(BuildQuickLink(file));
    ASSERT_EQ(f.pages, 7);
    const std::vector<WrittenPage> written = ReadWritten(f.Convert());
    ASSERT_EQ(written.size(), 6u);
    for (size_t i = 0; i < written.size(); ++i) {
        const CodedPage& c = kEveryCoding[i];
        const size_t source = i < 2 ? i : i + 1;
        const TiffPageTags& t = written[i].tags;
        EXPECT_EQ(written[i].strips, file.pages[source]) << i;
        EXPECT_EQ(t.compression, c.coding == kCodingG4 ? 4 : 3) << i;
        EXPECT_EQ(t.compression == 4 ? t.t6Options : t.t4Options, c.coding == kCodingG3TwoD   ? 5u
                                                                  : c.coding == kCodingG3OneD ? 4u
                                                                                              : 0u)
            << i;
        EXPECT_EQ(t.fillOrder, c.bitOrder) << i;
        EXPECT_EQ(t.imageWidth, static_cast<uint32_t>(c.width)) << i;
        EXPECT_EQ(t.imageLength, source == 6 ? 90u : 100u) << i;
        EXPECT_EQ(t.xResolution.numerator, 200u) << i;
        EXPECT_EQ(t.yResolution.numerator, 200u) << i;
        EXPECT_EQ(t.pageNumber[0], source) << i;
        EXPECT_EQ(t.pageNumber[1], 7) << i;
    }
}

// Entries naming the same data are converted alike (it is detected once),
// each with its own height limit.
TEST(QuickLinkReader, EntriesNamingTheSamePageConvertAlike) {
    const PixelRows rows = testing::PatternRows(1728, 90, 31);
    const std::vector<uint8_t> data = Coded(rows, Scheme::kG3OneD, 2);
    std::vector<uint8_t> file = BuildQuickLink({.lastPageLines = 70, .pageLines = 80, .pages = {data}});
    PutLe16(&file[8], 3);
    SetOffset(file, 1, OffsetOf(file, 0));
    SetOffset(file, 2, OffsetOf(file, 0));
    Opened f(file);
    const std::vector<WrittenPage> written = ReadWritten(f.Convert());
    ASSERT_EQ(written.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(written[i].strips, data) << i;
        EXPECT_EQ(written[i].tags.fillOrder, 2) << i;
        EXPECT_EQ(written[i].tags.imageLength, i == 2 ? 70u : 80u) << i;
    }
}

TEST(QuickLinkReader, SplitConversionWritesOneFilePerPage) {
    const PixelRows rows = WithMargin(1728, 100, 30);
    Opened f(BuildQuickLink({.pages = {Coded(rows, Scheme::kG3TwoD, 2), Coded(rows, Scheme::kG4, 1)}}));
    f.Convert(true);
    for (int i = 0; i < 2; ++i) {
        const std::vector<WrittenPage> written = ReadWritten(f.dir.File(i == 0 ? "out001.tif" : "out002.tif"));
        ASSERT_EQ(written.size(), 1u) << i;
        EXPECT_EQ(written[0].tags.compression, i == 0 ? 3 : 4);
        EXPECT_EQ(written[0].tags.pageNumber[0], i);
    }
}

}  // namespace
}  // namespace quillon
