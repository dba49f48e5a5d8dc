// DIGI-FAX files written by Ghostscript's dfaxhigh and dfaxlow devices
// (and the same files with every coded byte bit-reversed): each page
// shows exactly the rows netpbm's g3topbm decodes from that page's data,
// and the conversion, read back by libtiff, holds the page's coded bytes
// and the viewer's rows. Ghostscript codes these pages with black and
// white exchanged; what is coded is what is shown.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "codec/BitReversal.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

// MakeFile looks for this text to find where each page begins. The match lies one byte into the
// header, so a match at offset 1 means a page that starts at 0.
constexpr std::string_view kText = "PC Research, Inc";
// Bytes from a page's start to its coded data. Everything from there to the next page's start
// counts as coded.
constexpr size_t kHeader = 64;

// Members are destroyed in reverse order, so the document goes before the scratch folder it was
// given.
struct Document {
    ScratchFolder scratch;
    FaxDocument doc;
    explicit Document(uint8_t splitPages = 0) {
        doc.SetScratchFolder(scratch);
        doc.SetDetectionSettings(DetectionSettings{.SplitPages = splitPages});
    }
};

// Opens the file and copies out the rows of each page in turn. A failed open gives an empty list,
// which the callers' page counts then catch. On return doc.page still holds the last page loaded,
// and PagesReadLikeG3topbm reads its bit order and resolution from there.
std::vector<PixelRows> OurPages(FaxDocument& doc, const std::string& path) {
    std::vector<PixelRows> pages;
    if (doc.Open(path, kKindDigiFax) != 0) return pages;
    for (int i = 0; i < doc.pageCount; ++i) {
        doc.LoadPage(kKindDigiFax, i);
        pages.push_back(RowsOf(doc.page));
    }
    return pages;
}

// The height serves both as the page size asked of Ghostscript and as the row count the reference
// must reach.
struct DfaxCase {
    const char* name;
    const char* device;
    int height;
    bool reversed;  // the coded bytes bit-reversed, the headers kept
};

void PrintTo(const DfaxCase& c, std::ostream* os) { *os << c.name; }

// Both lists are filled together, so the same index means the same page in each.
struct Made {
    std::string path;
    std::vector<std::vector<uint8_t>> coded;  // each page's data after its header
    std::vector<PixelRows> reference;         // g3topbm's rows of it
};

class DigiFaxJudge : public ::testing::TestWithParam<DfaxCase> {
protected:
    // Three pages from Ghostscript, cut at the page headers (found here
    // with a plain search) and decoded one by one by g3topbm.
    bool MakeFile(const TempDir& dir, Made& made) {
        const DfaxCase& c = GetParam();
        const std::string page = FixturePath("judge-page.ps");
        const std::string gs = dir.File("gs.g3f");
        // The input is named three times to get three pages, which the count of headers below
        // relies on.
        if (!RunCommand(std::string("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=") + c.device + " -g1728x" +
                        std::to_string(c.height) + " -sOutputFile=" + gs + " " + page + " " + page + " " + page)) {
            return false;
        }
        std::vector<uint8_t> bytes = ReadFileBytes(gs);
        std::vector<size_t> starts;
        // Stepping one byte past a match keeps the search from finding it again. When nothing more
        // is found the loop ends before the step, so the iterator does not pass the end.
        for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), kText.begin(), kText.end())) != bytes.end();
             ++at) {
            starts.push_back(static_cast<size_t>(at - bytes.begin()) - 1);
        }
        // A text match at offset 0 would wrap to a huge start and fail here too, as would a chance
        // match inside the coded data, which makes the count four.
        if (starts.size() != 3 || starts[0] != 0) return false;
        // The file's end closes the last page: three starts become four bounds, and page i runs
        // from bound i to bound i + 1.
        starts.push_back(bytes.size());
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
            if (c.reversed) {
                // Reversed in place and before the copy below, so the reference decoder, the
                // expected strips and the file written at the end all get the same bytes.
                for (size_t k = starts[i] + kHeader; k < starts[i + 1]; ++k) bytes[k] = kBitReversal[bytes[k]];
            }
            const std::vector<uint8_t> coded(bytes.begin() + static_cast<std::ptrdiff_t>(starts[i] + kHeader),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(starts[i + 1]));
            const std::string g3 = dir.File("page.g3");
            const std::string pbm = dir.File("page.pbm");
            PixelRows rows;
            // The two work files are overwritten for each page. The first step to fail ends the
            // whole build, so no stale picture is taken for a reference.
            if (!WriteFileBytes(g3, coded) ||
                !RunCommand(std::string("g3topbm ") + (c.reversed ? "-reversebits " : "") + g3 + " > " + pbm) ||
                !ReadPbm(pbm, rows)) {
                return false;
            }
            made.coded.push_back(coded);
            made.reference.push_back(rows);
        }
        made.path = dir.File("fax.g3f");
        return WriteFileBytes(made.path, bytes);
    }
};

