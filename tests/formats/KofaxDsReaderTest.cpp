/*
 * Checks a reader for files that chain records, each with a whole TIFF file as its payload, and
 * the conversion of such files to one TIFF file. BuildKofaxDs makes the bytes, and OpenReader
 * gives the reader a scratch path, where a page's TIFF file is unpacked before it is decoded.
 * CountPages walks the chain after CheckSignature has found the header, and LoadPage then works
 * from the page table. Pictures are told apart by their seed, so a test can tell which record a
 * page came from.
 */
#include "formats/KofaxDsReader.h"

#include <gtest/gtest.h>

#include "container/ScratchFolder.h"
#include "container/TiffReader.h"
#include "document/FaxDocument.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/KofaxDsBuilder.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"
#include "tests/support/TiffBuilder.h"

namespace quillon::testing {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 40;

// The same seed gives the same rows, so tests build the expected picture again instead of keeping
// it.
PixelRows Picture(uint32_t seed) { return PatternRows(kWidth, kHeight, seed); }

// A TIFF file of one Group 4 page per picture.
std::vector<uint8_t> G4Tiff(const std::vector<PixelRows>& pictures, uint16_t photometric = 0) {
    TiffBuilder b;
    EncodeOptions o;
    o.scheme = Scheme::kG4;
    for (const PixelRows& rows : pictures) {
        const auto width = static_cast<uint32_t>(rows[0].size());
        const auto height = static_cast<uint32_t>(rows.size());
        // The whole picture is one strip, with as many rows per strip as the page is high.
        TiffPageLayout page = FaxPage(width, height, 4, height, {Encode(rows, o)});
        for (TiffField& f : page.fields) {
            // Tag 262 is PhotometricInterpretation. Changing it to 1 leaves the coded data alone
            // and swaps the meaning of black and white.
            if (f.tag == 262) f.values = {photometric};
        }
        b.AddPage(page);
    }
    return b.Build();
}

// A record with no skipped lead-in, whose text differs from the header's so that it does not end
// the chain.
KofaxDsPage Page(std::vector<uint8_t> tiff) { return KofaxDsPage{std::move(tiff), {}, "PAGE"}; }

// A reader on a built file, unpacking into a private folder.
struct OpenReader {
    TempDir dir;
    KofaxDsReader reader;
    explicit OpenReader(const std::vector<uint8_t>& bytes) {
        WriteFileBytes(dir.File("fax.ds"), bytes);
        // Set before any page is loaded, since unpacking has nowhere to go without it.
        reader.scratchTiffPath = dir.File("page.tif");
        reader.OpenFile(dir.File("fax.ds"));
    }
    uint16_t Count() { return reader.CheckSignature() == 0 ? reader.CountPages() : 0; }
    // Loads into a new page each time, so a page that cannot be loaded comes back as no rows and
    // not as an earlier picture.
    PixelRows Rows(int index) {
        BilevelPage page;
        reader.LoadPage(index, page);
        return RowsOf(page);
    }
};

TEST(KofaxDsReader, HeaderAtStartOrBehind512Bytes) {
    for (const bool late : {false, true}) {
        KofaxDsLayout layout;
        layout.headerAt512 = late;
        layout.pages = {Page(G4Tiff({Picture(1)}))};
        OpenReader r(BuildKofaxDs(layout));
        ASSERT_EQ(r.reader.CheckSignature(), 0) << late;
        // The first record follows the 280-byte header directly: at 280, or at 512 + 280 = 792
        // when the header comes late.
        const uint32_t first = late ? 792u : 280u;
        EXPECT_EQ(r.reader.recordsStart, first);
        ASSERT_EQ(r.reader.CountPages(), 1);
        EXPECT_EQ(r.reader.pageTable.Entry(0), first);
        EXPECT_EQ(FirstDifference(Picture(1), r.Rows(0)), "") << late;
    }
}

// The chain ends at the record repeating the header's text; what follows
// it is not a page. A skipped lead-in of a payload is not part of its TIFF.
TEST(KofaxDsReader, ChainEndsAtRecordRepeatingHeaderText) {
    KofaxDsLayout layout;
    layout.pages = {Page(G4Tiff({Picture(1)})), Page(G4Tiff({Picture(2)})), Page(G4Tiff({Picture(3)}))};
    layout.pages[1].skipped = std::vector<uint8_t>(37, 0xEE);
    // The text has to be compared whole; a match on the start alone would end the chain here with
    // two pages.
    layout.pages[2].text = "KOFAX IMAGE 2";  // shares the header text's start only
    std::vector<uint8_t> bytes = BuildKofaxDs(layout);
    KofaxDsLayout after;
    after.pages = {Page(G4Tiff({Picture(4)}))};
    const std::vector<uint8_t> more = BuildKofaxDs(after);
    // Leaves out the second file's header, so its record follows the closing one directly and
    // would be listed as a fourth page if the walk went on.
    bytes.insert(bytes.end(), more.begin() + kKofaxDsHeaderBytes, more.end());

    OpenReader r(bytes);
    ASSERT_EQ(r.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FirstDifference(Picture(static_cast<uint32_t>(i + 1)), r.Rows(i)), "") << i;
    }
}

