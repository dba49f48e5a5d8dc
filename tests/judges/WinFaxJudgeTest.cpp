// WinFax files wrapped round Ghostscript's Group 3 and Group 4 data (bits
// reversed, as WinFax stores them) read through the fax document exactly as
// libtiff decodes the Ghostscript TIFF pages they came from, and our TIFF
// conversions, whole and split, read back by libtiff hold the viewer's rows.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "codec/ByteOrder.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

struct WinFaxPage {
    uint16_t width;
    uint16_t height;  // as stored; 0 for none
    uint8_t coding;   // 0 Group 3 1D, else Group 4
    uint8_t resolution;
    std::vector<uint8_t> data;  // least significant bit first
};

// Headers chained through all four terms of the link: K x M, the data
// length, A and B.
std::vector<uint8_t> BuildWinFax(const std::vector<WinFaxPage>& pages) {
    // The link fields add up to the offset just past the page's data, which is where the next
    // header starts: for a first page with 1000 data bytes, 16 + 80 + 4 x 8 + 1000 = 1128. On the
    // last page the sum is the file's size.
    std::vector<uint8_t> file;
    for (const WinFaxPage& p : pages) {
        // Taken before anything is appended, so it is the offset of this page's own header. It
        // makes the link absolute rather than relative to the page.
        const auto at = static_cast<uint32_t>(file.size());
        std::vector<uint8_t> header(128, 0);
        header[0] = 0x0B;
        header[1] = 0x23;
        PutLe16(&header[3], p.width);
        PutLe16(&header[5], p.height);
        header[7] = p.coding;
        PutLe32(&header[89], at + 16);
        PutLe32(&header[105], 80);
        header[113] = 4;
        header[114] = 8;
        header[115] = p.resolution;
        PutLe32(&header[116], static_cast<uint32_t>(p.data.size()));
        file.insert(file.end(), header.begin(), header.end());
        file.insert(file.end(), p.data.begin(), p.data.end());
    }
    return file;
}

class WinFaxDocument {
public:
    explicit WinFaxDocument(const std::string& path, uint8_t splitPages = 0) {
        // Scratch folder and detection settings go in before Open, so the open already runs with
        // them; the split choice is therefore fixed for the object's life.
        doc.SetScratchFolder(scratch_);
        doc.SetDetectionSettings(DetectionSettings{.SplitPages = splitPages});
        opened = doc.Open(path, kKindWinFax);
    }
    // LoadPage puts its result in doc.page, so the rows are taken before the next page replaces
    // it. Afterwards doc.page holds the last page.
    std::vector<PixelRows> Pages() {
        std::vector<PixelRows> pages;
        for (int i = 0; i < doc.pageCount; ++i) {
            doc.LoadPage(kKindWinFax, i);
            pages.push_back(RowsOf(doc.page));
        }
        return pages;
    }

private:
    // Declared ahead of doc so that it is destroyed after it: members go in reverse order, and the
    // document was handed this folder.
    ScratchFolder scratch_;

public:
    FaxDocument doc;
    // Stays distinct from 0, the value the tests take as success, until the constructor stores
    // Open's result.
    int opened = -1;
};

struct Fixture {
    std::string path;
    std::vector<PixelRows> reference;
    std::vector<WinFaxPage> pages;
};

// Three pages: Group 3 at 1728 (100 lines per inch), Group 4 at 2432 (200)
// and Group 3 with no size in its header (400).
bool MakeFixture(const TempDir& dir, Fixture& f) {
    // Nothing in f is filled in unless all three pages could be made, and the fixture counts as
    // made only if the file was written too.
    GhostscriptTiffPage g3, g4, fine;
    if (!MakeGhostscriptTiffPage(dir, "tiffg3", 1728, 1100, 98, g3) ||
        !MakeGhostscriptTiffPage(dir, "tiffg4", 2432, 1100, 98, g4) ||
        !MakeGhostscriptTiffPage(dir, "tiffg3", 1728, 2200, 196, fine)) {
        return false;
    }
    // Entries here and in f.reference share an index. The third header stores 0 x 0 though its
    // data was made at 1728 x 2200, so matching its reference rows means the size was found
    // without the header.
    f.pages = {{1728, 1100, 0, 0, ReversedBits(g3.coded)},
               {2432, 1100, 1, 1, ReversedBits(g4.coded)},
               {0, 0, 0, 2, ReversedBits(fine.coded)}};
    f.reference = {g3.rows, g4.rows, fine.rows};
    f.path = dir.File("fax.fxs");
    return WriteFileBytes(f.path, BuildWinFax(f.pages));
}

