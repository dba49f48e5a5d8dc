// The PDF file's own structure, read back byte by byte: what every
// offset in the cross-reference table points at, stream lengths, the
// document information; and conversions that fail leaving nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "container/OutputFile.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "document/PdfOutput.h"
#include "document/PdfWriter.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tests/support/TiffBuilder.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Passed to SetClock so that the creation date is known in advance. The tm fields count years from
// 1900 and months from 0, so this is 31 December 2026, 23:59:07.
std::tm FixedTime() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 7;
    return t;
}

// A page of 204 by 98 dots an inch: 1728 pixels give 1728 * 72 / 204 = 609.88 points. The data is
// filler rather than coded rows, since these tests look at the file around it; a k below zero is
// how PDF marks Group 4 coding.
PdfImage SmallImage(int width, int height, size_t bytes) {
    PdfImage image;
    image.width = width;
    image.height = height;
    image.widthPoints = width * 72.0 / 204;
    image.heightPoints = height * 72.0 / 98;
    image.k = -1;
    image.data.assign(bytes, 0xA5);
    return image;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Parentheses and backslashes get a backslash; control bytes, 0x7F and the UTF-8 bytes become
// three octal digits, so 0xC3 turns into \303. Using all three digits keeps a digit that follows
// out of the escape. The string with a nul is given its length, as construction from a plain
// literal would stop at the nul.
TEST(PdfWriter, LiteralStringsEscapeWhatPdfWouldReadOtherwise) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", "()"},
        {"Fax from Brindlecot", "(Fax from Brindlecot)"},
        {"(unbalanced", "(\\(unbalanced)"},
        {"a)b", "(a\\)b)"},
        {"C:\\fax\\in", "(C:\\\\fax\\\\in)"},
        {"tab\there", "(tab\\011here)"},
        {"line\nbreak", "(line\\012break)"},
        {"caf\xC3\xA9", "(caf\\303\\251)"},
        {std::string("nul\0in", 6), "(nul\\000in)"},
        {"\x7F", "(\\177)"},
    };
    for (const auto& c : cases) EXPECT_EQ(PdfWriter::LiteralString(c.in), c.out) << c.in;
}

TEST(PdfWriter, TheProducerIsThisVersion) { EXPECT_STREQ(kQuillonVersion, QUILLON_PROJECT_VERSION); }

TEST(PdfWriter, DatesAreUtcWithTheirZone) {
    EXPECT_EQ(PdfWriter::DateString(FixedTime()), "D:20261231235907Z");
    std::tm early{};
    early.tm_year = 70;
    early.tm_mday = 1;
    EXPECT_EQ(PdfWriter::DateString(early), "D:19700101000000Z");
}