TEST(KofaxDsReader, ShowsOnlyFirstPageOfEmbeddedFile) {
    KofaxDsLayout layout;
    layout.pages = {Page(G4Tiff({Picture(7), Picture(8)}))};
    OpenReader r(BuildKofaxDs(layout));
    ASSERT_EQ(r.Count(), 1);
    EXPECT_EQ(FirstDifference(Picture(7), r.Rows(0)), "");
    // The index counts records, not the pages of an embedded file, so the second picture cannot be
    // reached as page 1.
    EXPECT_TRUE(r.Rows(1).empty());
}

TEST(KofaxDsReader, RefusesFileWithoutMark) {
    KofaxDsReader none;
    EXPECT_EQ(none.CheckSignature(), -1);

    KofaxDsLayout layout;
    layout.pages = {Page(G4Tiff({Picture(1)}))};
    std::vector<uint8_t> bytes = BuildKofaxDs(layout);
    bytes[0] = 0xFC;
    OpenReader r(bytes);
    EXPECT_EQ(r.reader.CheckSignature(), -2);
    EXPECT_FALSE(r.reader.IsOpen());

    // Four bytes cannot hold a header, whatever they start with.
    OpenReader tiny({0xFD, 0xCA, 0, 0});
    EXPECT_EQ(tiny.reader.CheckSignature(), -2);
}

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Records that lie about their lengths end the walk or give no page, and
// never send it backwards.
TEST(KofaxDsReader, HostileChains) {
    KofaxDsLayout layout;
    layout.pages = {Page(G4Tiff({Picture(1)})), Page(G4Tiff({Picture(2)}))};
    const std::vector<uint8_t> good = BuildKofaxDs(layout);
    // Where the second record starts: behind the header, the first record and its payload, which
    // has no skipped part here.
    const size_t second = kKofaxDsHeaderBytes + kKofaxDsRecordBytes + layout.pages[0].tiff.size();
    layout.closingRecord = false;
    const std::vector<uint8_t> unclosed = BuildKofaxDs(layout);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int pages;
        PixelRows lastPage;
    };
    std::vector<Case> cases;
    cases.push_back({"no closing record", unclosed, 2, Picture(2)});
    std::vector<uint8_t> partial = unclosed;
    // 30 more bytes are too few for another record, so the walk must stop without listing one.
    partial.resize(partial.size() + 30, 0x41);
    cases.push_back({"record cut short at the end", partial, 2, Picture(2)});
    std::vector<uint8_t> overlong = good;
    // The payload length is at byte 47 of a record. The whole file's size cannot fit behind the
    // second record, so only the first page is listed.
    PutLe32(overlong, second + 47, static_cast<uint32_t>(good.size()));
    cases.push_back({"payload past the end", overlong, 1, Picture(1)});
    std::vector<uint8_t> wrapping = good;
    // A record is 55 bytes long, so start + 55 + this length is exactly 2^32, which is 0 in 32
    // bits. With a start of 1000 the length is 4294966241. Walking on from 0 would read the file
    // again from its beginning.
    PutLe32(wrapping, second + 47, 0xFFFFFFFFu - static_cast<uint32_t>(second) - 54);
    cases.push_back({"payload length that wraps to the start", wrapping, 1, Picture(1)});
    std::vector<uint8_t> skipsTooMuch = good;
    // The length of the skipped part is at byte 51. The first record gives no page, but its
    // payload length still holds, so the walk goes on and the second record becomes page 0.
    PutLe32(skipsTooMuch, kKofaxDsHeaderBytes + 51, 0xFFFFFF00u);
    cases.push_back({"skipped part longer than the payload", skipsTooMuch, 1, Picture(2)});
    KofaxDsLayout empty;
    cases.push_back({"no records", BuildKofaxDs(empty), 0, {}});

    for (const Case& c : cases) {
        OpenReader r(c.bytes);
        ASSERT_EQ(r.Count(), c.pages) << c.name;
        // A file in which no page is found is closed again, though its header was accepted.
        EXPECT_EQ(r.reader.IsOpen(), c.pages > 0) << c.name;
        if (c.pages > 0) {
            EXPECT_EQ(FirstDifference(c.lastPage, r.Rows(c.pages - 1)), "") << c.name;
        }
    }
}

