/*
 * Builds multi-page fax files in memory, writes them to a temporary folder and checks how the
 * reader finds, decodes and converts their pages. Such a file has no list of its pages: a page is
 * known by a fixed text in its header, and its data runs up to the next page's start or the end of
 * the file. The tests therefore go through Opened, whose Count runs CheckSignature and then
 * CountPages, before they look at the page table or load a page. The text search is also tested on
 * its own against std::search, and converted files are read back with TiffReader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "container/TiffOutput.h"
#include "container/TiffReader.h"
#include "formats/DigiFaxReader.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"

namespace quillon {
namespace {

using testing::PixelRows;

constexpr int kWidth = 1728;

// Overwrites the bytes from `at` on and never grows the vector, so the caller must leave room for
// the whole text behind `at`.
void PutText(std::vector<uint8_t>& bytes, size_t at) {
    std::copy(kDigiFaxPageText.begin(), kDigiFaxPageText.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// A page header: a zero byte, the text, and 47 bytes that mean nothing
// here (filled so that nothing relies on them).
std::vector<uint8_t> PageHeader() {
    // The text takes bytes 1 to 16 of the 64, so the filler 0xA5 stays in bytes 17 to 63.
    std::vector<uint8_t> header(kDigiFaxHeaderSize, 0xA5);
    header[0] = 0;
    PutText(header, 1);
    return header;
}

// A file of pages, each a header followed by its data.
std::vector<uint8_t> DigiFaxFile(const std::vector<std::vector<uint8_t>>& pages) {
    std::vector<uint8_t> bytes;
    for (const auto& data : pages) {
        const std::vector<uint8_t> header = PageHeader();
        bytes.insert(bytes.end(), header.begin(), header.end());
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    return bytes;
}

// The scheme and bit order shape only the coded data. PageHeader is the same for each page, so a
// reader can learn them from the data alone.
std::vector<uint8_t> Coded(const PixelRows& rows, testing::Scheme scheme, int bitOrder = 1) {
    testing::EncodeOptions options;
    options.scheme = scheme;
    options.bitOrder = bitOrder;
    return testing::Encode(rows, options);
}

// A reader on a file of the given bytes. `dir` is declared before `path` because the path is made
// from it, and members are destroyed in reverse order, so the reader goes before the folder its
// file is in.
struct Opened {
    testing::TempDir dir;
    DigiFaxReader reader;
    std::string path;

    explicit Opened(const std::vector<uint8_t>& bytes) : path(dir.File("fax.g3f")) {
        testing::WriteFileBytes(path, bytes);
        reader.OpenFile(path);
    }
    // A refused file counts as 0 pages. The call also fills the page table, so it has to come
    // before Offsets or any page is read.
    uint16_t Count() { return reader.CheckSignature() == 0 ? reader.CountPages() : 0; }
    std::vector<uint32_t> Offsets() const {
        std::vector<uint32_t> offsets;
        for (int i = 0; i < reader.pageTable.count(); ++i) offsets.push_back(reader.pageTable.Entry(i));
        return offsets;
    }
};

TEST(DigiFaxReader, Signature) {
    DigiFaxReader none;
    EXPECT_EQ(none.CheckSignature(), -1);
    const std::vector<uint8_t> good = PageHeader();
    std::vector<uint8_t> firstByte = good;
    firstByte[0] = 1;
    std::vector<uint8_t> text = good;
    // Byte 16 is the last character of the text, so this case fails only if the comparison covers
    // the whole text.
    text[16] = 'C';
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    const Case cases[] = {{"header", good, 0},
                          {"63 bytes", std::vector<uint8_t>(good.begin(), good.end() - 1), -2},
                          {"byte 0 not 0", firstByte, -3},
                          {"PC Research, InC", text, -3}};
    for (const Case& c : cases) {
        Opened f(c.bytes);
        EXPECT_EQ(f.reader.CheckSignature(), c.result) << c.name;
        // A refusal also closes the file, so IsOpen must agree with the result.
        EXPECT_EQ(f.reader.IsOpen(), c.result == 0) << c.name;
    }
}

TEST(DigiFaxReader, PagesStartOneByteBeforeEachText) {
    // Large enough that the third header, at 61000, and its data lie well inside a file longer
    // than one 64 KiB block.
    std::vector<uint8_t> bytes(70000, 0);
    for (size_t at : {0u, 30000u, 61000u}) {
        const std::vector<uint8_t> header = PageHeader();
        std::copy(header.begin(), header.end(), bytes.begin() + at);
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Scatters nonzero bytes through the data. The headers' own zero bytes stay as they are:
        // 0, 30000 and 61000 leave 0, 5 and 2 when divided by 7, not 3.
        if (bytes[i] == 0 && i % 7 == 3) bytes[i] = static_cast<uint8_t>(i);
    }
    Opened f(bytes);
    ASSERT_EQ(f.Count(), 3);
    EXPECT_EQ(f.Offsets(), (std::vector<uint32_t>{0, 30000, 61000}));
    ASSERT_EQ(f.reader.ReadPageData(1), 0);
    // Page 1 starts at 30000, so its data starts 64 bytes later at 30064 and ends at 60999, the
    // byte before page 2: 30936 bytes.
    EXPECT_EQ(f.reader.dataLength, 60999u - 30064u + 1u);
    EXPECT_TRUE(std::equal(f.reader.data.begin(), f.reader.data.end(), bytes.begin() + 30064));
    ASSERT_EQ(f.reader.ReadPageData(2), 0);
    EXPECT_EQ(f.reader.dataLength, 70000u - 61064u);
    // Three pages have the indexes 0 to 2, so 3 is the first one outside the table.
    EXPECT_EQ(f.reader.ReadPageData(3), -1);
}

// The file is searched in 64 KiB blocks: a text across a block's end, or
// at the very end of the file, is found once.
TEST(DigiFaxReader, TextAcrossSearchBlocksIsFoundOnce) {
    const size_t block = size_t{64} << 10;
    // The first block starts at offset 2; the last window it holds fully
    // starts 16 bytes before its end.
    const size_t edge = 2 + block - kDigiFaxPageText.size();
    // One byte before the edge and on it, the text lies wholly in the first block. From edge + 1
    // to edge + 15 it is split, at the end with a single byte in the first block, and at edge + 16
    // it starts the second block. The last position, 131057, does the same work near the end of
    // the second block.
    for (size_t at : {edge - 1, edge, edge + 1, edge + 8, edge + 15, edge + 16, 2 * block - 15}) {
        std::vector<uint8_t> bytes = PageHeader();
        bytes.resize(2 * block + 40, 0x20);
        PutText(bytes, at);
        // The closing text takes the file's last 16 bytes, so its page starts 17 bytes before the
        // end, at 131095 of 131112.
        PutText(bytes, bytes.size() - kDigiFaxPageText.size());
        Opened f(bytes);
        ASSERT_EQ(f.Count(), 3) << at;
        EXPECT_EQ(f.Offsets(),
                  (std::vector<uint32_t>{0, static_cast<uint32_t>(at - 1), static_cast<uint32_t>(bytes.size() - 17)}))
            << at;
    }
}

TEST(DigiFaxReader, AtMost1024Pages) {
    std::vector<uint8_t> bytes;
    // Headers with no data between them keep the file small and put page i at offset 64 * i, so
    // the last page kept, 1023, is at 65472.
    for (int i = 0; i < 1500; ++i) {
        const std::vector<uint8_t> header = PageHeader();
        bytes.insert(bytes.end(), header.begin(), header.end());
    }
    Opened f(bytes);
    EXPECT_EQ(f.Count(), 1024);
    EXPECT_EQ(f.reader.pageTable.Entry(1023), 1023u * 64u);
    EXPECT_EQ(f.reader.WalkProblem(), "holds more than 1024 pages; only the first 1024 are read");
}

// A text inside a header starts a page there: the page before has no room
// for its own header and gives no page, without reading before its start.
TEST(DigiFaxReader, PagesCloserThanAHeaderGiveNoPage) {
    std::vector<uint8_t> bytes = PageHeader();
    // The second text at byte 20 puts a page at 19, while page 0's data could not start before
    // byte 64. Its length would come out negative, or huge if taken as unsigned.
    PutText(bytes, 20);
    bytes.resize(200, 0);
    Opened f(bytes);
    ASSERT_EQ(f.Count(), 2);
    EXPECT_EQ(f.Offsets(), (std::vector<uint32_t>{0, 19}));
    EXPECT_EQ(f.reader.ReadPageData(0), -1);
    EXPECT_EQ(f.reader.ReadPageData(1), 0);
    // The second page has its full header, bytes 19 to 82, and so keeps the remaining 117 bytes.
    EXPECT_EQ(f.reader.dataLength, 200u - 19u - 64u);
    BilevelPage page;
    f.reader.LoadPage(0, page);
    EXPECT_EQ(page.height, 0);
    EXPECT_EQ(f.reader.PageProblem(0), "without data: the next page header starts inside its own");
}

TEST(DigiFaxReader, LastPageHeaderPastTheEnd) {
    std::vector<uint8_t> bytes = PageHeader();
    bytes.resize(300, 0);
    // The last page starts at 300 and the file ends with its text at 317, so its data would start
    // at 364, past the end. That gives -2, unlike the -1 for a page cut off by its neighbour.
    bytes.push_back(0);
    bytes.insert(bytes.end(), kDigiFaxPageText.begin(), kDigiFaxPageText.end());
    Opened f(bytes);
    ASSERT_EQ(f.Count(), 2);
    EXPECT_EQ(f.reader.ReadPageData(1), -2);
    EXPECT_EQ(f.reader.ReadPageData(0), 0);
    EXPECT_EQ(f.reader.dataLength, 300u - 64u);
}

// Quick Search finds what a plain search finds, and on crafted text costs
// at most one window's comparisons per byte.
TEST(DigiFaxReader, QuickSearchAgreesWithAPlainSearch) {
    // The fixed seed gives the same sequence of random numbers on each run.
    std::mt19937 random(12);
    const std::string text(kDigiFaxPageText);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> bytes(static_cast<size_t>(random() % 3000));
        // Bytes of the text and its neighbours, so near misses are common.
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(text[random() % text.size()] + random() % 2);
        // The size check also guards the modulus below: a buffer shorter than the text would make
        // the subtraction wrap. Later copies may overwrite part of earlier ones, which is fine
        // because std::search gives the expected result.
        for (int k = 0; k < 3 && bytes.size() >= text.size(); ++k) {
            PutText(bytes, random() % (bytes.size() - text.size() + 1));
        }
        // The start may equal the size, also for an empty buffer; the search must then report the
        // size, its sign for nothing found.
        size_t from = random() % (bytes.size() + 1);
        for (;;) {
            const auto expected = static_cast<size_t>(
                std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), text.begin(), text.end()) -
                bytes.begin());
            const size_t found = FindDigiFaxPageText(bytes.data(), bytes.size(), from);
            ASSERT_EQ(found, expected) << "round " << round << " from " << from;
            if (found == bytes.size()) break;
            // Going on one byte behind the match, not one text length, means that a hit directly
            // after it cannot be missed.
            from = found + 1;
        }
    }
}

TEST(DigiFaxReader, QuickSearchIsLinearOnCraftedText) {
    const std::string text(kDigiFaxPageText);
    const std::string head = text.substr(0, 15);
    // Repeated units: the text itself, near misses that match 15 bytes and
    // shift by one or by the whole window, and single bytes of the text.
    const struct {
        std::string unit;
        bool holdsText;
    } cases[] = {{text, true}, {head + "X", false}, {head, false}, {"c", false}, {"P", false}, {"cP", false}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        while (bytes.size() < (size_t{1} << 20)) bytes.insert(bytes.end(), c.unit.begin(), c.unit.end());
        // Set to zero once per case and handed to each search, so that the bound below is on the
        // whole scan and not on a single call.
        uint64_t compared = 0;
        size_t found = 0;
        // The condition stores each match in `from`, and the step moves one byte past it before
        // the next search.
        for (size_t from = 0; (from = FindDigiFaxPageText(bytes.data(), bytes.size(), from, &compared)) < bytes.size();
             ++from) {
            ++found;
        }
        EXPECT_LE(compared, 16u * bytes.size()) << c.unit;
        // The repeated text fills exactly 1 MiB, so it must be found 1048576 / 16 = 65536 times.
        EXPECT_EQ(found, c.holdsText ? bytes.size() / 16 : 0u) << c.unit;
    }
}

TEST(DigiFaxReader, DecodesGroup3PagesAt1728Pixels) {
    struct Case {
        testing::Scheme scheme;
        int bitOrder;
        uint8_t coding;
    };
    const Case cases[] = {{testing::Scheme::kG3OneD, 1, kCodingG3OneD},
                          {testing::Scheme::kG3OneD, 2, kCodingG3OneD},
                          {testing::Scheme::kG3TwoD, 1, kCodingG3TwoD},
                          {testing::Scheme::kG3TwoD, 2, kCodingG3TwoD}};
    for (const Case& c : cases) {
        // Each case encodes the same picture, so a difference between cases can only come from the
        // scheme or the bit order.
        const PixelRows rows = testing::PatternRows(kWidth, 120, 9);
        Opened f(DigiFaxFile({Coded(rows, c.scheme, c.bitOrder)}));
        ASSERT_EQ(f.Count(), 1);
        BilevelPage page;
        f.reader.LoadPage(0, page);
        EXPECT_EQ(page.coding, c.coding);
        EXPECT_EQ(page.bitOrder, c.bitOrder);
        EXPECT_EQ(page.width, kWidth);
        EXPECT_EQ(page.xResolution, 200);
        EXPECT_EQ(page.yResolution, 200);
        EXPECT_EQ(page.resolutionUnit, 2);
        // int{} makes the coding print as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "") << int{c.coding} << " " << c.bitOrder;
    }
}

// Only Group 3 is tried, and every page is 1728 pixels wide: a Group 4
// page, a wider Group 3 page and noise show nothing, and do not leave the
// page before them in view.
TEST(DigiFaxReader, PagesThatDoNotDecodeAt1728GiveNoPage) {
    const std::vector<uint8_t> good = Coded(testing::PatternRows(kWidth, 80, 1), testing::Scheme::kG3OneD);
    // In Group 4 a white row below a white one takes a single 1 bit, so these 32 rows make the
    // data open with four bytes of ones.
    PixelRows g4Rows = testing::BlankRows(kWidth, 32);
    const PixelRows body = testing::PatternRows(kWidth, 80, 2);
    g4Rows.insert(g4Rows.end(), body.begin(), body.end());
    const std::vector<std::vector<uint8_t>> bad = {
        Coded(g4Rows, testing::Scheme::kG4),
        Coded(testing::PatternRows(2048, 80, 3), testing::Scheme::kG3OneD),
        std::vector<uint8_t>(700, 0x3C),
        {},
    };
    // The notes that name each page as left out.
    const std::string unknown = "in a coding that cannot be found: no Group 3 reading of its ";
    // Matched to `bad` by index. The 2048-pixel page has its own reason: its data is recognised as
    // Group 3 1D, and only decoding it at 1728 pixels yields no rows.
    const std::vector<std::string> reasons = {
        unknown + std::to_string(bad[0].size()) + " bytes holds up",
        "without rows: its data decodes to none as Group 3 1D at 1728 pixels",
        unknown + "700 bytes holds up",
        "without data: its data is empty",
    };
    for (size_t k = 0; k < bad.size(); ++k) {
        Opened f(DigiFaxFile({good, bad[k]}));
        ASSERT_EQ(f.Count(), 2);
        BilevelPage page;
        // The same page object is filled with a good picture first, so anything the failed load
        // leaves behind would show up in the checks after it.
        f.reader.LoadPage(0, page);
        ASSERT_GT(page.height, 0);
        f.reader.LoadPage(1, page);
        EXPECT_EQ(page.height, 0) << k;
        EXPECT_EQ(page.width, 0) << k;
        EXPECT_FALSE(page.pixels) << k;
        EXPECT_EQ(f.reader.PageProblem(1), reasons[k]) << k;
    }
}

struct TiffPage {
    TiffPageTags tags;
    std::vector<uint8_t> strip;
};

// Reads a TIFF file back page by page. A refused file gives no pages and an unreadable directory
// ends the list, so callers must check the size before indexing. A page whose strips cannot be
// read stays in the list with an empty strip.
std::vector<TiffPage> ReadTiff(const std::string& path) {
    TiffReader tiff;
    tiff.OpenFile(path);
    std::vector<TiffPage> pages;
    if (tiff.CheckSignature() != 0) return pages;
    const uint16_t count = tiff.CountPages();
    for (int i = 0; i < count; ++i) {
        TiffPage page;
        const int entries = tiff.ReadDirectory(tiff.pageTable.Entry(i));
        if (entries <= 0) break;
        tiff.ParseTags(entries, page.tags);
        if (tiff.ReadAllStrips(page.tags) == 0) page.strip = tiff.data;
        pages.push_back(std::move(page));
    }
    return pages;
}

TEST(DigiFaxReader, ConversionCopiesTheCodedBytes) {
    const PixelRows rows = testing::PatternRows(kWidth, 90, 4);
    const std::vector<uint8_t> oneD = Coded(rows, testing::Scheme::kG3OneD, 1);
    const std::vector<uint8_t> twoD = Coded(rows, testing::Scheme::kG3TwoD, 2);
    // The noise in the middle has to be left out of the output without shifting or ending the
    // pages around it.
    Opened f(DigiFaxFile({oneD, std::vector<uint8_t>(300, 0x77), twoD}));
    ASSERT_EQ(f.Count(), 3);
    const std::string out = f.dir.File("out.tif");
    {
        TiffOutput output(out, false);
        f.reader.WriteTiff(output, 3);
        output.Finish();
        ASSERT_TRUE(output.ok());
    }
    const std::vector<TiffPage> pages = ReadTiff(out);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].strip, oneD);
    // In T4Options, 4 is the bit for fill bits before the end-of-line codes and 1 the bit for
    // two-dimensional coding, so the 2D page has 4 + 1 = 5.
    EXPECT_EQ(pages[0].tags.t4Options, 4u);
    EXPECT_EQ(pages[0].tags.fillOrder, 1);
    EXPECT_EQ(pages[1].strip, twoD);
    EXPECT_EQ(pages[1].tags.t4Options, 5u);
    EXPECT_EQ(pages[1].tags.fillOrder, 2);
    for (size_t i = 0; i < pages.size(); ++i) {
        const TiffPageTags& t = pages[i].tags;
        EXPECT_EQ(t.compression, 3);
        EXPECT_EQ(t.imageWidth, static_cast<uint32_t>(kWidth));
        EXPECT_EQ(t.imageLength, rows.size());
        EXPECT_EQ(t.xResolution.numerator, 200u);
        EXPECT_EQ(t.yResolution.numerator, 200u);
        // Pages are numbered as written: the third source page becomes number 1 of 2, with no gap
        // for the one left out.
        EXPECT_EQ(t.pageNumber[0], i);
        EXPECT_EQ(t.pageNumber[1], 2);
    }
}

}  // namespace
}  // namespace quillon
