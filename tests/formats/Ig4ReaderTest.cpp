/*
 * Builds fax files whose Group 4 strips are listed in a strip table, then checks what the document
 * shows and what its conversion to TIFF writes. Striped cuts a picture into separately coded
 * strips, BuildIg4 turns them into file bytes, Opened opens these as a document, and Convert
 * converts the document and reads the result back with TiffReader. Tests of damaged files patch
 * single fields of a good file at the positions BuildIg4 reports. They tell apart files that are
 * refused on opening and files that open but have no page to show.
 */
#include "formats/Ig4Reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>

#include "container/ScratchFolder.h"
#include "container/TiffReader.h"
#include "document/FaxDocument.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/Ig4Builder.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"

namespace quillon::testing {
namespace {

std::vector<uint8_t> G4Lsb(const PixelRows& rows) {
    EncodeOptions o;
    o.scheme = Scheme::kG4;
    o.bitOrder = kLsbFirst;
    return Encode(rows, o);
}

// Stops at the last row when fewer than `count` are left. `from` must not be past the end, or the
// range would be backwards.
PixelRows Slice(const PixelRows& rows, size_t from, size_t count) {
    return PixelRows(rows.begin() + static_cast<std::ptrdiff_t>(from),
                     rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), from + count)));
}

// Takes the rows by value, so the caller's picture stays as it was for the later comparison with
// the coded rows.
PixelRows Mirrored(PixelRows rows) {
    for (PixelRow& row : rows) std::reverse(row.begin(), row.end());
    return rows;
}

// `rows` cut into strips of `rowsPerStrip`, each coded on its own.
Ig4Layout Striped(const PixelRows& rows, uint16_t rowsPerStrip, bool motorola = false) {
    Ig4Layout layout;
    layout.width = static_cast<uint16_t>(rows[0].size());
    layout.height = static_cast<uint16_t>(rows.size());
    layout.rowsPerStrip = rowsPerStrip;
    layout.motorola = motorola;
    for (size_t y = 0; y < rows.size(); y += rowsPerStrip) {
        layout.strips.push_back(G4Lsb(Slice(rows, y, rowsPerStrip)));
    }
    return layout;
}