TEST(KofaxDsReader, ListsAtMost1024Pages) {
    KofaxDsLayout layout;
    // Records without a payload are still listed as pages; it is loading them that fails.
    layout.pages.assign(1100, KofaxDsPage{});
    OpenReader r(BuildKofaxDs(layout));
    EXPECT_EQ(r.Count(), 1024);
    EXPECT_NE(r.reader.WalkProblem(), "");
    // Exactly at the limit nothing is lost, so there must be no note about it.
    layout.pages.resize(1024);
    OpenReader exactly(BuildKofaxDs(layout));
    EXPECT_EQ(exactly.Count(), 1024);
    EXPECT_EQ(exactly.reader.WalkProblem(), "");
}

// An embedded file that is no TIFF file, or none at all, gives no page
// (not the page in hand, which would pass for it), and says why.
TEST(KofaxDsReader, PageThatIsNoTiffGivesNoPageAndSaysWhy) {
    KofaxDsLayout layout;
    layout.pages = {Page(G4Tiff({Picture(1)})), Page({'N', 'O', 'T', ' ', 'T', 'I', 'F', 'F'}), Page({})};
    OpenReader r(BuildKofaxDs(layout));
    ASSERT_EQ(r.Count(), 3);
    const struct {
        int index;
        const char* why;
    } cases[] = {
        {1, "not a TIFF page: its record holds no TIFF file"},
        {2, "not a TIFF page: its record holds no TIFF file"},
        {5, "not listed in the chain of records"},
        {-1, "not listed in the chain of records"},
    };
    for (const auto& c : cases) {
        BilevelPage page;
        // Puts a good picture in the page first, so that a load which leaves it untouched would be
        // noticed.
        r.reader.LoadPage(0, page);
        ASSERT_TRUE(page.width > 0 && page.height > 0);
        r.reader.LoadPage(c.index, page);
        EXPECT_EQ(page.width, 0) << c.index;
        EXPECT_EQ(page.height, 0) << c.index;
        EXPECT_FALSE(page.pixels) << c.index;
        // Index 5 is past the chain and gets a note, while a negative index has none and is
        // compared with an empty string.
        EXPECT_EQ(r.reader.PageProblem(c.index), c.index >= 0 ? c.why : "") << c.index;
    }
    // A page that loads forgets an earlier note.
    BilevelPage page;
    r.reader.LoadPage(0, page);
    EXPECT_EQ(r.reader.PageProblem(0), "");
}

// The page's TIFF file goes to the scratch path it was given and nowhere
// else; without one no page can be shown.
TEST(KofaxDsReader, UnpacksIntoItsScratchPathOnly) {
    KofaxDsLayout layout;
    const std::vector<uint8_t> tiff = G4Tiff({Picture(3)});
    layout.pages = {Page(tiff)};
    layout.pages[0].skipped = {1, 2, 3};
    OpenReader r(BuildKofaxDs(layout));
    ASSERT_EQ(r.Count(), 1);
    EXPECT_EQ(FirstDifference(Picture(3), r.Rows(0)), "");
    // The unpacked file is the TIFF alone, without the three skipped bytes in front of it.
    EXPECT_EQ(ReadFileBytes(r.reader.scratchTiffPath), tiff);

    r.reader.scratchTiffPath.clear();
    EXPECT_TRUE(r.Rows(0).empty());
    // An empty path gives -3 for a page that exists; a page outside the table gives -1 even with a
    // usable path.
    EXPECT_EQ(r.reader.ReadPageData(0, ""), -3);
    EXPECT_EQ(r.reader.ReadPageData(1, r.dir.File("x")), -1);
}

// Conversion reads back with our own TIFF reader: tags and pixels.
struct Converted {
    TiffReader reader;
    std::vector<TiffPageTags> tags;
    std::vector<PixelRows> pages;
};