TEST(WinFaxJudge, PagesReadLikeLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    TempDir dir;
    Fixture f;
    ASSERT_TRUE(MakeFixture(dir, f));
    WinFaxDocument win(f.path);
    ASSERT_EQ(win.opened, 0);
    ASSERT_EQ(win.doc.pageCount, 3);
    const std::vector<PixelRows> pages = win.Pages();
    const uint16_t yResolutions[] = {100, 200, 400};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FirstDifference(f.reference[i], pages[i]), "") << "page " << i;
        // Pages() has left the last page in doc.page, so each page is loaded again before its
        // resolution is read.
        win.doc.LoadPage(kKindWinFax, i);
        EXPECT_EQ(win.doc.page.xResolution, 200);
        EXPECT_EQ(win.doc.page.yResolution, yResolutions[i]);
    }
}

TEST(WinFaxJudge, ConversionsReadBackByLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffinfo");
    TempDir dir;
    Fixture f;
    ASSERT_TRUE(MakeFixture(dir, f));
    // Indexed by page, following the coding bytes 0, 1, 0 in the fixture: the conversion is
    // expected to keep each page's own coding.
    const uint16_t compressions[] = {COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4, COMPRESSION_CCITTFAX3};
    const float yResolutions[] = {100, 200, 400};
    for (int split : {0, 1}) {
        WinFaxDocument win(f.path, static_cast<uint8_t>(split));
        ASSERT_EQ(win.opened, 0);
        // The viewer's rows are the yardstick here; the test above ties them to libtiff's reading
        // of the source.
        const std::vector<PixelRows> viewer = win.Pages();
        ASSERT_EQ(viewer.size(), 3u);
        const std::string out = dir.File(split ? "split.tif" : "whole.tif");
        ASSERT_EQ(win.doc.ConvertToTiff(out, kKindWinFax), 0);
        std::vector<std::string> files;
        if (split) {
            // Split output takes the requested name with a three-digit page number, counted from
            // 001, before the extension.
            for (const char* name : {"split001.tif", "split002.tif", "split003.tif"}) files.push_back(dir.File(name));
        } else {
            files.push_back(out);
        }
        // Pages from either layout are gathered into one list in page order, so the checks below
        // serve one file of three pages and three files of one alike.
        std::vector<LibtiffPage> converted;
        for (const std::string& file : files) {
            EXPECT_TRUE(TiffinfoIsQuiet(file)) << file;
            int complaints = 0;
            std::vector<LibtiffPage> pages = LibtiffPagesCountingComplaints(file, complaints);
            EXPECT_EQ(complaints, 0) << file;
            EXPECT_EQ(pages.size(), split ? 1u : 3u) << file;
            for (LibtiffPage& p : pages) converted.push_back(std::move(p));
        }
        // Fatal, because the loop below indexes converted up to 2.
        ASSERT_EQ(converted.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const LibtiffPage& p = converted[i];
            EXPECT_EQ(FirstDifference(viewer[i], p.rows), "") << "split " << split << " page " << i;
            // For the third page this means the TIFF must carry a real length although the source
            // header holds 0.
            EXPECT_EQ(p.length, viewer[i].size()) << i;
            EXPECT_EQ(p.compression, compressions[i]) << i;
            EXPECT_EQ(p.fillOrder, FILLORDER_LSB2MSB) << i;
            // The T4 options tag belongs to Group 3 only. The value 4 sets just the fill bit,
            // meaning line ends are padded to finish on a byte boundary, and leaves the
            // two-dimensional bit clear.
            if (p.compression == COMPRESSION_CCITTFAX3) {
                EXPECT_EQ(p.t4Options, 4u) << i;
            }
            EXPECT_EQ(p.yResolution, yResolutions[i]) << i;
        }
    }
}

}  // namespace
}  // namespace quillon::testing
