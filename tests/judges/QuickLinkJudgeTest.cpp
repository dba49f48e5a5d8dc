// QuickLink files holding Ghostscript's Group 3 1D, Group 3 2D and Group 4
// pages in both bit orders: the fax document detects every page's coding,
// bit order and width, its pages hold the rows libtiff decodes from the
// Ghostscript TIFF pages, and our TIFF conversions, whole and split, carry
// each page's coded data under the detected Compression, T4Options and
// FillOrder, read back by libtiff with the viewer's rows.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/ByteOrder.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/BitwareBuilder.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

// Ghostscript draws one TIFF page for each entry of kPages, and its coded bytes, bit-reversed
// where the entry asks for it, are packed behind a hand-built QuickLink header and opened through
// FaxDocument. MakeFixture keeps the file's path together with libtiff's rows, in the order of
// kPages, so one index serves the table, the fixture and the document. The first test ties the
// viewer's pages to those rows; the second compares converted TIFF pages with the viewer's pages.
// The last test uses drawings of its own and puts each coded page into both a QuickLink and a
// Bitware file.
struct QuickLinkPage {
    const char* device;
    int width;
    bool reversed;  // least significant bit first
    uint16_t compression;
    // The T4Options bits: 4 is byte-aligned EOLs and 1 is 2D coding, so 5 is both. Group 4 pages
    // have 0 here.
    uint32_t t4Options;
};

// Each device comes once in each bit order, and the width changes between neighbours twice, so a
// coding, order or width carried over from the page before would show.
constexpr QuickLinkPage kPages[] = {
    {"tiffg3", 1728, false, COMPRESSION_CCITTFAX3, 4},   {"tiffg3", 1728, true, COMPRESSION_CCITTFAX3, 4},
    {"tiffg32d", 1728, false, COMPRESSION_CCITTFAX3, 5}, {"tiffg32d", 2432, true, COMPRESSION_CCITTFAX3, 5},
    {"tiffg4", 2432, false, COMPRESSION_CCITTFAX4, 0},   {"tiffg4", 1728, true, COMPRESSION_CCITTFAX4, 0},
};
constexpr int kPageCount = static_cast<int>(std::size(kPages));
constexpr int kLastPageLines = 1000;  // the others are 1100 lines long

// Builds a 1532-byte header followed by the pages' coded bytes end to end. The offset table starts
// at byte 32 with four bytes a page, so at most (1532 - 32) / 4 = 375 pages fit.
std::vector<uint8_t> BuildQuickLink(const std::vector<std::vector<uint8_t>>& pages) {
    std::vector<uint8_t> file(1532, 0);
    // Eight bytes are the seven letters and the terminating zero.
    std::memcpy(file.data(), "QLIIFAX", 8);
    PutLe16(&file[8], static_cast<uint16_t>(pages.size()));
    // The last page's line count stands apart from the count for the pages before it, at offset
    // 12. In a file of one page this is the count that matters.
    PutLe16(&file[10], kLastPageLines);
    PutLe32(&file[12], 1100);
    PutLe16(&file[16], 2);  // 100 lines per inch
    for (size_t i = 0; i < pages.size(); ++i) {
        // Must come before the insert: the file's present size is where this page will start, 1532
        // for the first one.
        PutLe32(&file[32 + 4 * i], static_cast<uint32_t>(file.size()));
        file.insert(file.end(), pages[i].begin(), pages[i].end());
    }
    return file;
}

struct Fixture {
    std::string path;
    std::vector<PixelRows> reference;
    std::vector<std::vector<uint8_t>> coded;
};

// Appends to the fixture, so it must be passed in empty. Returns false at the first page that
// cannot be made, or when the file cannot be written.
bool MakeFixture(const TempDir& dir, Fixture& f) {
    for (const QuickLinkPage& p : kPages) {
        GhostscriptTiffPage page;
        if (!MakeGhostscriptTiffPage(dir, p.device, p.width, 1100, 98, page)) return false;
        f.coded.push_back(p.reversed ? ReversedBits(page.coded) : page.coded);
        f.reference.push_back(page.rows);
    }
    // Only the expected rows are cut. The coded data still holds all 1100 lines, so the document
    // has to stop at the header's count of 1000.
    f.reference.back().resize(kLastPageLines);
    f.path = dir.File("fax.qfx");
    return WriteFileBytes(f.path, BuildQuickLink(f.coded));
}