// Adds one entry to `tags` and one to `pages` for each page, so both have the same index. It
// returns void because it uses ASSERT macros.
void ReadBack(const std::string& path, Converted& out) {
    out.reader.OpenFile(path);
    ASSERT_EQ(out.reader.CheckSignature(), 0);
    const int n = out.reader.CountPages();
    for (int i = 0; i < n; ++i) {
        TiffPageTags tags;
        out.reader.ParseTags(out.reader.ReadDirectory(out.reader.pageTable.Entry(i)), tags);
        out.tags.push_back(tags);
        BilevelPage page;
        out.reader.LoadPage(i, page);
        out.pages.push_back(RowsOf(page));
    }
}

// Pages are written at their own width (not rounded up to whole bytes),
// black as 1 bits whichever sense the decoded page has, packed unless the
// packed rows would not fit in the rows' own size (rows of two bytes
// never do), and with the unit their resolutions are in. A page that
// cannot be decoded is left out.
TEST(KofaxDsConversion, PagesKeepTheirPixelsSizeAndUnit) {
    const PixelRows odd = PatternRows(13, 9, 5);
    // Compression 1 is none, so the strip is just the packed rows: 13 pixels take two bytes, the
    // last three bits being padding.
    TiffPageLayout uncompressed = FaxPage(13, 9, 1, 9, {PackRows(odd, kBlackIsOne)});
    for (TiffField& f : uncompressed.fields) {
        // Tags 282 and 283 are the two resolutions, as numerator and denominator, and 296 is their
        // unit, where 3 means centimetres. They differ from the other pages' values, so a fixed
        // value in the output would show.
        if (f.tag == 282 || f.tag == 283) f.values = {80, 1};
        if (f.tag == 296) f.values = {3};
    }
    TiffBuilder oddFile;
    oddFile.AddPage(uncompressed);

    KofaxDsLayout layout;
    // The second page cannot be decoded, and the third has photometric 1, the opposite sense of
    // the first.
    layout.pages = {Page(G4Tiff({Picture(1)})), Page({'b', 'a', 'd'}), Page(G4Tiff({Picture(2)}, 1)),
                    Page(oddFile.Build())};
    TempDir dir;
    WriteFileBytes(dir.File("fax.ds"), BuildKofaxDs(layout));
    ScratchFolder scratch;
    FaxDocument doc;
    doc.SetScratchFolder(scratch);
    ASSERT_EQ(doc.Open(dir.File("fax.ds"), kKindKofaxDs), 0);
    ASSERT_EQ(doc.pageCount, 4);
    std::vector<PixelRows> viewed;
    const uint16_t sourcePages[] = {0, 2, 3};
    for (int i : sourcePages) {
        // Each load replaces doc.page, so its rows are copied out before the next one.
        doc.LoadPage(kKindKofaxDs, i);
        viewed.push_back(RowsOf(doc.page));
    }
    ASSERT_EQ(doc.ConvertToTiff(dir.File("out.tif"), kKindKofaxDs), 0);

    Converted out;
    ReadBack(dir.File("out.tif"), out);
    ASSERT_EQ(out.pages.size(), 3u);
    const uint16_t compression[] = {32773, 32773, 1};
    for (size_t i = 0; i < 3; ++i) {
        // Compared with what the document shows, not with Picture, because the page with
        // photometric 1 is shown with black and white swapped.
        EXPECT_EQ(FirstDifference(viewed[i], out.pages[i]), "") << i;
        EXPECT_EQ(out.tags[i].compression, compression[i]) << i;
        EXPECT_EQ(out.tags[i].photometric, 0) << i;
        EXPECT_EQ(out.tags[i].fillOrder, 1) << i;
        // Pages keep their place in the source, so the numbers are 0, 2 and 3 of 4, with a gap
        // where the undecodable page was.
        EXPECT_EQ(out.tags[i].pageNumber[0], sourcePages[i]) << i;
        EXPECT_EQ(out.tags[i].pageNumber[1], 4) << i;
    }
    // Compared with the original rows as well, so a mistake shared by viewing and converting would
    // still be seen.
    EXPECT_EQ(FirstDifference(odd, out.pages[2]), "");
    EXPECT_EQ(out.tags[2].imageWidth, 13u);
    EXPECT_EQ(out.tags[2].resolutionUnit, 3);
    EXPECT_EQ(out.tags[2].xResolution.numerator, 80u);
    EXPECT_EQ(out.tags[0].resolutionUnit, 2);
    EXPECT_EQ(out.tags[0].yResolution.numerator, 196u);
}

}  // namespace
}  // namespace quillon::testing
