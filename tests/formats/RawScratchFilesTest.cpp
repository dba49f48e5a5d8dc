#include "formats/RawScratchFiles.h"

#include <gtest/gtest.h>

#include "container/FileHandle.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"

namespace quillon {
namespace {

using testing::BitWriter;
using testing::PatternRows;
using testing::PixelRow;
using testing::PixelRows;

// What the two files of a raw decoding hold.
struct RawFiles {
    testing::TempDir dir;
    std::string pages = dir.File("qlstmp.tmp");
    std::string index = dir.File("segtemp.tmp");
    int result = 0;

    BilevelPage Header() const {
        const auto bytes = testing::ReadFileBytes(pages);
        BilevelPage page;
        if (bytes.size() >= kPageRecordSize) ReadPageRecord(bytes.data(), page);
        return page;
    }
    PixelRows Rows() const {
        const auto bytes = testing::ReadFileBytes(pages);
        BilevelPage page = Header();
        page.pixels = PixelBuffer::Allocate(bytes.size() - kPageRecordSize);
        std::copy(bytes.begin() + kPageRecordSize, bytes.end(), page.pixels.data());
        return testing::RowsOf(page);
    }
    SegmentIndexHeader Index() const {
        const auto bytes = testing::ReadFileBytes(index);
        return bytes.size() >= kSegmentIndexHeaderSize ? SegmentIndexHeader::FromBytes(bytes.data())
                                                       : SegmentIndexHeader{};
    }
    std::vector<SegmentRecord> Segments() const {
        const auto bytes = testing::ReadFileBytes(index);
        std::vector<SegmentRecord> out;
        for (size_t at = kSegmentIndexHeaderSize; at + kSegmentRecordSize <= bytes.size(); at += kSegmentRecordSize) {
            out.push_back(SegmentRecord::FromBytes(bytes.data() + at));
        }
        return out;
    }
};

RawFiles DecodeG3(const std::vector<uint8_t>& data, uint8_t bitOrder = kMsbFirst) {
    RawFiles f;
    FaxDecoder d;
    d.Init(data.data(), static_cast<int32_t>(data.size()), kMsbFirst, kCodingG3OneD, 0);
    f.result = DecodeRawG3ToFiles(d, f.pages, f.index, 50, bitOrder, 1, 1728);
    return f;
}

// Pages of Group 3 data, each ended by an RTC.
std::vector<uint8_t> G3Pages(const std::vector<PixelRows>& pages, testing::Scheme scheme = testing::Scheme::kG3OneD) {
    std::vector<uint8_t> out;
    for (const PixelRows& rows : pages) {
        testing::EncodeOptions o;
        o.scheme = scheme;
        const auto bytes = testing::Encode(rows, o);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

PixelRows Joined(const std::vector<PixelRows>& pages) {
    PixelRows all;
    for (const PixelRows& p : pages) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(RawStream, TwoPagesMakeTwoSegmentsAndSetTheResolution) {
    struct Case {
        int lines;
        uint16_t yResolution;
    };
    for (const Case& c : {Case{1100, 100}, Case{2200, 200}}) {
        const std::vector<PixelRows> pages = {PatternRows(1728, c.lines, 1), PatternRows(1728, c.lines, 2)};
        const RawFiles f = DecodeG3(G3Pages(pages));
        ASSERT_GE(f.result, 0);
        const BilevelPage header = f.Header();
        EXPECT_EQ(header.height, 2 * c.lines);
        EXPECT_EQ(header.width, 1728);
        EXPECT_EQ(header.coding, kCodingG3OneD);
        EXPECT_EQ(header.yResolution, c.yResolution);
        EXPECT_EQ(f.Index().longestSegment, static_cast<uint32_t>(c.lines));
        EXPECT_EQ(f.Index().rowCount, static_cast<uint32_t>(2 * c.lines));
        const auto segments = f.Segments();
        ASSERT_EQ(segments.size(), 2u);
        EXPECT_EQ(segments[0].lines, static_cast<uint32_t>(c.lines));
        EXPECT_EQ(segments[1].lines, static_cast<uint32_t>(c.lines));
        EXPECT_EQ(testing::FirstDifference(Joined(pages), f.Rows()), "");
    }
}

TEST(RawStream, SegmentsStartAndEndAtEolCodes) {
    const PixelRows rows = PatternRows(1728, 60, 3);
    const auto data = G3Pages({rows});
    const RawFiles f = DecodeG3(data);
    const auto segments = f.Segments();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].start, 0u);
    EXPECT_EQ(segments[0].startBit, 0);
    // The segment ends where the EOL after its last line begins: re-coding
    // the same rows gives that EOL's bit address.
    BitWriter b;
    for (const auto& row : rows) {
        b.PutEol();
        testing::PutOneDimensionalRow(b, row);
    }
    EXPECT_EQ(uint64_t{segments[0].last} * 8 + segments[0].lastBit, b.BitCount());
}

TEST(RawStream, JunkBeforeTheFirstEolMakesNoRow) {
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x5A ^ (i * 37));
    const PixelRows rows = PatternRows(1728, 80, 4);
    const auto page = G3Pages({rows});
    data.insert(data.end(), page.begin(), page.end());
    const RawFiles f = DecodeG3(data);
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(testing::FirstDifference(rows, f.Rows()), "");
    const auto segments = f.Segments();
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments[0].start, 0u);
    EXPECT_EQ(segments[0].startBit, 0);
}

TEST(RawStream, LastLineWithoutEolIsKept) {
    const PixelRows rows = PatternRows(1728, 70, 5);
    testing::EncodeOptions o;
    o.rtc = false;
    const RawFiles f = DecodeG3(testing::Encode(rows, o));
    EXPECT_EQ(testing::FirstDifference(rows, f.Rows()), "");
}

// The stream's first line, tagged 2D, is read against a white line.
TEST(RawStream, TwoDStreamsFirstLineIsReadAgainstAWhiteLine) {
    const PixelRows rows = PatternRows(1728, 80, 6);
    BitWriter b;
    for (size_t y = 0; y < rows.size(); ++y) {
        b.PutEol();
        const bool oneD = y % 4 == 3;
        b.Put(oneD ? "1" : "0");
        if (oneD) {
            testing::PutOneDimensionalRow(b, rows[y]);
        } else {
            testing::PutTwoDimensionalRow(b, rows[y], y == 0 ? testing::PixelRow(1728, 0) : rows[y - 1]);
        }
    }
    for (int i = 0; i < 6; ++i) {
        b.PutEol();
        b.Put("1");
    }
    b.PadToByte();
    const RawFiles f = DecodeG3(b.Bytes());
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.Header().coding, kCodingG3TwoD);
    EXPECT_EQ(testing::FirstDifference(rows, f.Rows()), "");
}

