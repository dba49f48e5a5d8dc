// netpbm's pbmtog3 codes a page of ours as raw Group 3 1D; g3topbm
// decodes it; we decode the same bytes and compare every row.
#include <gtest/gtest.h>

#include <string>

#include "codec/FaxDecoder.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

// The two flag strings and bitOrder describe the same stream, so they must agree: "-reversebits"
// on both tools goes with bitOrder 2, and empty strings with 1.
struct NetpbmCase {
    const char* name;
    int width;
    int height;
    const char* encodeFlags;
    const char* decodeFlags;
    int bitOrder;
};

// googletest picks this up by argument lookup and prints the case's name in place of the struct's
// raw bytes.
void PrintTo(const NetpbmCase& c, std::ostream* os) { *os << c.name; }

class NetpbmJudge : public ::testing::TestWithParam<NetpbmCase> {};

TEST_P(NetpbmJudge, RawGroup3DecodesLikeG3topbm) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("pbmtog3");
    QUILLON_REQUIRE_TOOL("g3topbm");
    const NetpbmCase& c = GetParam();
    TempDir dir;
    const std::string pbm = dir.File("page.pbm");
    const std::string g3 = dir.File("page.g3");
    const std::string back = dir.File("back.pbm");
    ASSERT_TRUE(RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r204x196 -g" + std::to_string(c.width) +
                           "x" + std::to_string(c.height) + " -sOutputFile=" + pbm + " " +
                           FixturePath("judge-page.ps")));
    // The tool's remarks are thrown away; a failure is still caught through the result of
    // RunCommand.
    ASSERT_TRUE(RunCommand(std::string("pbmtog3 ") + c.encodeFlags + " " + pbm + " > " + g3 + " 2>/dev/null"));
    ASSERT_TRUE(RunCommand(std::string("g3topbm ") + c.decodeFlags + " " + g3 + " > " + back + " 2>/dev/null"));

    PixelRows expected;
    ASSERT_TRUE(ReadPbm(back, expected));
    const auto data = ReadFileBytes(g3);
    // Asks for 16 rows more than the page has, so a matching row count has to come from the data
    // and not from this argument.
    const Decoded ours = DecodeBuffer(data, kCodingG3OneD, c.width, c.height + 16, c.bitOrder);
    EXPECT_EQ(ours.result, 0);
    EXPECT_EQ(FirstDifference(expected, RowsOf(ours.page)), "");
}

// The wide case leaves the standard 1728 columns: pbmtog3 must be told not to force that width,
// and g3topbm must be given 2432.
INSTANTIATE_TEST_SUITE_P(Pbmtog3, NetpbmJudge,
                         ::testing::Values(NetpbmCase{"msb_first", 1728, 2200, "", "", 1},
                                           NetpbmCase{"lsb_first", 1728, 2200, "-reversebits", "-reversebits", 2},
                                           NetpbmCase{"eols_byte_aligned", 1728, 1100, "-align8", "", 1},
                                           NetpbmCase{"wide", 2432, 1700, "-nofixedwidth", "-width 2432", 1}),
                         [](const ::testing::TestParamInfo<NetpbmCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quillon::testing
