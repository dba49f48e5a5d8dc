// QLN-FAX files wrapped round Ghostscript's coded pages (Modified Huffman,
// Group 3 1D and 2D, Group 4, in both bit orders, and PackBits and
// uncompressed pages, which are converted but not shown) read through the
// fax document exactly as libtiff decodes the Ghostscript TIFF pages they
// came from, and our TIFF conversions, whole and split, carry each page's
// data under its header's coding and bit order, read back by libtiff.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/ByteOrder.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

// The fields up to statesHeight say how the page is made and what its QLN-FAX header states; the
// last two say what the converted TIFF must carry.
struct QlnPage {
    const char* device;  // nullptr: tiffcp -c none of the tiffg4 page
    int width;
    uint8_t coding;
    uint8_t bitOrder;
    bool statesHeight;  // else the header's height is 0
    uint16_t compression;
    // Compared just for Group 3 pages, so the 4 on the Modified Huffman entries is not checked.
    uint32_t t4Options;
};

// The order matters: the entry without a device reuses the TIFF left by a tiffg4 entry of the same
// width, so one must come before it. There are nine entries, the most that the split file names
// built below can number.
constexpr QlnPage kPages[] = {
    {"tiffcrle", 1728, kCodingMhByteAligned, kMsbFirst, true, COMPRESSION_CCITTRLE, 4},
    {"tiffcrle", 1728, kCodingMhByteAligned, kLsbFirst, true, COMPRESSION_CCITTRLE, 4},
    {"tiffg3", 1728, kCodingG3OneD, kLsbFirst, true, COMPRESSION_CCITTFAX3, 4},
    {"tiffg32d", 2432, kCodingG3TwoD, kMsbFirst, true, COMPRESSION_CCITTFAX3, 5},
    {"tiffg32d", 1728, kCodingG3TwoD, kLsbFirst, false, COMPRESSION_CCITTFAX3, 5},
    {"tiffg4", 1728, kCodingG4, kLsbFirst, true, COMPRESSION_CCITTFAX4, 0},
    {"tiffg4", 2432, kCodingG4, kMsbFirst, false, COMPRESSION_CCITTFAX4, 0},
    {"tiffpack", 1728, kCodingPackBits, kMsbFirst, true, COMPRESSION_PACKBITS, 0},
    {nullptr, 1728, kCodingUncompressed, kMsbFirst, true, COMPRESSION_NONE, 0},
};
constexpr int kPageCount = static_cast<int>(std::size(kPages));
constexpr int kRows = 1100;

// Relies on the fax codings being numbered in one run from kCodingMhByteAligned to kCodingG4, with
// PackBits and uncompressed outside it.
bool Shown(const QlnPage& p) { return p.coding >= kCodingMhByteAligned && p.coding <= kCodingG4; }

struct Fixture {
    std::string path;
    // Runs parallel to kPages and includes the pages that are not shown.
    std::vector<PixelRows> reference;
};

// Reports failure by its return value and leaves the assertion to the test. The file is a plain
// chain of 64-byte headers, each followed by its page's data.
bool MakeFixture(const TempDir& dir, Fixture& f) {
    std::vector<uint8_t> file;
    for (const QlnPage& p : kPages) {
        GhostscriptTiffPage page;
        if (p.device != nullptr) {
            if (!MakeGhostscriptTiffPage(dir, p.device, p.width, kRows, 98, page)) return false;
        } else {
            // MakeGhostscriptTiffPage left the tiffg4 page of this width behind.
            const std::string g4 = dir.File("tiffg4" + std::to_string(p.width) + "-judge-page.ps.tif");
            const std::string plain = dir.File("plain.tif");
            // Setting the rows per strip to the page's height puts the whole page in one strip, so
            // the strip read next is the complete image.
            if (!RunCommand("tiffcp -c none -r " + std::to_string(kRows) + " " + g4 + " " + plain)) return false;
            page.coded = RawStrip(plain);
            if (page.coded.empty()) return false;
            const std::vector<LibtiffPage> pages = LibtiffPages(plain);
            if (pages.size() != 1) return false;
            page.rows = pages[0].rows;
        }
        // The reference pixels stay as they are; just the stored bytes are mirrored, and the
        // header's bit order has to say so.
        const std::vector<uint8_t> coded = p.bitOrder == kLsbFirst ? ReversedBits(page.coded) : page.coded;
        const size_t at = file.size();
        std::vector<uint8_t> header(64, 0);
        std::memcpy(header.data(), "QLN-FAX", 7);
        // The offset counts from the start of the file, not from the header. The first page's data
        // is at 64; if it is 5000 bytes long, the second header is at 5064 and its data at 5128.
        PutLe32(&header[8], static_cast<uint32_t>(at + 64));
        PutLe32(&header[12], static_cast<uint32_t>(coded.size()));
        PutLe32(&header[16], static_cast<uint32_t>(p.width));
        // With a height of 0 the reader has to find the row count from the coded data, and the
        // tests still expect the full 1100 rows.
        PutLe32(&header[20], p.statesHeight ? kRows : 0);
        header[26] = p.bitOrder;
        header[27] = p.coding;
        header[28] = 204;
        header[29] = 98;
        file.insert(file.end(), header.begin(), header.end());
        file.insert(file.end(), coded.begin(), coded.end());
        f.reference.push_back(page.rows);
    }
    f.path = dir.File("fax.qln");
    return WriteFileBytes(f.path, file);
}

