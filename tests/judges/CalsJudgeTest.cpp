// CALS files written by ImageMagick from Ghostscript pages read through the
// fax document as the PBM files they were made from; our conversions copy
// the Group 4 data, and libtiff decodes them back to the same rows.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

struct CalsCase {
    const char* name;
    int width;
    int height;
    int density;
};

// GoogleTest finds this overload by argument type and prints the case name in its messages.
void PrintTo(const CalsCase& c, std::ostream* os) { *os << c.name; }

class CalsJudge : public ::testing::TestWithParam<CalsCase> {
protected:
    // The judge page rendered by Ghostscript and written as CALS by
    // ImageMagick; `pbm` is the rendering.
    std::string MakeFile(const TempDir& dir, PixelRows& pbm) {
        const CalsCase& c = GetParam();
        const std::string page = dir.File("page.pbm");
        const std::string cals = dir.File("page.cal");
        EXPECT_TRUE(RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r" + std::to_string(c.density) +
                               " -g" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                               " -sOutputFile=" + page + " " + FixturePath("judge-page.ps")));
        EXPECT_TRUE(RunCommand("convert-im6.q16 " + page + " -density " + std::to_string(c.density) +
                               " -units PixelsPerInch CALS:" + cals));
        EXPECT_TRUE(ReadPbm(page, pbm));
        return cals;
    }
};

// ImageMagick's CALS writer is slow, so each file serves both checks.
TEST_P(CalsJudge, ReadsAsItsPbmAndConvertsForLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("convert-im6.q16");
    QUILLON_REQUIRE_TOOL("tiffinfo");
    TempDir dir;
    PixelRows expected;
    const std::string cals = MakeFile(dir, expected);
    const int density = GetParam().density;
    ScratchFolder scratch;
    FaxDocument doc;
    doc.SetScratchFolder(scratch);
    // Split pages do not apply to CALS files: one file is written.
    doc.SetDetectionSettings(DetectionSettings{.SplitPages = 1});
    ASSERT_EQ(doc.Open(cals, kKindCals), 0);
    EXPECT_EQ(doc.pageCount, 1);
    EXPECT_EQ(FirstDifference(expected, RowsOf(doc.page)), "");
    EXPECT_EQ(doc.page.xResolution, density);
    EXPECT_EQ(doc.page.yResolution, density);

    const std::string out = dir.File("out.tif");
    ASSERT_EQ(doc.ConvertToTiff(out, kKindCals), 0);
    EXPECT_TRUE(RunCommand("tiffinfo " + out + " 2>&1 >/dev/null | grep -q . && exit 1 || exit 0"));
    const auto pages = LibtiffPages(out);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(pages[0].xResolution, static_cast<float>(density));
    EXPECT_EQ(pages[0].yResolution, static_cast<float>(density));
    EXPECT_EQ(FirstDifference(expected, pages[0].rows), "");
}

INSTANTIATE_TEST_SUITE_P(ImageMagick, CalsJudge,
                         ::testing::Values(CalsCase{"a4_200dpi", 1728, 1100, 200},
                                           CalsCase{"odd_width_300dpi", 1725, 500, 300},
                                           CalsCase{"a3_400dpi", 4864, 400, 400}),
                         [](const ::testing::TestParamInfo<CalsCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quillon::testing
