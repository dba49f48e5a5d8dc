// APF files built around Ghostscript's Group 3 1D coding (the faxg3
// device) read through the fax document as Ghostscript's rendering of the
// same page: whole streams with their EOLs, and streams cut into lines
// that each get a two-byte length word, all stored least significant bit
// first. Our conversions, read back by libtiff, hold the viewer's rows.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/BitReversal.h"
#include "codec/ByteOrder.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "formats/ApfReader.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// The coded lines of a most-significant-bit-first Group 3 1D stream
// without fill, as bit strings ('0'/'1'): the bits between one EOL and
// the next. An EOL is its last eleven zeros and the 1 after them; zeros
// before those end the line before.
std::vector<std::string> SplitAtEols(const Bytes& stream) {
    std::string bits;
    for (uint8_t b : stream) {
        for (int i = 7; i >= 0; --i) bits.push_back(((b >> i) & 1) != 0 ? '1' : '0');
    }
    std::vector<std::string> lines;
    size_t lineStart = 0;
    size_t zeros = 0;
    for (size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] == '0') {
            ++zeros;
            continue;
        }
        // With a 1, thirteen zeros and a 1, the closing 1 is at i = 14. The line ends at 14 - 11 =
        // 3 and reads 100, keeping the two zeros that come before the EOL's own eleven. A stream
        // that opens with an EOL gives an empty first line.
        if (zeros >= 11) {
            lines.push_back(bits.substr(lineStart, i - 11 - lineStart));
            lineStart = i + 1;
        }
        zeros = 0;
    }
    // Whatever follows the last EOL is kept as a line too, even if it is empty or only zeros;
    // PrefixedLines drops those.
    lines.push_back(bits.substr(lineStart));
    return lines;
}