// Opens a QLN-FAX file in its constructor. The scratch folder is declared ahead of the document,
// so it exists first and is destroyed last.
class QlnDocument {
public:
    explicit QlnDocument(const std::string& path, uint8_t splitPages = 0) {
        // The folder and the split setting go in before Open, so the document has both by the time
        // it reads the file.
        doc.SetScratchFolder(scratch_);
        doc.SetDetectionSettings(DetectionSettings{.SplitPages = splitPages});
        opened = doc.Open(path, kKindQlnFax);
    }

private:
    ScratchFolder scratch_;

public:
    FaxDocument doc;
    // Holds the result of Open, which a constructor can't return; tests must see 0 here before
    // using doc.
    int opened = -1;
};

TEST(QlnFaxJudge, PagesReadLikeLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffcp");
    TempDir dir;
    Fixture f;
    ASSERT_TRUE(MakeFixture(dir, f));
    QlnDocument qln(f.path);
    ASSERT_EQ(qln.opened, 0);
    ASSERT_EQ(qln.doc.pageCount, kPageCount);
    for (int i = 0; i < kPageCount; ++i) {
        // Pages that are converted but not shown have no image to compare here; the conversion
        // test covers them.
        if (!Shown(kPages[i])) continue;
        qln.doc.LoadPage(kKindQlnFax, i);
        const BilevelPage& page = qln.doc.page;
        EXPECT_EQ(page.coding, kPages[i].coding) << "page " << i;
        EXPECT_EQ(page.bitOrder, kPages[i].bitOrder) << "page " << i;
        EXPECT_EQ(page.xResolution, 204) << "page " << i;
        EXPECT_EQ(page.yResolution, 98) << "page " << i;
        EXPECT_EQ(FirstDifference(f.reference[i], RowsOf(page)), "") << "page " << i;
    }
}

TEST(QlnFaxJudge, ConversionsReadBackByLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffcp");
    QUILLON_REQUIRE_TOOL("tiffinfo");
    TempDir dir;
    Fixture f;
    ASSERT_TRUE(MakeFixture(dir, f));
    // A fresh document is opened for each mode, so nothing carries over from the whole-file
    // conversion to the split one.
    for (int split : {0, 1}) {
        QlnDocument qln(f.path, static_cast<uint8_t>(split));
        ASSERT_EQ(qln.opened, 0);
        // What the viewer shows; pages it does not show are judged by the
        // Ghostscript page alone.
        std::vector<PixelRows> expected = f.reference;
        for (int i = 0; i < kPageCount; ++i) {
            if (!Shown(kPages[i])) continue;
            qln.doc.LoadPage(kKindQlnFax, i);
            expected[i] = RowsOf(qln.doc.page);
        }
        const std::string out = dir.File(split ? "split.tif" : "whole.tif");
        ASSERT_EQ(qln.doc.ConvertToTiff(out, kKindQlnFax), 0);
        std::vector<std::string> files;
        for (int i = 0; i < (split ? kPageCount : 1); ++i) {
            // The zeros are fixed text, so this naming holds for up to nine pages: split001.tif to
            // split009.tif.
            files.push_back(split ? dir.File("split00" + std::to_string(i + 1) + ".tif") : out);
        }
        // Pages from however many files end up in one list, so index i means the same page whether
        // split or whole.
        std::vector<LibtiffPage> converted;
        for (const std::string& file : files) {
            EXPECT_TRUE(TiffinfoIsQuiet(file)) << file;
            int complaints = 0;
            std::vector<LibtiffPage> pages = LibtiffPagesCountingComplaints(file, complaints);
            EXPECT_EQ(complaints, 0) << file;
            for (LibtiffPage& p : pages) converted.push_back(std::move(p));
        }
        // Must hold before the loop below indexes converted by page.
        ASSERT_EQ(converted.size(), static_cast<size_t>(kPageCount));
        for (int i = 0; i < kPageCount; ++i) {
            const LibtiffPage& c = converted[i];
            const QlnPage& p = kPages[i];
            // For shown pages this ties the TIFF to the viewer and the next line ties it to
            // Ghostscript, so a failure tells which of them disagrees.
            EXPECT_EQ(FirstDifference(expected[i], c.rows), "") << "split " << split << " page " << i;
            EXPECT_EQ(FirstDifference(f.reference[i], c.rows), "") << "split " << split << " page " << i;
            // Also holds for the pages whose header gave a height of 0: the TIFF must state the
            // real number of rows.
            EXPECT_EQ(c.length, f.reference[i].size()) << i;
            EXPECT_EQ(c.compression, p.compression) << i;
            // The T4Options tag has a meaning for compression 3 alone.
            if (p.compression == COMPRESSION_CCITTFAX3) {
                EXPECT_EQ(c.t4Options, p.t4Options) << i;
            }
            EXPECT_EQ(c.fillOrder, p.bitOrder == kLsbFirst ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB) << i;
            EXPECT_EQ(c.yResolution, 98.0f) << i;
        }
    }
}

}  // namespace
}  // namespace quillon::testing
