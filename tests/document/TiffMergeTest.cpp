// TiffMerge: pages of several documents, in order, into one TIFF file that
// appears only when whole.
#include "document/TiffMerge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "container/OutputFile.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"
#include "tests/support/TiffBuilder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

// Builds a 200 by 30 page held in one G4 strip. The seed picks the row pattern, so pages with
// different seeds can be told apart after a merge. Only the tag 258 field (BitsPerSample) is
// rewritten: with 8 the page claims 8 bits a pixel while its strip stays bilevel G4 data.
TiffPageLayout G4Page(uint32_t seed, uint16_t bitsPerSample = 1) {
    EncodeOptions o;
    o.scheme = Scheme::kG4;
    TiffPageLayout page = FaxPage(200, 30, 4, 30, {Encode(PatternRows(200, 30, seed), o)});
    for (TiffField& f : page.fields) {
        if (f.tag == 258) f.values = {bitsPerSample};
    }
    return page;
}

std::string WriteTiff(const TempDir& dir, const std::string& name, const std::vector<TiffPageLayout>& pages) {
    TiffBuilder b;
    for (const TiffPageLayout& p : pages) b.AddPage(p);
    WriteFileBytes(dir.File(name), b.Build());
    return dir.File(name);
}

// Every page's PageNumber pair, in file order.
std::vector<std::array<uint16_t, 2>> PageNumbers(const std::string& path) {
    // The signature check and CountPages come before the page table is read. A file that fails to
    // open or has a bad signature gives an empty list, which then fails the caller's comparison.
    TiffReader reader;
    reader.OpenFile(path);
    std::vector<std::array<uint16_t, 2>> numbers;
    if (!reader.IsOpen() || reader.CheckSignature() != 0) return numbers;
    const uint16_t count = reader.CountPages();
    for (uint16_t i = 0; i < count; ++i) {
        // Fresh tags for each page, so a number from the page before cannot stand in for a missing
        // one.
        TiffPageTags tags;
        const int entries = reader.ReadDirectory(reader.pageTable.Entry(i));
        reader.ParseTags(entries, tags);
        numbers.push_back(tags.pageNumber);
    }
    return numbers;
}

struct Opened {
    explicit Opened(const std::string& path) { doc.Open(path, kKindTiff); }
    FaxDocument doc;
};

// The write limit is static state of OutputFile and would outlast a test. The destructor sets it
// back to -1 even when an ASSERT returns early.
struct WriteFailure {
    explicit WriteFailure(int64_t afterBytes) { OutputFile::FailWritesAfterForTesting(afterBytes); }
    ~WriteFailure() { OutputFile::FailWritesAfterForTesting(-1); }
};

// A page that cannot be copied (8 bits a pixel) is named and left out; the
// others are numbered among those written, over every document.
TEST(TiffMerge, PagesGoInOrderNumberedOverTheWhole) {
    TempDir dir;
    const std::string first = WriteTiff(dir, "first.tif", {G4Page(1), G4Page(2, 8), G4Page(3)});
    const std::string second = WriteTiff(dir, "second.tif", {G4Page(4)});
    TiffMerge merge(dir.File("out.tif"));
    Opened a(first);
    EXPECT_EQ(merge.AddDocument(a.doc, kKindTiff, first), 0);
    EXPECT_EQ(merge.LastAdded().pagesWritten, 2);
    // ASSERT, not EXPECT: the next lines index the first element.
    ASSERT_EQ(merge.LastAdded().leftOut.size(), 1u);
    EXPECT_EQ(merge.LastAdded().leftOut[0].index, 1);
    EXPECT_FALSE(merge.LastAdded().leftOut[0].why.empty());
    Opened b(second);
    // LastAdded covers just the latest document: one page written and none left out, not the
    // running total of three.
    EXPECT_EQ(merge.AddDocument(b.doc, kKindTiff, second), 0);
    EXPECT_EQ(merge.LastAdded().pagesWritten, 1);
    EXPECT_TRUE(merge.LastAdded().leftOut.empty());
    EXPECT_FALSE(fs::exists(dir.File("out.tif"))) << "the output appears only at Finish";
    ASSERT_EQ(merge.Finish(), 0);
    using Pair = std::array<uint16_t, 2>;
    // The total is 3 even on the first document's pages, though only two pages were known when it
    // was added.
    EXPECT_EQ(PageNumbers(dir.File("out.tif")), (std::vector<Pair>{{0, 3}, {1, 3}, {2, 3}}));
    // Output page: the document and its page it comes from.
    const struct {
        int page;
        const std::string& file;
        int from;
    } sources[] = {{0, first, 0}, {1, first, 2}, {2, second, 0}};
    Opened out(dir.File("out.tif"));
    // Pixels are compared too, since right numbers could sit on wrong pages: output page 1 must
    // match page 2 of the first file, as its page 1 was left out.
    for (const auto& s : sources) {
        Opened source(s.file);
        out.doc.LoadPage(kKindTiff, s.page);
        source.doc.LoadPage(kKindTiff, s.from);
        EXPECT_EQ(FirstDifference(RowsOf(source.doc.page), RowsOf(out.doc.page)), "") << "page " << s.page;
    }
}

// Nothing to merge, or only files that give no page: no file is made.
TEST(TiffMerge, NoPageMakesNoFile) {
    TempDir dir;
    {
        TiffMerge merge(dir.File("empty.tif"));
        EXPECT_EQ(merge.Finish(), kConvertNoPage);
    }
    const std::string deep = WriteTiff(dir, "deep.tif", {G4Page(1, 8)});
    TiffMerge merge(dir.File("out.tif"));
    Opened d(deep);
    EXPECT_EQ(merge.AddDocument(d.doc, kKindTiff, deep), kConvertNoPage);
    EXPECT_EQ(merge.LastAdded().leftOut.size(), 1u);
    EXPECT_EQ(merge.Finish(), kConvertNoPage);
    // Listing the whole directory also catches a leftover temporary file under whatever name,
    // while the second merge is still alive.
    EXPECT_EQ(std::set<std::string>({"deep.tif"}), [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
        return names;
    }());
}

// A write that fails anywhere leaves the older file of that name whole and
// no temporary file beside it.
TEST(TiffMerge, AFailedWriteLeavesTheOlderFile) {
    TempDir dir;
    const std::string source = WriteTiff(dir, "fax.tif", {G4Page(1), G4Page(2), G4Page(3)});
    const std::vector<uint8_t> older = {'o', 'l', 'd'};
    // From a failure at the very first byte, through one just past the 8-byte TIFF header, to ones
    // further into the output.
    for (int64_t after : {0, 8, 200, 700}) {
        WriteFileBytes(dir.File("out.tif"), older);
        TiffMerge merge(dir.File("out.tif"));
        Opened a(source);
        ASSERT_EQ(merge.AddDocument(a.doc, kKindTiff, source), 0);
        // Set after AddDocument, so that adding succeeds and the error surfaces in Finish. It goes
        // out of scope with each round, lifting the limit before the next one begins.
        const WriteFailure failure(after);
        EXPECT_EQ(merge.Finish(), kConvertCannotWrite) << after;
        EXPECT_EQ(ReadFileBytes(dir.File("out.tif")), older) << after;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary file is left: " << e.path();
        }
    }
}

}  // namespace
}  // namespace quillon::testing
