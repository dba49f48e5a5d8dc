/*
 * Checks how ApfReader walks and decodes a chain of fax pages, and how a FaxDocument turns such a
 * file into TIFF. The files are built in memory from page descriptions, so a case can declare a
 * count, length or offset that its data does not bear out. They go to a temporary directory and
 * through OpenFile, CheckSignature and CountPages, in that order, before a page is loaded. Decoded
 * pages are then compared with the pixel rows they were coded from.
 */
#include "formats/ApfReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "codec/ByteOrder.h"
#include "container/ScratchFolder.h"
#include "container/TiffReader.h"
#include "document/FaxDocument.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"

namespace quillon {
namespace {

using Bytes = std::vector<uint8_t>;

// Group 3 1D lines least significant bit first, each after an EOL.
Bytes G3Lines(const testing::PixelRows& rows) {
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG3OneD;
    o.bitOrder = kLsbFirst;
    // Without a return to control the data ends with its last line, so the decoder must stop where
    // the page's bytes run out.
    o.rtc = false;
    return testing::Encode(rows, o);
}

// Lines without EOLs, each on its own bytes after a two-byte word holding
// its length.
Bytes PrefixedLines(const testing::PixelRows& rows) {
    Bytes out;
    for (const auto& row : rows) {
        testing::BitWriter line;
        testing::PutOneDimensionalRow(line, row);
        // The length word counts whole bytes, so the line has to be padded before it is measured;
        // the next line then starts on a byte of its own.
        line.PadToByte();
        const Bytes bytes = line.Bytes(kLsbFirst);
        // Low byte first: a line of 300 bytes is preceded by 0x2C, 0x01.
        out.push_back(static_cast<uint8_t>(bytes.size()));
        out.push_back(static_cast<uint8_t>(bytes.size() >> 8));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

struct ApfPage {
    uint8_t flags = 0;
    Bytes data;
    // 0xFFFFFFFF serves as the "not set" mark, so a case cannot declare that very length; the
    // wrapping case below uses 0xFFFFFFF0.
    uint32_t declaredLength = 0xFFFFFFFF;  // the data's size unless set
};

// An APF file of the pages, chained one after the other.
struct ApfFile {
    std::vector<ApfPage> pages;
    // Optional rather than a special value, because 0 and negative counts are cases of their own.
    std::optional<int16_t> declaredPages;  // the number of pages unless set
    uint32_t firstOffset = kApfFileHeaderSize;

    Bytes Build() const {
        Bytes b(kApfFileHeaderSize, 0);
        std::memcpy(b.data(), "APF10", 5);
        PutLe16(&b[32], static_cast<uint16_t>(declaredPages.value_or(static_cast<int16_t>(pages.size()))));
        PutLe32(&b[34], firstOffset);
        // Zeros fill the gap up to a first page placed further on. An offset smaller than the file
        // header does not shorten the header: the pages then still follow it directly.
        b.resize(std::max<size_t>(b.size(), firstOffset), 0);
        for (const ApfPage& p : pages) {
            Bytes header(kApfPageHeaderSize, 0);
            // The declared length changes the header alone; the data is written in full after it.
            // That is how a page can claim more bytes than the file has.
            PutLe32(header.data(),
                    p.declaredLength != 0xFFFFFFFF ? p.declaredLength : static_cast<uint32_t>(p.data.size()));
            header[4] = p.flags;
            b.insert(b.end(), header.begin(), header.end());
            b.insert(b.end(), p.data.begin(), p.data.end());
        }
        return b;
    }
};

// Members are destroyed in reverse order, so the reader goes before the directory that holds its
// file.
struct Fixture {
    testing::TempDir dir;
    ApfReader reader;

    int Open(const Bytes& bytes) {
        testing::WriteFileBytes(dir.File("fax.apf"), bytes);
        reader.OpenFile(dir.File("fax.apf"));
        return reader.CheckSignature();
    }
    int OpenAndCount(const Bytes& bytes) {
        // -1 keeps a refused signature apart from a count of 0, which the page chain cases expect
        // as a valid result.
        if (Open(bytes) != 0) return -1;
        return reader.CountPages();
    }
};

TEST(ApfReader, Signature) {
    Fixture f;
    EXPECT_EQ(f.reader.CheckSignature(), -1);
    Bytes good = ApfFile{}.Build();
    Bytes wrong = good;
    // The text becomes "APF11", so a difference in its last character is enough for a refusal.
    wrong[4] = '1';
    struct Case {
        const char* what;
        Bytes file;
        int expected;
    };
    const Case cases[] = {
        {"good", good, 0},
        {"short", Bytes(good.begin(), good.begin() + 63), -2},
        {"wrong", wrong, -3},
    };
    // One fixture serves all cases: each Open replaces the file and the reader's state, and a
    // refused file must leave the reader closed.
    for (const Case& c : cases) {
        EXPECT_EQ(f.Open(c.file), c.expected) << c.what;
        EXPECT_EQ(f.reader.IsOpen(), c.expected == 0) << c.what;
    }
}

TEST(ApfReader, PageChain) {
    // The 100 zero bytes are never decoded here; they just give each page a known size of 116
    // bytes with its 16-byte header.
    const ApfPage page{0, Bytes(100, 0)};
    auto file = [&](int pages, int16_t declared) {
        ApfFile f;
        f.pages.assign(static_cast<size_t>(pages), page);
        f.declaredPages = declared;
        return f;
    };
    Bytes endsInSecondHeader = file(3, 3).Build();
    // Keeps the file header, the whole first page (16 + 100 bytes) and 8 bytes of the second
    // page's header. The second page still counts, because its start lies inside the file.
    endsInSecondHeader.resize(kApfFileHeaderSize + 116 + 8);
    ApfFile pastTheEnd = file(1, 1);
    pastTheEnd.firstOffset = 5000;
    Bytes firstPastTheEnd = pastTheEnd.Build();
    // Build pads the file up to byte 5000 and puts the page there; cutting it to 200 bytes leaves
    // the first offset pointing past the end.
    firstPastTheEnd.resize(200);
    ApfFile wrapping = file(3, 3);
    // Header size 16 plus 0xFFFFFFF0 is exactly 2^32, so a 32-bit sum would lead back to the same
    // page and count it again up to the declared 3. The expected count is 1.
    wrapping.pages[0].declaredLength = 0xFFFFFFF0;  // next offset would wrap to the file header
    struct Case {
        const char* what;
        Bytes bytes;
        int pages;
    };
    const Case cases[] = {
        {"three pages", file(3, 3).Build(), 3},
        {"fewer pages declared", file(3, 2).Build(), 2},
        {"more pages declared than held", file(2, 5).Build(), 2},
        {"ends inside the second page header", endsInSecondHeader, 2},
        {"none declared", file(2, 0).Build(), 1},
        {"a negative count", file(2, -3).Build(), 1},
        {"a length past 4 GiB", wrapping.Build(), 1},
        {"the first page past the end", firstPastTheEnd, 0},
        {"more than the table holds", file(1100, 1100).Build(), 1024},
    };
    for (const Case& c : cases) {
        Fixture f;
        EXPECT_EQ(f.OpenAndCount(c.bytes), c.pages) << c.what;
        // A count of 0 closes the reader, while a chain that merely ends early leaves it open.
        EXPECT_EQ(f.reader.IsOpen(), c.pages > 0) << c.what;
        // A walk problem is expected just for the 1100 pages cut to the table's 1024 entries; the
        // shorter or damaged chains give none.
        EXPECT_EQ(f.reader.WalkProblem().empty(), c.pages < 1024) << c.what;
    }
}

TEST(ApfReader, PageFlags) {
    struct Case {
        uint8_t flags;
        int width;
        uint16_t yResolution;
    };
    // Bit 0 selects 200 lines instead of 100 and bit 1 a width of 2048 instead of 1728, so 0x03
    // gives both. Flag 0x04 changes neither value.
    for (const Case& c : {Case{0x00, 1728, 100}, Case{0x01, 1728, 200}, Case{0x02, 2048, 100}, Case{0x03, 2048, 200},
                          Case{0x04, 1728, 100}, Case{0x07, 2048, 200}}) {
        const auto rows = testing::PatternRows(c.width, 20, c.flags);
        const bool prefixed = (c.flags & kApfPrefixed) != 0;
        ApfFile file;
        // The layout of the data must follow the flag: with kApfPrefixed set the lines have length
        // words and no EOLs.
        file.pages.push_back({c.flags, prefixed ? PrefixedLines(rows) : G3Lines(rows)});
        Fixture f;
        ASSERT_EQ(f.OpenAndCount(file.Build()), 1);
        BilevelPage page;
        f.reader.LoadPage(0, page);
        EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "") << int{c.flags};
        EXPECT_EQ(page.width, c.width);
        EXPECT_EQ(page.xResolution, 200);
        EXPECT_EQ(page.yResolution, c.yResolution);
        EXPECT_EQ(page.resolutionUnit, 2);
        EXPECT_EQ(page.coding, kCodingG3OneD);
        EXPECT_EQ(page.bitOrder, kLsbFirst);
        EXPECT_EQ(f.reader.prefixed, prefixed ? 1 : 0);
    }
}

TEST(ApfReader, PagesFollowEachOther) {
    ApfFile file;
    std::vector<testing::PixelRows> pages;
    for (uint32_t i = 0; i < 3; ++i) {
        pages.push_back(testing::PatternRows(1728, 10 + static_cast<int>(i), i));
        // The middle page is prefixed and its neighbours are not, so the line layout must be taken
        // anew from each page's flags.
        file.pages.push_back({static_cast<uint8_t>(i == 1 ? kApfPrefixed : 0),
                              i == 1 ? PrefixedLines(pages.back()) : G3Lines(pages.back())});
    }
    Fixture f;
    ASSERT_EQ(f.OpenAndCount(file.Build()), 3);
    // Loading backwards shows that a page is found by its own entry and not by where the last read
    // stopped. The heights 10, 11 and 12 would expose a mix-up.
    for (int i = 2; i >= 0; --i) {
        BilevelPage page;
        f.reader.LoadPage(i, page);
        EXPECT_EQ(testing::FirstDifference(pages[static_cast<size_t>(i)], testing::RowsOf(page)), "") << i;
    }
}

TEST(ApfReader, PagesHoldAtMost3000Rows) {
    ApfFile file;
    file.pages.push_back({0, G3Lines(testing::BlankRows(1728, 3005))});
    Fixture f;
    ASSERT_EQ(f.OpenAndCount(file.Build()), 1);
    BilevelPage page;
    f.reader.LoadPage(0, page);
    EXPECT_EQ(page.height, 3000);
}

// A page whose data runs past the end of the file keeps its lines.
TEST(ApfReader, TruncatedPageKeepsItsLines) {
    const auto rows = testing::PatternRows(1728, 12, 9);
    ApfFile file;
    file.pages.push_back({0, G3Lines(rows)});
    // 1 GiB is far more than the file holds, so the page has to be read with the bytes that are
    // there.
    file.pages[0].declaredLength = 1u << 30;
    Fixture f;
    ASSERT_EQ(f.OpenAndCount(file.Build()), 1);
    BilevelPage page;
    f.reader.LoadPage(0, page);
    EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "");
}

TEST(ApfReader, UnreadablePages) {
    const auto rows = testing::PatternRows(1728, 6, 1);
    ApfFile file;
    file.pages.push_back({0, G3Lines(rows)});
    file.pages.push_back({0, G3Lines(rows)});
    file.declaredPages = 3;
    // The third page starts inside the file, but its header is cut short.
    Bytes bytes = file.Build();
    // Three bytes put the third page's start inside the file, which is enough to list it but too
    // little for its 16-byte header.
    bytes.insert(bytes.end(), {1, 2, 3});
    Fixture f;
    ASSERT_EQ(f.OpenAndCount(bytes), 3);
    BilevelPage page;
    f.reader.LoadPage(0, page);
    f.reader.LoadPage(3, page);  // not listed: the page stays
    EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "");
    f.reader.LoadPage(2, page);  // listed, but it does not show the page before
    EXPECT_EQ(page.height, 0);
    EXPECT_FALSE(page.pixels);
    // -2 stands for a listed page whose header cannot be read, -1 for an index outside the list.
    EXPECT_EQ(f.reader.ReadPageData(2), -2);
    EXPECT_EQ(f.reader.ReadPageData(3), -1);
}

struct WrittenPage {
    TiffPageTags tags;
    testing::PixelRows rows;
};

std::vector<WrittenPage> ReadWritten(const std::string& path) {
    std::vector<WrittenPage> pages;
    TiffReader tiff;
    tiff.OpenFile(path);
    // An unreadable file gives an empty list, which the caller's check of the page count then
    // reports.
    if (tiff.CheckSignature() != 0) return pages;
    const int count = tiff.CountPages();
    for (int i = 0; i < count; ++i) {
        WrittenPage p;
        tiff.ParseTags(tiff.ReadDirectory(tiff.pageTable.Entry(i)), p.tags);
        BilevelPage page;
        tiff.LoadPage(i, page);
        p.rows = testing::RowsOf(page);
        pages.push_back(std::move(p));
    }
    return pages;
}

TEST(ApfReader, ConversionPacksEveryPage) {
    const auto normal = testing::PatternRows(1728, 25, 3);
    const auto wideFine = testing::PatternRows(2048, 15, 4);
    ApfFile file;
    file.pages.push_back({0x00, G3Lines(normal)});
    file.pages.push_back({0x07, PrefixedLines(wideFine)});
    file.pages.push_back({0x00, {}});  // no rows: left out
    testing::TempDir dir;
    testing::WriteFileBytes(dir.File("fax.apf"), file.Build());
    // Declared before the document, so the folder outlives the document that uses it.
    ScratchFolder scratch;
    FaxDocument doc;
    doc.SetScratchFolder(scratch);
    ASSERT_EQ(doc.Open(dir.File("fax.apf"), kKindApf), 0);
    ASSERT_EQ(doc.pageCount, 3);
    ASSERT_EQ(doc.ConvertToTiff(dir.File("out.tif"), kKindApf), 0);
    const auto written = ReadWritten(dir.File("out.tif"));
    ASSERT_EQ(written.size(), 2u);
    const TiffPageTags& t = written[1].tags;
    // 32773 is PackBits: the pages are decoded and packed anew, hence fill order 1 although the
    // APF lines come least significant bit first.
    EXPECT_EQ(t.compression, 32773);
    EXPECT_EQ(t.fillOrder, 1);
    EXPECT_EQ(t.photometric, 0);
    EXPECT_EQ(t.imageWidth, 2048u);
    EXPECT_EQ(t.imageLength, 15u);
    EXPECT_EQ(t.xResolution.numerator, 200u);
    EXPECT_EQ(t.yResolution.numerator, 200u);
    EXPECT_EQ(t.pageNumber[0], 1);
    // The total is 3, the pages counted in the APF file, although the empty one is left out and
    // two are written.
    EXPECT_EQ(t.pageNumber[1], 3);
    EXPECT_EQ(written[0].tags.yResolution.numerator, 100u);
    EXPECT_EQ(testing::FirstDifference(normal, written[0].rows), "");
    EXPECT_EQ(testing::FirstDifference(wideFine, written[1].rows), "");
}

}  // namespace
}  // namespace quillon