// Each line on bytes of its own, least significant bit first, after a
// two-byte word holding its length; empty lines (before the first EOL,
// the return to control, fill at the end) are left out.
Bytes PrefixedLines(const std::vector<std::string>& lines) {
    Bytes out;
    for (const std::string& line : lines) {
        if (line.find('1') == std::string::npos) continue;
        // The size is rounded up to whole bytes: 13 bits take two bytes, with the last three bits
        // zero. Bit i goes to bit i % 8, so i = 9 sets bit 1 of byte 1.
        Bytes bytes((line.size() + 7) / 8, 0);
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '1') bytes[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
        }
        // The length word has its low byte first and does not count itself: 300 bytes are written
        // as 44, 1.
        out.push_back(static_cast<uint8_t>(bytes.size()));
        out.push_back(static_cast<uint8_t>(bytes.size() >> 8));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// The stream is taken by value, so the caller's bytes stay as they were.
Bytes LeastBitFirst(Bytes stream) {
    for (uint8_t& b : stream) b = kBitReversal[b];
    return stream;
}

// The flags serve three ends: they go into the page header, choose how the coded data is laid out,
// and decide the resolution the tests expect.
struct PageCase {
    int width;
    int height;
    const char* resolution;
    uint8_t flags;
};

// A fine page, a wide normal one, and both again with length words.
const PageCase kPages[] = {{1728, 1100, "204x196", kApfFine},
                           {2048, 700, "204x98", kApfWide},
                           {1728, 900, "204x196", kApfFine | kApfPrefixed},
                           {2048, 500, "204x98", kApfWide | kApfPrefixed}};

struct ApfFixture {
    std::string path;
    std::vector<PixelRows> expected;  // Ghostscript's rendering of each page
};

// Ghostscript draws each page twice at the same size and resolution, once coded and once as a
// plain raster to compare with. A failed step is recorded with EXPECT and the building goes on, so
// the test is marked failed even if later steps run.
ApfFixture MakeApf(const TempDir& dir) {
    ApfFixture fixture;
    Bytes file(kApfFileHeaderSize, 0);
    std::memcpy(file.data(), "APF10", 5);
    PutLe16(&file[32], static_cast<uint16_t>(std::size(kPages)));
    // The value is the header's own size, because the first page header follows directly after it.
    PutLe32(&file[34], kApfFileHeaderSize);
    for (size_t i = 0; i < std::size(kPages); ++i) {
        const PageCase& c = kPages[i];
        const std::string common = std::string("gs -q -dNOPAUSE -dBATCH -dSAFER -r") + c.resolution + " -g" +
                                   std::to_string(c.width) + "x" + std::to_string(c.height) + " ";
        const std::string g3 = dir.File("page" + std::to_string(i) + ".g3");
        const std::string pbm = dir.File("page" + std::to_string(i) + ".pbm");
        const std::string source = " " + FixturePath("judge-page.ps");
        EXPECT_TRUE(RunCommand(common + "-sDEVICE=faxg3 -sOutputFile=" + g3 + source));
        EXPECT_TRUE(RunCommand(common + "-sDEVICE=pbmraw -sOutputFile=" + pbm + source));
        PixelRows rows;
        EXPECT_TRUE(ReadPbm(pbm, rows));
        fixture.expected.push_back(std::move(rows));
        const Bytes stream = ReadFileBytes(g3);
        const bool prefixed = (c.flags & kApfPrefixed) != 0;
        // SplitAtEols needs the most significant bit first, so the stream is split as Ghostscript
        // wrote it and PrefixedLines turns the bits round while packing. Reversing beforehand
        // would hide the EOLs.
        const Bytes data = prefixed ? PrefixedLines(SplitAtEols(stream)) : LeastBitFirst(stream);
        Bytes header(kApfPageHeaderSize, 0);
        // The size counts the coded data alone, without the page header in front of it.
        PutLe32(header.data(), static_cast<uint32_t>(data.size()));
        header[4] = c.flags;
        file.insert(file.end(), header.begin(), header.end());
        file.insert(file.end(), data.begin(), data.end());
    }
    fixture.path = dir.File("fax.apf");
    WriteFileBytes(fixture.path, file);
    return fixture;
}

struct Document {
    ScratchFolder scratch;
    FaxDocument doc;
    explicit Document(uint8_t splitPages = 0) {
        doc.SetScratchFolder(scratch);
        doc.SetDetectionSettings(DetectionSettings{.SplitPages = splitPages});
    }
};

TEST(ApfJudge, PagesReadAsGhostscriptRendersThem) {
    QUILLON_REQUIRE_TOOL("gs");
    TempDir dir;
    const ApfFixture apf = MakeApf(dir);
    Document d;
    ASSERT_EQ(d.doc.Open(apf.path, kKindApf), 0);
    ASSERT_EQ(d.doc.pageCount, std::size(kPages));
    for (int i = 0; i < d.doc.pageCount; ++i) {
        // LoadPage puts its result in doc.page, so each page is compared before the next one is
        // loaded.
        d.doc.LoadPage(kKindApf, i);
        const auto page = static_cast<size_t>(i);
        EXPECT_EQ(FirstDifference(apf.expected[page], RowsOf(d.doc.page)), "") << "page " << i;
        // The expected values are 200 and 100, not the 196 and 98 Ghostscript drew at, since the
        // file holds only the fine flag.
        EXPECT_EQ(d.doc.page.yResolution, (kPages[page].flags & kApfFine) != 0 ? 200 : 100);
    }
}

TEST(ApfJudge, ConversionsReadBackByLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffinfo");
    TempDir dir;
    const ApfFixture apf = MakeApf(dir);

    Document single;
    ASSERT_EQ(single.doc.Open(apf.path, kKindApf), 0);
    const std::string out = dir.File("out.tif");
    ASSERT_EQ(single.doc.ConvertToTiff(out, kKindApf), 0);
    EXPECT_TRUE(TiffinfoIsQuiet(out));
    const auto written = LibtiffPages(out);
    ASSERT_EQ(written.size(), std::size(kPages));
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].compression, COMPRESSION_PACKBITS) << i;
        EXPECT_EQ(written[i].fillOrder, FILLORDER_MSB2LSB) << i;
        EXPECT_EQ(written[i].yResolution, (kPages[i].flags & kApfFine) != 0 ? 200.0f : 100.0f) << i;
        EXPECT_EQ(FirstDifference(apf.expected[i], written[i].rows), "") << "page " << i;
    }

    Document split(1);
    ASSERT_EQ(split.doc.Open(apf.path, kKindApf), 0);
    ASSERT_EQ(split.doc.ConvertToTiff(dir.File("a.b.tif"), kKindApf), 0);
    for (size_t i = 0; i < std::size(kPages); ++i) {
        const std::string file = dir.File("a.b00" + std::to_string(i + 1) + ".tif");
        EXPECT_TRUE(TiffinfoIsQuiet(file)) << file;
        const auto page = LibtiffPages(file);
        ASSERT_EQ(page.size(), 1u) << file;
        EXPECT_EQ(FirstDifference(apf.expected[i], page[0].rows), "") << file;
    }
}

}  // namespace
}  // namespace quillon::testing