TEST_P(DigiFaxJudge, PagesReadLikeG3topbm) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("g3topbm");
    TempDir dir;
    Made made;
    ASSERT_TRUE(MakeFile(dir, made));
    ASSERT_EQ(ClassifyFile(made.path), kKindDigiFax);
    Document d;
    const std::vector<PixelRows> ours = OurPages(d.doc, made.path);
    ASSERT_EQ(ours.size(), 3u);
    for (size_t i = 0; i < ours.size(); ++i) {
        // Checks the judge first: a reference cut short by g3topbm should fail here and not pass
        // as the truth.
        ASSERT_EQ(made.reference[i].size(), static_cast<size_t>(GetParam().height)) << i;
        EXPECT_EQ(FirstDifference(made.reference[i], ours[i]), "") << "page " << i;
    }
    EXPECT_EQ(d.doc.page.bitOrder, GetParam().reversed ? kLsbFirst : kMsbFirst);
    EXPECT_EQ(d.doc.page.xResolution, 200);
    EXPECT_EQ(d.doc.page.yResolution, 200);
}

TEST_P(DigiFaxJudge, ConversionsReadBackByLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("g3topbm");
    QUILLON_REQUIRE_TOOL("tiffinfo");
    TempDir dir;
    Made made;
    ASSERT_TRUE(MakeFile(dir, made));
    // 0 converts to one file with all the pages, 1 to a file for each page.
    for (uint8_t split : {uint8_t{0}, uint8_t{1}}) {
        Document d(split);
        const std::vector<PixelRows> ours = OurPages(d.doc, made.path);
        const std::string out = dir.File("out.tif");
        ASSERT_EQ(d.doc.ConvertToTiff(out, kKindDigiFax), 0);
        std::vector<std::string> files = {out};
        if (split == 1) {
            files.clear();
            for (size_t i = 0; i < ours.size(); ++i)
                files.push_back(TiffOutput::SplitPagePath(out, static_cast<int>(i)));
        }
        std::vector<LibtiffPage> pages;
        for (const std::string& file : files) {
            // The order of the redirections matters: stderr goes to the pipe before stdout is
            // dropped. Any text that reaches grep turns into exit 1, so a single warning from
            // tiffinfo fails the check.
            EXPECT_TRUE(RunCommand("tiffinfo " + file + " 2>&1 >/dev/null | grep -q . && exit 1 || exit 0")) << file;
            std::vector<LibtiffPage> read = LibtiffPages(file);
            // Pages are gathered in file order, so index i is the same fax page whether the output
            // was split or not.
            for (LibtiffPage& p : read) pages.push_back(std::move(p));
        }
        ASSERT_EQ(pages.size(), ours.size()) << "split " << int{split};
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].width, 1728u);
            EXPECT_EQ(pages[i].fillOrder, GetParam().reversed ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB) << i;
            // Equality, not a bit test: the pages must be marked as one-dimensional with EOLs
            // padded to byte boundaries, and nothing else.
            EXPECT_EQ(pages[i].t4Options, uint32_t{GROUP3OPT_FILLBITS}) << i;
            // The coded bytes must arrive unchanged, reversed ones included. Decoding and coding
            // again could keep the picture and still fail here.
            EXPECT_EQ(pages[i].strips, made.coded[i]) << i;
            EXPECT_EQ(FirstDifference(ours[i], pages[i].rows), "") << "split " << int{split} << " page " << i;
        }
    }
}

// The names become part of the test names, where GoogleTest accepts letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Ghostscript, DigiFaxJudge,
                         ::testing::Values(DfaxCase{"high", "dfaxhigh", 600, false},
                                           DfaxCase{"low", "dfaxlow", 300, false},
                                           DfaxCase{"high_reversed", "dfaxhigh", 600, true},
                                           DfaxCase{"high_a4", "dfaxhigh", 2292, false}),
                         [](const ::testing::TestParamInfo<DfaxCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quillon::testing