// Writes the low `count` bytes of `v`, lowest first: 67 in two bytes becomes 0x43, 0x00. The bytes
// must already exist, as nothing is appended.
void PutLe(std::vector<uint8_t>& bytes, size_t at, uint32_t v, int count) {
    for (int i = 0; i < count; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A document opened on the given bytes. `scratch` is declared before `doc` and so outlives it,
// because the document is given that folder before Open. `status` holds what Open returned; 0 does
// not mean that there is a picture, as a page of width 0 shows.
struct Opened {
    TempDir dir;
    ScratchFolder scratch;
    FaxDocument doc;
    int status = 0;
    explicit Opened(const std::vector<uint8_t>& bytes) {
        WriteFileBytes(dir.File("fax.ig4"), bytes);
        doc.SetScratchFolder(scratch);
        status = doc.Open(dir.File("fax.ig4"), kKindIg4);
    }
    PixelRows Rows() const { return RowsOf(doc.page); }
};

struct Converted {
    TiffReader reader;
    TiffPageTags tags;
    std::vector<uint32_t> byteCounts;
    std::vector<uint32_t> offsets;
    PixelRows rows;
};

// Fills `out` instead of returning it because the ASSERT macros can be used only in functions that
// return void. A failed one leaves this function, not the test that called it.
void Convert(Opened& o, Converted& out) {
    const std::string path = o.dir.File("out.tif");
    ASSERT_EQ(o.doc.ConvertToTiff(path, kKindIg4), 0);
    out.reader.OpenFile(path);
    ASSERT_EQ(out.reader.CheckSignature(), 0);
    ASSERT_EQ(out.reader.CountPages(), 1);
    // The strip tables can be read only after the tags, which say how many strips there are and
    // where their tables lie.
    out.reader.ParseTags(out.reader.ReadDirectory(out.reader.pageTable.Entry(0)), out.tags);
    out.reader.ReadStripTables(out.tags, out.byteCounts, out.offsets);
    BilevelPage page;
    out.reader.LoadPage(0, page);
    out.rows = RowsOf(page);
}

// The image block's mark decides the orientation: "MM" pages are shown
// mirrored and converted with Orientation 7, "II" pages as they are with 6.
TEST(Ig4Reader, MarkChoosesMirrorAndOrientation) {
    // 60 rows do not divide by 25, so the shorter last strip is covered as well.
    const PixelRows rows = PatternRows(96, 60, 3);
    for (const bool motorola : {false, true}) {
        Opened o(BuildIg4(Striped(rows, 25, motorola)).bytes);
        ASSERT_EQ(o.status, 0);
        EXPECT_EQ(o.doc.pageCount, 1);
        // A picture that is not symmetric tells the two cases apart; only the \"MM\" one is
        // expected reversed left to right.
        EXPECT_EQ(FirstDifference(motorola ? Mirrored(rows) : rows, o.Rows()), "") << motorola;
        EXPECT_EQ(o.doc.page.xResolution, 300);
        EXPECT_EQ(o.doc.page.yResolution, 300);
        EXPECT_EQ(o.doc.page.resolutionUnit, 2);
        Converted out;
        Convert(o, out);
        EXPECT_EQ(out.tags.orientation, motorola ? 7 : 6);
        // The TIFF page holds the rows as coded; its orientation says how
        // to show them.
        EXPECT_EQ(FirstDifference(rows, out.rows), "") << motorola;
    }
}

TEST(Ig4Conversion, ThreeStripsKeepTheirTables) {
    const PixelRows rows = PatternRows(64, 3300, 8);
    const Ig4File file = BuildIg4(Striped(rows, 1100));
    Opened o(file.bytes);
    ASSERT_EQ(FirstDifference(rows, o.Rows()), "");
    Converted out;
    Convert(o, out);
    EXPECT_EQ(out.tags.compression, 4);
    EXPECT_EQ(out.tags.fillOrder, 2);
    EXPECT_EQ(out.tags.rowsPerStrip, 1100u);
    EXPECT_EQ(out.tags.imageLength, 3300u);
    EXPECT_EQ(out.tags.xResolution.numerator, 300u);
    ASSERT_EQ(out.tags.stripCount, 3u);
    // Built a second time from the same rows, which gives the same strips to compare with.
    const Ig4Layout layout = Striped(rows, 1100);
    const std::vector<uint8_t> written = ReadFileBytes(o.dir.File("out.tif"));
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(out.byteCounts[i], layout.strips[i].size()) << i;
        // Strip offsets count from the start of the file, so they index the written bytes
        // directly. Comparing bytes, and not just pixels, shows that the strips were copied and
        // not coded anew.
        const auto at = written.begin() + out.offsets[i];
        EXPECT_TRUE(std::equal(layout.strips[i].begin(), layout.strips[i].end(), at)) << i;
    }
    EXPECT_EQ(FirstDifference(rows, out.rows), "");
}

TEST(Ig4Conversion, OneStripHeldInTheEntry) {
    const PixelRows rows = PatternRows(120, 40, 2);
    Opened o(BuildIg4(Striped(rows, 40)).bytes);
    Converted out;
    Convert(o, out);
    ASSERT_EQ(out.tags.stripCount, 1u);
    // Type 4 is a 32-bit offset. A single one fits in the four value bytes of its directory entry,
    // so there is no separate table to follow, and both ways of looking it up must give the same
    // offset.
    EXPECT_EQ(out.tags.stripOffsetsType, 4);
    EXPECT_EQ(out.offsets[0], out.reader.ReadStripLocation(0, out.tags).offset);
    EXPECT_EQ(out.byteCounts[0], G4Lsb(rows).size());
    EXPECT_EQ(out.tags.rowsPerStrip, 40u);
    EXPECT_EQ(FirstDifference(rows, out.rows), "");
}

TEST(Ig4Reader, RefusedFilesAreClosed) {
    Ig4Reader none;
    EXPECT_EQ(none.CheckSignature(), -1);
    const Ig4File good = BuildIg4(Striped(PatternRows(64, 20, 1), 10));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    std::vector<Case> cases;
    // The last 335 bytes of a good file: the end is genuine, and only the length is wrong.
    const std::vector<uint8_t> tail(good.bytes.end() - 335, good.bytes.end());
    cases.push_back({"shorter than a trailer", tail, -2});
    // Each case starts again from the good file, so that exactly one field is wrong and the result
    // can be pinned to it.
    std::vector<uint8_t> b = good.bytes;
    b[good.trailer + 4] = 0x74;
    cases.push_back({"wrong mark", b, -3});
    b = good.bytes;
    PutLe(b, good.trailer + 40, static_cast<uint32_t>(b.size()) - 100, 4);
    cases.push_back({"image block past the end", b, -4});
    b = good.bytes;
    // So close to 2^32 that adding 16 in 32 bits gives 0; a bounds check on such a sum would let
    // it pass.
    PutLe(b, good.trailer + 56, 0xFFFFFFF0u, 4);
    cases.push_back({"strip table past the end", b, -5});
    b = good.bytes;
    // The table begins with a two-byte strip count, which is wrong both at 0 and at 67.
    PutLe(b, good.stripTable, 0, 2);
    cases.push_back({"no strips", b, -5});
    b = good.bytes;
    PutLe(b, good.stripTable, 67, 2);
    cases.push_back({"more strips than the table holds", b, -5});
    for (const Case& c : cases) {
        TempDir dir;
        WriteFileBytes(dir.File("fax.ig4"), c.bytes);
        Ig4Reader reader;
        reader.OpenFile(dir.File("fax.ig4"));
        EXPECT_EQ(reader.CheckSignature(), c.result) << c.name;
        EXPECT_FALSE(reader.IsOpen()) << c.name;
        // The same bytes go through the document too. Nothing was opened, so converting gives -1
        // and not kConvertNoPage, which is for a file that opened but has no page.
        Opened o(c.bytes);
        EXPECT_FALSE(o.doc.HasImage()) << c.name;
        EXPECT_EQ(o.doc.ConvertToTiff(o.dir.File("out.tif"), kKindIg4), -1) << c.name;
    }
}

// A strip that cannot be read ends the page after the strips before it;
// the conversion holds the same strips and rows. Strip i runs to strip
// i + 1's offset, so a bad offset also loses the strip in front of it.
TEST(Ig4Reader, UnreadableStripEndsThePage) {
    const PixelRows rows = PatternRows(80, 40, 5);
    const Ig4File good = BuildIg4(Striped(rows, 10));  // four strips
    // The strip offsets start 8 bytes into the table, four bytes each, so strip i's is at
    // `offsets` + 4 * i.
    const uint32_t offsets = good.stripTable + 8;
    struct Patch {
        uint32_t at;
        uint32_t value;
        int bytes;
    };
    struct Case {
        const char* name;
        std::vector<Patch> patches;
        size_t strips;
    };
    // With the third offset 0, the second strip has no valid end either, so only one is left. With
    // the fourth moved to the first strip's place, the third would end before it starts, which
    // leaves two. A fifth strip added at the trailer costs nothing: the four real ones stay.
    const Case cases[] = {
        {"third offset 0", {{offsets + 8, 0, 4}}, 1},
        {"fourth strip before the third", {{offsets + 12, good.firstStrip, 4}}, 2},
        {"first strip past the end", {{offsets, 0xFFFFFF00u, 4}}, 0},
        {"a fifth strip behind the image block", {{good.stripTable, 5, 2}, {offsets + 16, good.trailer, 4}}, 4},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good.bytes;
        for (const Patch& p : c.patches) PutLe(bytes, p.at, p.value, p.bytes);
        Opened o(bytes);
        const PixelRows expected = Slice(rows, 0, 10 * c.strips);
        EXPECT_EQ(FirstDifference(expected, o.Rows()), "") << c.name;
        const std::string out = o.dir.File("out.tif");
        if (c.strips == 0) {
            // No page, no file: a header alone is no TIFF file for any reader.
            EXPECT_EQ(o.doc.ConvertToTiff(out, kKindIg4), kConvertNoPage) << c.name;
            EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
            continue;
        }
        EXPECT_EQ(o.doc.ConvertToTiff(out, kKindIg4), 0) << c.name;
        Converted back;
        back.reader.OpenFile(out);
        ASSERT_EQ(back.reader.CheckSignature(), 0) << c.name;
        ASSERT_EQ(back.reader.CountPages(), 1) << c.name;
        back.reader.ParseTags(back.reader.ReadDirectory(back.reader.pageTable.Entry(0)), back.tags);
        EXPECT_EQ(back.tags.stripCount, c.strips) << c.name;
        // The length written is that of the rows kept, for example 20 for two strips, not the 40
        // that the image block still gives.
        EXPECT_EQ(back.tags.imageLength, 10 * c.strips) << c.name;
        BilevelPage page;
        back.reader.LoadPage(0, page);
        EXPECT_EQ(FirstDifference(expected, RowsOf(page)), "") << c.name;
    }
}

// Strips that decode to more rows than the image block gives are cut: the
// page never holds more rows than that, nor room for more than the data
// can code.
TEST(Ig4Reader, PageHeightIsTheImageBlocksAtMost) {
    const PixelRows rows = PatternRows(72, 30, 9);
    Ig4Layout layout = Striped(rows, 10);
    // Two strips of 30 rows each make 60, but the height is 45, so the page is the first strip and
    // 15 rows of the second.
    layout.strips = {G4Lsb(rows), G4Lsb(rows)};
    layout.height = 45;
    Opened o(BuildIg4(layout).bytes);
    PixelRows expected = rows;
    const PixelRows more = Slice(rows, 0, 15);
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(FirstDifference(expected, o.Rows()), "");

    layout.height = 65535;
    layout.width = 65535;
    layout.strips = {G4Lsb(BlankRows(65535, 2))};
    Opened tall(BuildIg4(layout).bytes);
    EXPECT_EQ(tall.doc.page.height, 2);
    // A row of 65535 pixels takes 8192 bytes, and a Group 4 row takes at least one bit, so n bytes
    // of data code at most 8 * n rows. Room for the full stated height would be about 512 MiB for
    // a page of two rows.
    EXPECT_LE(tall.doc.page.pixels.size(), size_t{8192} * 8 * layout.strips[0].size());
}

TEST(Ig4Reader, WidthZeroGivesNoPage) {
    Ig4Layout layout = Striped(PatternRows(64, 20, 1), 20);
    // The file itself is well formed and opens with status 0; it is only the page that cannot be
    // shown.
    layout.width = 0;
    Opened o(BuildIg4(layout).bytes);
    EXPECT_EQ(o.status, 0);
    EXPECT_FALSE(o.doc.HasImage());
    EXPECT_EQ(o.doc.ConvertToTiff(o.dir.File("out.tif"), kKindIg4), kConvertNoPage);
    EXPECT_FALSE(std::filesystem::exists(o.dir.File("out.tif")));
}

}  // namespace
}  // namespace quillon::testing