class QuickLinkDocument {
public:
    // The scratch folder and the settings are handed over before Open, which is why a different
    // split setting takes a new object.
    explicit QuickLinkDocument(const std::string& path, uint8_t splitPages = 0) {
        doc.SetScratchFolder(scratch_);
        doc.SetDetectionSettings(DetectionSettings{.SplitPages = splitPages});
        opened = doc.Open(path, kKindQuickLink);
    }

private:
    // Declared before the document so that it is destroyed after it.
    ScratchFolder scratch_;

public:
    FaxDocument doc;
    int opened = -1;
};

TEST(QuickLinkJudge, DetectsEveryPageAndReadsItLikeLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    TempDir dir;
    Fixture f;
    ASSERT_TRUE(MakeFixture(dir, f));
    QuickLinkDocument ql(f.path);
    ASSERT_EQ(ql.opened, 0);
    ASSERT_EQ(ql.doc.pageCount, kPageCount);
    for (int i = 0; i < kPageCount; ++i) {
        ql.doc.LoadPage(kKindQuickLink, i);
        const BilevelPage& page = ql.doc.page;
        const QuickLinkPage& p = kPages[i];
        // The expected coding follows from the TIFF tags: Group 4 by its compression, then 5 means
        // 2D and what remains, 4, means 1D.
        const int coding = p.compression == COMPRESSION_CCITTFAX4 ? kCodingG4
                           : p.t4Options == 5                     ? kCodingG3TwoD
                                                                  : kCodingG3OneD;
        EXPECT_EQ(page.coding, coding) << "page " << i;
        EXPECT_EQ(page.bitOrder, p.reversed ? kLsbFirst : kMsbFirst) << "page " << i;
        EXPECT_EQ(page.width, p.width) << "page " << i;
        // The pages were drawn at 98 lines per inch, so 100 can only come from the header.
        EXPECT_EQ(page.yResolution, 100) << "page " << i;
        EXPECT_EQ(FirstDifference(f.reference[i], RowsOf(page)), "") << "page " << i;
    }
}

TEST(QuickLinkJudge, ConversionsCarryTheDetectedCodingAndReadBackByLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffinfo");
    TempDir dir;
    Fixture f;
    ASSERT_TRUE(MakeFixture(dir, f));
    for (int split : {0, 1}) {
        QuickLinkDocument ql(f.path, static_cast<uint8_t>(split));
        ASSERT_EQ(ql.opened, 0);
        std::vector<PixelRows> viewer;
        for (int i = 0; i < kPageCount; ++i) {
            ql.doc.LoadPage(kKindQuickLink, i);
            viewer.push_back(RowsOf(ql.doc.page));
        }
        const std::string out = dir.File(split ? "split.tif" : "whole.tif");
        ASSERT_EQ(ql.doc.ConvertToTiff(out, kKindQuickLink), 0);
        std::vector<std::string> files;
        for (int i = 0; i < (split ? kPageCount : 1); ++i) {
            // Splitting numbers the files from 1 behind the given name's stem: split001.tif to
            // split006.tif. The fixed two zeros hold for up to nine pages.
            files.push_back(split ? dir.File("split00" + std::to_string(i + 1) + ".tif") : out);
        }
        std::vector<LibtiffPage> converted;
        for (const std::string& file : files) {
            EXPECT_TRUE(TiffinfoIsQuiet(file)) << file;
            int complaints = 0;
            std::vector<LibtiffPage> pages = LibtiffPagesCountingComplaints(file, complaints);
            EXPECT_EQ(complaints, 0) << file;
            // Pages from one file or from six end up in one list, so index i is the same fax page
            // in both rounds.
            for (LibtiffPage& p : pages) converted.push_back(std::move(p));
        }
        // Fatal, because the loop below indexes the list up to kPageCount.
        ASSERT_EQ(converted.size(), static_cast<size_t>(kPageCount));
        for (int i = 0; i < kPageCount; ++i) {
            const LibtiffPage& c = converted[i];
            const QuickLinkPage& p = kPages[i];
            EXPECT_EQ(FirstDifference(viewer[i], c.rows), "") << "split " << split << " page " << i;
            EXPECT_EQ(c.length, viewer[i].size()) << i;
            EXPECT_EQ(c.compression, p.compression) << i;
            EXPECT_EQ(c.t4Options, p.t4Options) << i;
            EXPECT_EQ(c.fillOrder, p.reversed ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB) << i;
            EXPECT_EQ(c.yResolution, 100.0f) << i;
        }
    }
}