TEST(RawStream, GroupFourAfterJunkAtTheStart) {
    PixelRows rows = testing::BlankRows(1728, 40);
    const PixelRows text = PatternRows(1728, 100, 7);
    rows.insert(rows.end(), text.begin(), text.end());
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    // Junk first: decoding starts at the first byte, and after the junk
    // resumes after the next flag run (the blank margin's 0xFF bytes), or
    // without flag runs where the lines prove themselves again.
    std::vector<uint8_t> data = {0x13, 0x57, 0x9B, 0x00};
    const auto coded = testing::Encode(rows, o);
    data.insert(data.end(), coded.begin(), coded.end());
    for (bool noFlags : {false, true}) {
        RawFiles f;
        FaxDecoder d;
        d.InitG4(data.data(), static_cast<int32_t>(data.size()), kMsbFirst, kG4NoOptions, 0, 3);
        d.SetNoFlags(noFlags ? 1 : 0);
        f.result = DecodeRawG4ToFiles(d, f.pages, f.index, 50, 3, kMsbFirst, 1, 1728);
        ASSERT_GE(f.result, 0) << noFlags;
        const PixelRows got = f.Rows();
        ASSERT_GE(got.size(), text.size()) << noFlags;
        // The text lines come out whole at the end either way, and no row
        // that is not the page's.
        EXPECT_EQ(
            testing::FirstDifference(text, PixelRows(got.end() - static_cast<std::ptrdiff_t>(text.size()), got.end())),
            "")
            << noFlags;
        EXPECT_LE(got.size(), rows.size()) << noFlags;
    }
}

// Group 4 pages run together without EOFB, the first padded to a byte
// with six zeros: with the second page's first V0 codes they make the 2D
// extension code, 0000001111. The raw decoder takes it for the damage it
// is, not for uncompressed mode, and finds the next page's lines again:
// every row it keeps is a row of the pages, in order.
TEST(RawStream, GroupFourSeamThatReadsAsTheExtensionCodeStaysDamage) {
    const PixelRow white(1728, 0);
    PixelRows first = testing::BlankRows(1728, 40);
    const PixelRows text = PatternRows(1728, 60, 7);
    first.insert(first.end(), text.begin(), text.end());
    BitWriter b;
    PixelRow reference = white;
    auto put = [&](const PixelRow& row) {
        testing::PutTwoDimensionalRow(b, row, reference);
        reference = row;
    };
    for (const PixelRow& row : first) put(row);
    // White rows, one bit each after the first, until six bits of padding
    // remain in the last byte.
    do {
        put(white);
        first.push_back(white);
    } while (b.BitCount() % 8 != 2);
    b.PadToByte();
    PixelRows second = testing::BlankRows(1728, 40);
    const PixelRows more = PatternRows(1728, 60, 8);
    second.insert(second.end(), more.begin(), more.end());
    reference = white;
    for (const PixelRow& row : second) put(row);
    b.PadToByte();
    const std::vector<uint8_t> data = b.Bytes();

    RawFiles f;
    FaxDecoder d;
    d.InitG4(data.data(), static_cast<int32_t>(data.size()), kMsbFirst, kG4NoOptions, 0, 3);
    f.result = DecodeRawG4ToFiles(d, f.pages, f.index, 50, 3, kMsbFirst, 1, 1728);
    ASSERT_GE(f.result, 0);
    const PixelRows got = f.Rows();
    const PixelRows all = Joined({first, second});
    size_t at = 0;
    for (size_t y = 0; y < got.size(); ++y) {
        while (at < all.size() && all[at] != got[y]) ++at;
        ASSERT_LT(at, all.size()) << "row " << y << " is no row of the pages, or out of their order";
        ++at;
    }
    // Both pages' text comes out whole.
    ASSERT_GE(got.size(), text.size() + more.size());
    EXPECT_EQ(
        testing::FirstDifference(more, PixelRows(got.end() - static_cast<std::ptrdiff_t>(more.size()), got.end())), "");
}