// Every cross-reference entry points at its object's "N 0 obj", the
// table at "xref", every stream's /Length at its bytes up to "endstream".
TEST(PdfWriter, OffsetsAndLengthsAreTheFilesOwn) {
    TempDir dir;
    const std::string path = dir.File("out.pdf");
    PdfWriter writer;
    writer.SetClock(FixedTime);
    writer.SetInfo({"Invoice (copy)",
                    "Clerk \\ Office",
                    "Brindlecot Works FX-9",
                    "2026:12:31 10:00:00",
                    "FaxSrv (2.1)",
                    {{"BadFaxLines", "3"}}});
    ASSERT_TRUE(writer.Create(path));
    // A stream whose bytes hold "endstream" and line ends of their own.
    PdfImage tricky = SmallImage(1728, 3, 0);
    // A reader that looks for endstream would stop inside this data; its /Length alone tells where
    // it ends.
    const std::string inside = "endstream\r\nendobj\n";
    tricky.data.assign(inside.begin(), inside.end());
    ASSERT_TRUE(writer.AddPage(SmallImage(1728, 100, 300)));
    ASSERT_TRUE(writer.AddPage(tricky));
    // A PDF grey sample of 1 is white, so data where black is one needs the inverted /Decode [1 0]
    // looked for below.
    PdfImage runLength = SmallImage(16, 2, 5);
    runLength.filter = PdfImageFilter::kRunLength;
    runLength.blackIsOne = true;
    ASSERT_TRUE(writer.AddPage(runLength));
    ASSERT_TRUE(writer.Close());
    const std::string pdf = Text(testing::ReadFileBytes(path));

    ASSERT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
    ASSERT_GE(pdf.size(), 6u);
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    const size_t startxref = pdf.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const size_t xref = std::stoul(pdf.substr(startxref + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    std::smatch m;
    // Named because smatch keeps iterators into the string it searched, which must outlive m.
    const std::string table = pdf.substr(xref);
    ASSERT_TRUE(std::regex_search(table, m, std::regex("^xref\n0 (\\d+)\n")));
    const int size = std::stoi(m[1]);
    EXPECT_EQ(size, 1 + 2 + 3 * 3 + 1);  // free entry, catalog, pages, three per page, info
    // Entries are exactly 20 bytes: a ten-digit offset, a five-digit generation, a letter, the
    // spaces between and a two-byte line end. Entry n therefore starts 20 * n past the header.
    size_t at = m.length(0);
    EXPECT_EQ(table.substr(at, 20), "0000000000 65535 f \n");
    for (int n = 1; n < size; ++n) {
        const std::string entry = table.substr(at + 20 * static_cast<size_t>(n), 20);
        ASSERT_TRUE(std::regex_match(entry, std::regex("\\d{10} 00000 n \n"))) << entry;
        const size_t offset = std::stoul(entry.substr(0, 10));
        const std::string object = std::to_string(n) + " 0 obj\n";
        EXPECT_EQ(pdf.compare(offset, object.size(), object), 0) << "object " << n;
    }
    EXPECT_NE(pdf.find("trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Info "), std::string::npos);

    size_t search = 0;
    int streams = 0;
    // The search also hits the tail of endstream, which is passed over; at a true stream start it
    // jumps by /Length, so the data itself is never searched. The 7 is the length of the word
    // stream with its line end.
    while ((search = pdf.find("stream\n", search)) != std::string::npos) {
        if (search >= 3 && pdf.compare(search - 3, 3, "end") == 0) {
            search += 7;
            continue;
        }
        // The nearest obj line before the stream is the object's own, since the endobj of the
        // object before lies further back.
        const size_t dictStart = pdf.rfind("obj\n", search);
        const std::string dict = pdf.substr(dictStart, search - dictStart);
        std::smatch len;
        ASSERT_TRUE(std::regex_search(dict, len, std::regex("/Length (\\d+)"))) << dict;
        const size_t length = std::stoul(len[1]);
        EXPECT_EQ(pdf.compare(search + 7 + length, 10, "\nendstream"), 0) << dict;
        search += 7 + length;
        ++streams;
    }
    // Each of the three pages has an image stream and a content stream.
    EXPECT_EQ(streams, 6);

    EXPECT_NE(pdf.find("/Producer (Quillon " + std::string(kQuillonVersion) + ")"), std::string::npos);
    EXPECT_NE(pdf.find("/CreationDate (D:20261231235907Z)"), std::string::npos);
    EXPECT_NE(pdf.find("/Title (Invoice \\(copy\\))"), std::string::npos);
    EXPECT_NE(pdf.find("/Author (Clerk \\\\ Office)"), std::string::npos);
    EXPECT_NE(pdf.find("/Filter /RunLengthDecode /Decode [1 0]"), std::string::npos);
    // An image fills a unit square until cm scales it, so the matrix carries the same size in
    // points as the page box; 100 rows at 98 an inch give the 73.47.
    EXPECT_NE(pdf.find("/MediaBox [0 0 609.88 73.47]"), std::string::npos);
    EXPECT_NE(pdf.find("q 609.88 0 0 73.47 0 0 cm /Im0 Do Q"), std::string::npos);
}

// The number is index + 1 in at least three digits, so 998 gives 999 and 999 gives 1000. It goes
// before the extension, which comes out as .pdf in lower case or is added when there is none; a
// dot in a folder name is no extension.
TEST(PdfOutput, SplitPagesAreNumberedPdfFiles) {
    const struct {
        const char* path;
        int index;
        const char* name;
    } cases[] = {
        {"fax.pdf", 0, "fax001.pdf"},    {"out/fax.PDF", 11, "out/fax012.pdf"},  {"fax", 998, "fax999.pdf"},
        {"fax.pdf", 999, "fax1000.pdf"}, {"dir.v2/fax", 1, "dir.v2/fax002.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(PdfOutput::SplitPagePath(c.path, c.index), c.name) << c.path;
}

// A zero width is refused, which leaves no page, so Close fails too; the empty folder shows that
// no temporary file stays behind either.
TEST(PdfWriter, ADocumentWithoutPagesIsNeverMade) {
    TempDir dir;
    PdfWriter writer;
    ASSERT_TRUE(writer.Create(dir.File("empty.pdf")));
    EXPECT_FALSE(writer.AddPage(SmallImage(0, 10, 4)));
    EXPECT_FALSE(writer.Close());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// --- Conversions that cannot be written ----------------------------------

std::vector<uint8_t> G4Tiff(int pages) {
    testing::TiffBuilder b;
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    for (int i = 0; i < pages; ++i) {
        // The seed i + 7 makes the pages differ while the same count gives the same bytes; the
        // merge test relies on this when it builds G4Tiff(2) again to compare.
        const auto rows = testing::PatternRows(300, 40, static_cast<uint32_t>(i + 7));
        b.AddPage(testing::FaxPage(300, 40, 4, 40, {testing::Encode(rows, o)}));
    }
    return b.Build();
}

// Raw Group 3 data, whose pages reach the PDF through a scratch TIFF file.
std::vector<uint8_t> RawG3(int rows) {
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG3OneD;
    return testing::Encode(testing::PatternRows(1728, rows, 5), o);
}

// Members are destroyed in reverse order, so doc goes before the scratch folder it was given.
// Swapping them would end the folder while doc still refers to it.
struct Document {
    ScratchFolder scratch;
    FaxDocument doc;
    Document() { doc.SetScratchFolder(scratch); }
};

// The setting is static, not bound to one file, so the destructor takes it back with -1 however
// the scope is left; otherwise it would reach into later tests.
struct WriteFailure {
    explicit WriteFailure(int64_t afterBytes) { OutputFile::FailWritesAfterForTesting(afterBytes); }
    ~WriteFailure() { OutputFile::FailWritesAfterForTesting(-1); }
};

std::map<std::string, std::vector<uint8_t>> FilesIn(const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = testing::ReadFileBytes(entry.path().string());
    }
    return files;
}

TEST(PdfConversion, AMissingFolderIsAClearFailure) {
    TempDir dir;
    testing::WriteFileBytes(dir.File("fax.tif"), G4Tiff(2));
    for (bool split : {false, true}) {
        Document d;
        ASSERT_EQ(d.doc.Open(dir.File("fax.tif"), kKindTiff), 0);
        EXPECT_EQ(d.doc.ConvertToPdf(dir.File("no/such/out.pdf"), kKindTiff, PdfOptions{false, split}),
                  kConvertCannotWrite);
    }
    // The source is still the sole entry: no folder was made for the output, and no file was left.
    EXPECT_EQ(FilesIn(dir.path()).size(), 1u);
}

// A write failing anywhere (as on a full disk) leaves each name with the
// file it held, and no temporary file beside it.
TEST(PdfConversion, FailedWritesLeaveOlderOutputsWhole) {
    const struct {
        const char* name;
        const char* source;
        std::vector<uint8_t> bytes;
        FaxFileKind kind;
        bool split;
    } cases[] = {
        {"TIFF", "fax.tif", G4Tiff(3), kKindTiff, false},
        {"TIFF split", "fax.tif", G4Tiff(3), kKindTiff, true},
        {"raw Group 3", "fax.g3", RawG3(400), kKindRaw, false},
    };
    // A first run without failures gives the names and sizes to expect. The same conversion is
    // then repeated in a new folder for each failure point, with the names already taken by older
    // files.
    for (const auto& c : cases) {
        TempDir clean;
        testing::WriteFileBytes(clean.File(c.source), c.bytes);
        fs::create_directory(clean.File("out"));
        {
            Document d;
            ASSERT_EQ(d.doc.Open(clean.File(c.source), c.kind), 0) << c.name;
            ASSERT_EQ(d.doc.ConvertToPdf(clean.File("out/out.pdf"), c.kind, PdfOptions{false, c.split}), 0) << c.name;
        }
        const auto whole = FilesIn(clean.File("out"));
        ASSERT_EQ(whole.size(), c.split ? 3u : 1u) << c.name;
        int64_t total = 0;
        for (const auto& [name, bytes] : whole) total += static_cast<int64_t>(bytes.size());
        // Zero stops the first write, 8 falls inside the nine-byte first line of a PDF, and total
        // - 1 is one byte short of all the output.
        for (int64_t failAt : {int64_t{0}, int64_t{8}, total / 2, total - 1}) {
            TempDir dir;
            testing::WriteFileBytes(dir.File(c.source), c.bytes);
            fs::create_directory(dir.File("out"));
            const std::vector<uint8_t> older = {'o', 'l', 'd'};
            for (const auto& [name, bytes] : whole) testing::WriteFileBytes(dir.File("out/" + name), older);
            Document d;
            ASSERT_EQ(d.doc.Open(dir.File(c.source), c.kind), 0) << c.name;
            int result = 0;
            {
                // Set after the older files are written and the source is open, and lifted before
                // the folder is read, so that the conversion alone meets the failure.
                const WriteFailure failure(failAt);
                result = d.doc.ConvertToPdf(dir.File("out/out.pdf"), c.kind, PdfOptions{false, c.split});
            }
            const std::string what = std::string(c.name) + ", failing after " + std::to_string(failAt) + " bytes";
            EXPECT_EQ(result, kConvertCannotWrite) << what;
            const auto after = FilesIn(dir.File("out"));
            EXPECT_EQ(after.size(), whole.size()) << what << ": a temporary file is left";
            for (const auto& [name, bytes] : after) {
                ASSERT_TRUE(whole.count(name)) << what << ": " << name;
                // Split files before the failing one are whole new files.
                EXPECT_TRUE(bytes == older || Text(bytes).rfind("%PDF-", 0) == 0) << what << ": " << name;
                // Sizes are compared rather than bytes, as the creation date can differ between
                // two runs but has a fixed length.
                if (bytes != older) {
                    EXPECT_EQ(bytes.size(), whole.at(name).size()) << what << ": " << name;
                }
            }
        }
    }
}

// The source must be known by the file itself, not its path, since links reach it under other
// names. In the split case the path given names no file; it is out002.pdf, the second page's name,
// that leads to the source, so the names derived from the path must be checked as well.
TEST(PdfConversion, NeverWritesOntoItsSource) {
    const std::vector<uint8_t> tiff = G4Tiff(3);
    const struct {
        const char* name;
        const char* output;  // relative to the folder
        const char* link;    // a link to the source made under this name, or nullptr
        bool hard;
        bool split;
    } cases[] = {
        {"the source itself", "fax.tif", nullptr, false, false},
        {"a symbolic link", "out.pdf", "out.pdf", false, false},
        {"a hard link", "out.pdf", "out.pdf", true, false},
        {"a split page's name", "out.pdf", "out002.pdf", true, true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        testing::WriteFileBytes(dir.File("fax.tif"), tiff);
        if (c.link != nullptr) {
            if (c.hard) {
                fs::create_hard_link(dir.File("fax.tif"), dir.File(c.link));
            } else {
                fs::create_symlink(dir.File("fax.tif"), dir.File(c.link));
            }
        }
        Document d;
        ASSERT_EQ(d.doc.Open(dir.File("fax.tif"), kKindTiff), 0);
        EXPECT_EQ(d.doc.ConvertToPdf(dir.File(c.output), kKindTiff, PdfOptions{false, c.split}), kConvertOntoSource)
            << c.name;
        EXPECT_EQ(testing::ReadFileBytes(dir.File("fax.tif")), tiff) << c.name;
        EXPECT_EQ(d.doc.PdfOutputPaths(dir.File(c.output), PdfOptions{false, c.split}).size(), c.split ? 3u : 1u);
    }
}

TEST(PdfConversion, NoOpenFileAndNoPageAreTheirOwnResults) {
    TempDir dir;
    Document d;
    EXPECT_EQ(d.doc.ConvertToPdf(dir.File("out.pdf"), kKindTiff, PdfOptions{}), kConvertNoFile);
    // A TIFF file whose one page is 8 bits deep gives no page to write.
    testing::TiffBuilder b;
    // Eight by two pixels at one byte each take the 16 bytes. The depth is changed through
    // fields[2], so this index depends on the order in which FaxPage lists its fields.
    testing::TiffPageLayout page = testing::FaxPage(8, 2, 1, 2, {std::vector<uint8_t>(16, 0)});
    page.fields[2].values = {8};
    b.AddPage(page);
    testing::WriteFileBytes(dir.File("grey.tif"), b.Build());
    ASSERT_EQ(d.doc.Open(dir.File("grey.tif"), kKindTiff), 0);
    EXPECT_EQ(d.doc.ConvertToPdf(dir.File("out.pdf"), kKindTiff, PdfOptions{}), kConvertNoPage);
    EXPECT_FALSE(fs::exists(dir.File("out.pdf")));
    ASSERT_EQ(d.doc.LastConversion().leftOut.size(), 1u);
    EXPECT_FALSE(d.doc.LastConversion().leftOut[0].why.empty());
}

TEST(PdfMerge, PagesOfSeveralDocumentsInOrder) {
    TempDir dir;
    testing::WriteFileBytes(dir.File("a.tif"), G4Tiff(2));
    testing::WriteFileBytes(dir.File("b.tif"), G4Tiff(3));
    PdfMerge merge(dir.File("all.pdf"), PdfOptions{false, true});  // split means nothing to a merge
    for (const char* name : {"a.tif", "b.tif"}) {
        // Each document goes out of scope before the next is opened and before Finish, so the
        // merge must take what it needs during AddDocument.
        Document d;
        ASSERT_EQ(d.doc.Open(dir.File(name), kKindTiff), 0);
        EXPECT_EQ(merge.AddDocument(d.doc, kKindTiff), 0);
        EXPECT_FALSE(fs::exists(dir.File("all.pdf"))) << "named before it is whole";
    }
    EXPECT_EQ(merge.Finish(), 0);
    const std::string pdf = Text(testing::ReadFileBytes(dir.File("all.pdf")));
    EXPECT_NE(pdf.find("/Count 5"), std::string::npos);

    // A merge whose output is one of its inputs refuses that input.
    PdfMerge onto(dir.File("a.tif"), PdfOptions{});
    {
        Document d;
        ASSERT_EQ(d.doc.Open(dir.File("a.tif"), kKindTiff), 0);
        EXPECT_EQ(onto.AddDocument(d.doc, kKindTiff), kConvertOntoSource);
    }
    // The refused document added no page, so Finish has nothing to write and a.tif keeps its
    // bytes.
    EXPECT_EQ(onto.Finish(), kConvertNoPage);
    EXPECT_EQ(testing::ReadFileBytes(dir.File("a.tif")), G4Tiff(2));

    PdfMerge empty(dir.File("none.pdf"), PdfOptions{});
    EXPECT_EQ(empty.Finish(), kConvertNoPage);
    EXPECT_FALSE(fs::exists(dir.File("none.pdf")));
}

}  // namespace
}  // namespace quillon