// Pages that once fooled detection in memory: a Group 3 2D page with a
// frame round it, bit-reversed (its repeated lines decode as one wrong
// Group 3 1D line again and again, at a width that is not standard), and
// a Group 4 page with ink in its first rows (no white margin to start
// from). In QuickLink and Bitware files, in both bit orders, each is
// detected with its coding and decoded to libtiff's rows.
TEST(QuickLinkJudge, PagesThatCouldFoolDetectionReadLikeLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    struct Case {
        const char* drawing;
        const char* device;
        int yResolution;
        int height;
        uint8_t coding;
    };
    const Case cases[] = {
        {"framed-page.ps", "tiffg32d", 196, 2200, kCodingG3TwoD},
        {"framed-page.ps", "tiffg32d", 98, 1100, kCodingG3TwoD},
        {"ink-at-top.ps", "tiffg4", 196, 2200, kCodingG4},
        {"ink-at-top.ps", "tiffg4", 98, 1100, kCodingG4},
    };
    TempDir dir;
    for (const Case& c : cases) {
        GhostscriptTiffPage made;
        ASSERT_TRUE(MakeGhostscriptTiffPage(dir, c.device, 1728, c.height, c.yResolution, made, c.drawing))
            << c.drawing;
        for (const bool reversed : {false, true}) {
            const std::vector<uint8_t> coded = reversed ? ReversedBits(made.coded) : made.coded;
            std::vector<uint8_t> quickLink = BuildQuickLink({coded});
            // BuildQuickLink wrote 1000 here. Without the page's real height, rows past the
            // thousandth would be missing from the comparison.
            PutLe16(&quickLink[10], static_cast<uint16_t>(c.height));
            const std::vector<uint8_t> bitware = BuildBitwareFile({{1728, static_cast<uint16_t>(c.height), coded}});
            const struct {
                const char* name;
                // References suffice, as both vectors outlive this array.
                const std::vector<uint8_t>& bytes;
                FaxFileKind kind;
            } files[] = {{"page.qfx", quickLink, kKindQuickLink}, {"page.bfx", bitware, kKindBitware}};
            for (const auto& file : files) {
                const std::string what = std::string(c.drawing) + " " + c.device + " " + std::to_string(c.yResolution) +
                                         (reversed ? " lsb " : " msb ") + file.name;
                // The same two names are overwritten in every round, each before its document is
                // opened.
                ASSERT_TRUE(WriteFileBytes(dir.File(file.name), file.bytes));
                ScratchFolder scratch;
                FaxDocument doc;
                doc.SetScratchFolder(scratch);
                doc.SetDetectionSettings(DetectionSettings{});
                ASSERT_EQ(doc.Open(dir.File(file.name), file.kind), 0) << what;
                // No LoadPage is needed: Open has already put the first page into doc.page.
                EXPECT_EQ(doc.page.coding, c.coding) << what;
                EXPECT_EQ(doc.page.bitOrder, reversed ? kLsbFirst : kMsbFirst) << what;
                EXPECT_EQ(doc.page.width, 1728) << what;
                EXPECT_EQ(FirstDifference(made.rows, RowsOf(doc.page)), "") << what;
            }
        }
    }
}

}  // namespace
}  // namespace quillon::testing