TEST(RawStream, NothingDetectedLeavesAnEmptyPageFile) {
    std::vector<uint8_t> junk(4000);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>((i * 7919) >> 3);
    RawFiles f = DecodeG3(junk);
    EXPECT_EQ(f.result, -1);
    EXPECT_TRUE(testing::ReadFileBytes(f.pages).empty());
    FaxDecoder d;
    d.InitG4(junk.data(), static_cast<int32_t>(junk.size()), kMsbFirst, kG4NoOptions, 0, 3);
    EXPECT_EQ(DecodeRawG4ToFiles(d, f.pages, f.index, 50, 3, kMsbFirst, 1, 1728), -1);
    EXPECT_TRUE(testing::ReadFileBytes(f.pages).empty());
}

// The pages' length decides (of several, the middle one: an unseen seam
// makes a page twice as long), and a page up to 3 % over a length at a
// resolution keeps it (Ghostscript writes A4 at 98 lines per inch as 1146
// lines). Longer than a page at any resolution, it is pages whose seams
// the stream does not show.
TEST(SetResolutionFromSegments, ByPaperSizeAndTheMiddlePage) {
    struct Case {
        uint8_t paper;
        uint32_t lines;
        uint16_t expected;
    };
    const Case cases[] = {
        {kPaperA4, 1144, 100},
        {kPaperA4, 1146, 100},
        {kPaperA4, 1178, 100},
        {kPaperA4, 1179, 200},
        {kPaperA4, 2292, 200},
        {kPaperA4, 2356, 200},
        {kPaperA4, 2357, 300},
        {kPaperA4, 3534, 300},
        {kPaperA4, 3535, 400},
        {kPaperB4, 1403, 100},
        {kPaperB4, 2807, 200},
        {kPaperB4, 4212, 400},
        {kPaperA3, 1665, 100},
        {kPaperA3, 3331, 200},
        {kPaperA3, 4996, 300},
        {kPaperA3, 4997, 400},
        // Longer than any page: so many pages at 200 lines per inch, or
        // else at 100, else 400.
        {kPaperA4, 4713, 400},
        {kPaperA4, 6876, 200},
        {kPaperA4, 5730, 100},
        {kPaperA4, 10300, 100},
        {kPaperA4, 5000, 400},
        {kPaperA3, 9710, 200},
        {kPaperA3, 6900, 400},
        {7, 5000, 77},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        SegmentIndexHeader header;
        header.recordCount = 4;
        header.paperSize = c.paper;
        // A page of two segments, one twice as long, and a short one.
        SegmentRecord first;
        first.lines = c.lines - 100;
        SegmentRecord second;
        second.lines = 100;
        SegmentRecord doubled;
        doubled.lines = 2 * c.lines;
        doubled.flags = kSegmentStartsPage;
        SegmentRecord shorter;
        shorter.lines = 10;
        shorter.flags = kSegmentStartsPage;
        const auto headerBytes = header.Bytes();
        std::vector<uint8_t> bytes(headerBytes.begin(), headerBytes.end());
        for (const SegmentRecord& r : {first, second, doubled, shorter}) {
            const auto b = r.Bytes();
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        testing::WriteFileBytes(dir.File("i"), bytes);
        uint16_t y = 77;
        EXPECT_EQ(SetResolutionFromSegments(dir.File("i"), y), 0);
        EXPECT_EQ(y, c.expected) << int{c.paper} << " " << c.lines;
        const auto back = SegmentIndexHeader::FromBytes(testing::ReadFileBytes(dir.File("i")).data());
        EXPECT_EQ(back.longestSegment, c.lines);
        EXPECT_EQ(back.yResolution, c.expected);
    }
    testing::TempDir dir;
    uint16_t y = 55;
    EXPECT_EQ(SetResolutionFromSegments(dir.File("missing"), y), -1);
    testing::WriteFileBytes(dir.File("empty"), std::vector<uint8_t>(kSegmentIndexHeaderSize, 0));
    EXPECT_EQ(SetResolutionFromSegments(dir.File("empty"), y), -2);
    EXPECT_EQ(y, 55);
}

}  // namespace
}  // namespace quillon
