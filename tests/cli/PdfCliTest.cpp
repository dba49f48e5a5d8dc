// convert's PDF output, --to, --merge and --g4 as a user runs them: exit
// statuses, messages, the files made, and what qpdf, pdfinfo, pdfimages
// and libtiff's tiffinfo say of them.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "document/FaxDocument.h"
#include "tests/support/CliRun.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"
#include "tests/support/TiffBuilder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives empty text, not an error, so a caller sees it as a tool that
// said nothing.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A command line's status and what it wrote to stdout and stderr.
int RunTool(const std::string& command, std::string& output) {
    TempDir io;
    // The order of the redirections matters: stdout goes to the file first and stderr then joins
    // it, so both end up in one text. The command passes through the shell, so callers put each
    // path through Quote.
    const int raw = std::system((command + " >" + io.File("out") + " 2>&1").c_str());
    output = ReadText(io.File("out"));
    // std::system returns a wait status, not an exit code. A command that exits with 3 gives 3
    // here; a shell ended by a signal, or one that could not be started, gives -1, which no exit
    // status equals.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Unlike RunTool, this keeps the exit status and stderr as separate fields, so a test can ask for
// an exact status and for a silent stderr.
CliRun Cli(const std::vector<std::string>& args) { return RunProgram(QUILLON_CLI_PATH, args); }

// The size test comes first because text.size() - end.size() is unsigned and would wrap round for
// a text shorter than `end`. An empty `end` matches every text.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Asks the shell's own lookup, so a tool counts as present exactly when the shell that std::system
// starts can find it. Quote keeps the name a single word.
bool HaveTool(const std::string& name) {
    return std::system(("command -v " + Quote(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// Skips without the tools, or fails when the build asks for every judge.
#ifdef QUILLON_REQUIRE_JUDGES
#define QUILLON_REQUIRE_PDF_TOOLS()                                         \
    for (const char* tool : {"qpdf", "pdfinfo", "pdfimages", "tiffinfo"}) { \
        if (!HaveTool(tool)) FAIL() << "missing tool " << tool;             \
    }
#else
// This has to be a macro that stands in the test body itself: GTEST_SKIP returns from the function
// it is written in, so inside a helper it would leave only the helper and the test would run on.
// The first absent tool ends the test and is the one named.
#define QUILLON_REQUIRE_PDF_TOOLS()                                         \
    for (const char* tool : {"qpdf", "pdfinfo", "pdfimages", "tiffinfo"}) { \
        if (!HaveTool(tool)) GTEST_SKIP() << "missing tool " << tool;       \
    }
#endif

std::string Sample(const std::string& name) { return std::string(QUILLON_SAMPLE_DIR) + "/" + name; }

// qpdf --check finds no error and no warning.
void ExpectQpdfClean(const std::string& pdf) {
    std::string said;
    // These are EXPECT checks, so a bad file reports its status, the absent success line and the
    // warning together, and the caller goes on to its next file. qpdf's full text is part of each
    // message.
    EXPECT_EQ(RunTool("qpdf --check " + Quote(pdf), said), 0) << pdf << ": " << said;
    EXPECT_TRUE(Contains(said, "No syntax or stream encoding errors")) << pdf << ": " << said;
    EXPECT_FALSE(Contains(said, "WARNING")) << pdf << ": " << said;
}

// pdfinfo's page count; -1 when it does not read the file.
int PdfPages(const std::string& pdf) {
    std::string said;
    if (RunTool("pdfinfo " + Quote(pdf), said) != 0) return -1;
    std::smatch m;
    // A line such as "Pages:           3" gives 3. Output without that line gives -1, as a failed
    // run does, so either one differs from any real page count. `m` points into `said`, which must
    // stay unchanged while m[1] is read.
    return std::regex_search(said, m, std::regex("Pages: +([0-9]+)")) ? std::stoi(m[1]) : -1;
}

// Counts with the program's own reader instead of an outside tool. A file that Open refuses gives
// -1, which fails the comparison with any expected count.
int TiffPages(const std::string& tiff) {
    FaxDocument doc;
    if (doc.Open(tiff, kKindTiff) != 0) return -1;
    return doc.pageCount;
}

// With an error code passed in, a folder that cannot be opened gives an empty set in place of an
// exception. The names are bare, without the folder, and subfolders are listed but not entered.
// Hidden files are included, so a temporary file left behind shows up as an unexpected name.
std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
    return names;
}

// The pages of `file` as the program shows them, rendered one by one.
std::vector<PixelRows> RenderedPages(const TempDir& dir, const std::string& file, int pages) {
    std::vector<PixelRows> rendered;
    for (int i = 1; i <= pages; ++i) {
        // Every page is written to the same render.pbm, so it must be read back before the next
        // pass overwrites it. The file stays in `dir` after the last page.
        const std::string out = dir.File("render.pbm");
        const CliRun r = Cli({"render", "--page", std::to_string(i), file, "-o", out});
        EXPECT_EQ(r.status, 0) << file << " page " << i << ": " << r.err;
        PixelRows rows;
        EXPECT_TRUE(ReadPbm(out, rows)) << file << " page " << i;
        // Pushed even when the run or the reading failed, so the result holds exactly `pages`
        // entries and entry i is page i + 1. Callers index it on the strength of that. The checks
        // above are EXPECT because ASSERT cannot be used in a function that returns a value.
        rendered.push_back(std::move(rows));
    }
    return rendered;
}

// The files the merge tests join: every family the samples give, each
// coding among them (G4 TIFF, PCX pages, Group 3 raw data at fine
// resolution and in LSB order, Kofax DS pages, APF pages).
struct Input {
    std::string name;
    // The expected count, not one read from the file: it decides how many pages the helpers ask
    // render for, so a number that is too high makes render fail and one that is too low leaves
    // pages unseen.
    int pages;
};
// The order here is the order of the merge's arguments, and so of the expected pages. The counts
// add up to 3 + 2 + 1 + 2 + 2 + 1 = 11.
const std::vector<Input>& MergeInputs() {
    static const std::vector<Input> kInputs = {
        {"test-page-3pages-g4.tif", 3},   {"test-page-2pages.dcx", 2}, {"test-page-fine-lsb.g3", 1},
        {"test-page-2pages-kofax.ds", 2}, {"test-page-2pages.apf", 2}, {"test-page-zetafax.g3n", 1},
    };
    return kInputs;
}

// What a run should make in its own folder: each file with its page count.
struct Made {
    std::string name;
    int pages;
};

// Runs a table of command lines, each in a fresh folder, and compares the folder's whole listing
// with the expected names. A file too many fails a case just as a missing one does.
TEST(CliPdf, TheOutputsNameTheirKindAndTheirPages) {
    QUILLON_REQUIRE_PDF_TOOLS();
    TempDir dir;
    const std::string tif = Sample("test-page-3pages-g4.tif");
    const std::string dcx = Sample("test-page-2pages.dcx");
    const std::string ds = Sample("test-page-2pages-kofax.ds");
    const std::string g3 = Sample("test-page-fine.g3");
    const std::string missing = dir.File("missing.g3");
    // notes.txt exists but holds no fax, while missing.g3 is never created, so the merge cases
    // meet both ways in which an input can give no page.
    WriteFileBytes(dir.File("notes.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});
    const std::string notes = dir.File("notes.txt");
    struct Case {
        std::vector<std::string> args;  // after "convert"; "OUT/" is the case's own folder
        // In this table 0 means that all was made, 1 that nothing could be made, 2 that the
        // command line was refused, and 3 that a merge was written without some of its inputs.
        int status;
        std::string err;  // a part of stderr; empty: stderr is empty
        // The full contents of the folder after the run; an empty list means that nothing may be
        // there.
        std::vector<Made> made;
    };
    // The page counts of the merges are sums over the inputs: the TIFF sample has 3 pages, the DCX
    // 2 and the G3 1, so all three give 6, and G3 with TIFF gives 4.
    const Case cases[] = {
        // The extension picks the kind, in any case; a TIFF file converts to PDF.
        {{tif, "-o", "OUT/a.pdf"}, 0, "", {{"a.pdf", 3}}},
        {{tif, "-o", "OUT/A.PDF"}, 0, "", {{"A.PDF", 3}}},
        {{g3, "-o", "OUT/b.tiff"}, 0, "", {{"b.tiff", 1}}},
        {{g3, "-o", "OUT/b.Tif"}, 0, "", {{"b.Tif", 1}}},
        // Another name is refused, unless --format names the kind.
        {{g3, "-o", "OUT/b.pfd"}, 2, "convert writes .tif, .tiff or .pdf, not ", {}},
        {{"--format", "tiff", g3, "-o", "OUT/b.out"}, 0, "", {{"b.out", 1}}},
        {{tif, "-o", "OUT/t.tif"}, 1, "is a TIFF file already", {}},
        // --split: one PDF per page, for every family.
        {{"--split", dcx, "-o", "OUT/s.pdf"}, 0, "", {{"s001.pdf", 1}, {"s002.pdf", 1}}},
        {{"--split", ds, "-o", "OUT/k.pdf"}, 0, "", {{"k001.pdf", 1}, {"k002.pdf", 1}}},
        {{"--split", tif, "-o", "OUT/t.pdf"}, 0, "", {{"t001.pdf", 1}, {"t002.pdf", 1}, {"t003.pdf", 1}}},
        {{"--g4", g3, "-o", "OUT/g.pdf"}, 0, "", {{"g.pdf", 1}}},
        {{"--g4", "--split", dcx, "-o", "OUT/g.pdf"}, 0, "", {{"g001.pdf", 1}, {"g002.pdf", 1}}},
        // Into a folder: TIFF unless --to pdf.
        {{g3, dcx, "-o", "OUT/"}, 0, "", {{"test-page-fine.tif", 1}, {"test-page-2pages.tif", 2}}},
        {{"--to", "tiff", g3, dcx, "-o", "OUT/"}, 0, "", {{"test-page-fine.tif", 1}, {"test-page-2pages.tif", 2}}},
        {{"--to", "pdf", g3, dcx, tif, "-o", "OUT/"},
         0,
         "",
         {{"test-page-fine.pdf", 1}, {"test-page-2pages.pdf", 2}, {"test-page-3pages-g4.pdf", 3}}},
        {{"--to", "pdf", "--g4", g3, "-o", "OUT/"}, 0, "", {{"test-page-fine.pdf", 1}}},
        {{"--to", "pdf", "--split", dcx, "-o", "OUT/"},
         0,
         "",
         {{"test-page-2pages001.pdf", 1}, {"test-page-2pages002.pdf", 1}}},
        // --merge: every page of every file in one PDF or TIFF file.
        {{"--merge", tif, dcx, g3, "-o", "OUT/m.pdf"}, 0, "", {{"m.pdf", 6}}},
        {{"--merge", tif, dcx, g3, "-o", "OUT/m.tif"}, 0, "", {{"m.tif", 6}}},
        {{"--merge", "--g4", g3, tif, "-o", "OUT/m.pdf"}, 0, "", {{"m.pdf", 4}}},
        {{"--merge", dcx, "-o", "OUT/one.pdf"}, 0, "", {{"one.pdf", 2}}},
        // A file that gives nothing is named and left out; with nothing at
        // all to merge nothing is written.
        {{"--merge", missing, tif, "-o", "OUT/m.pdf"},
         3,
         "missing.g3: cannot be opened: there is no such file; it is left out of the merge",
         {{"m.pdf", 3}}},
        {{"--merge", tif, notes, "-o", "OUT/m.tif"},
         3,
         "notes.txt: is not a fax file; it is left out of the merge",
         {{"m.tif", 3}}},
        {{"--merge", missing, notes, "-o", "OUT/m.pdf"},
         1,
         "no page of any file could be merged; nothing is written",
         {}},
        {{"--merge", missing, notes, "-o", "OUT/m.tif"},
         1,
         "no page of any file could be merged; nothing is written",
         {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = dir.File("case" + std::to_string(n++));
        fs::create_directory(folder);
        std::vector<std::string> args = {"convert"};
        for (std::string a : c.args) {
            // "OUT/a.pdf" becomes the case's folder plus "/a.pdf". A bare "OUT/" keeps its final
            // slash and so names the folder itself. `a` is a copy, so the table is left as it was.
            if (a.rfind("OUT/", 0) == 0) a = folder + "/" + a.substr(4);
            args.push_back(a);
        }
        const std::string line = ::testing::PrintToString(c.args);
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, c.status) << line << ": " << r.err;
        // An empty string is part of any text, so looking for it would prove nothing; the cases
        // without a message compare stderr as a whole.
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "") << line;
        } else {
            EXPECT_TRUE(Contains(r.err, c.err)) << line << ": " << r.err;
        }
        std::set<std::string> expected;
        for (const Made& m : c.made) expected.insert(m.name);
        EXPECT_EQ(NamesIn(folder), expected) << line;
        for (const Made& m : c.made) {
            const std::string path = folder + "/" + m.name;
            // The length test keeps size() - 4 from wrapping round on a short name. Only the two
            // spellings used in the table count as PDF; other names, such as "b.Tif" or "b.out",
            // go to the TIFF reader, so a case with a new spelling such as ".Pdf" needs a change
            // here.
            const bool pdf = m.name.size() > 4 &&
                             (m.name.substr(m.name.size() - 4) == ".pdf" || m.name.substr(m.name.size() - 4) == ".PDF");
            if (pdf) {
                ExpectQpdfClean(path);
                EXPECT_EQ(PdfPages(path), m.pages) << line << ": " << m.name;
            } else {
                EXPECT_EQ(TiffPages(path), m.pages) << line << ": " << m.name;
            }
        }
    }
}

// The pages of `input` as its own conversion to TIFF shows them (a TIFF
// file as it is): what a merge into TIFF copies.
std::vector<PixelRows> TiffFormPages(const TempDir& dir, const Input& input) {
    // A TIFF sample is rendered directly because convert refuses to turn a TIFF file into TIFF, as
    // the table above checks with t.tif.
    if (input.name.find(".tif") != std::string::npos) return RenderedPages(dir, Sample(input.name), input.pages);
    // The next input's conversion writes to the same name, so the pages have to be in memory
    // before this function returns.
    const std::string tiff = dir.File("form.tif");
    const CliRun r = Cli({"convert", Sample(input.name), "-o", tiff});
    EXPECT_EQ(r.status, 0) << input.name << ": " << r.err;
    return RenderedPages(dir, tiff, input.pages);
}

// A merge keeps every page of every file, in order, each pixel for pixel
// as the program shows it (into TIFF as each file's own TIFF form shows
// it); a merged TIFF file numbers its pages over the whole.
TEST(CliPdf, MergeKeepsEveryPageInOrder) {
    QUILLON_REQUIRE_PDF_TOOLS();
    TempDir dir;
    std::vector<std::string> args = {"convert", "--merge"};
    // `shown` and `tiffForm` grow side by side by input.pages entries for each input, so both have
    // the same length and index i means the same page in both.
    std::vector<PixelRows> shown;
    std::vector<PixelRows> tiffForm;
    for (const Input& input : MergeInputs()) {
        args.push_back(Sample(input.name));
        for (PixelRows& rows : RenderedPages(dir, Sample(input.name), input.pages)) shown.push_back(std::move(rows));
        for (PixelRows& rows : TiffFormPages(dir, input)) tiffForm.push_back(std::move(rows));
    }
    const int total = static_cast<int>(shown.size());
    for (const char* output : {"merged.pdf", "merged.tif", "merged-g4.pdf"}) {
        std::vector<std::string> run = args;
        // Goes in after "convert" and ahead of "--merge", where it cannot be taken for a file
        // name. `run` is a fresh copy each time, so neither the option nor an earlier -o carries
        // over to the next output.
        if (std::string(output) == "merged-g4.pdf") run.insert(run.begin() + 1, "--g4");
        run.insert(run.end(), {"-o", dir.File(output)});
        const CliRun r = Cli(run);
        // Stops the test here, because every later check reads the merged file.
        ASSERT_EQ(r.status, 0) << output << ": " << r.err;
        EXPECT_EQ(r.err, "") << output;
        std::vector<PixelRows> pages;
        const bool pdf = std::string(output).find(".pdf") != std::string::npos;
        const std::vector<PixelRows>& expected = pdf ? shown : tiffForm;
        if (pdf) {
            ExpectQpdfClean(dir.File(output));
            EXPECT_EQ(PdfPages(dir.File(output)), total) << output;
            std::string said;
            // pdfimages writes the images in page order as image-000.pbm, image-001.pbm and so on.
            // With one image to a page, image i is page i + 1.
            ASSERT_EQ(RunTool("pdfimages " + Quote(dir.File(output)) + " " + Quote(dir.File("image")), said), 0)
                << said;
            for (int i = 0; i < total; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "image-%03d.pbm", i);
                PixelRows rows;
                EXPECT_TRUE(ReadPbm(dir.File(name), rows)) << output << " image " << i;
                pages.push_back(std::move(rows));
                // Removed once read, because merged-g4.pdf is unpacked later under the same names;
                // images left over from merged.pdf could otherwise stand in for ones it failed to
                // give.
                fs::remove(dir.File(name));
            }
            EXPECT_EQ(NamesIn(dir.path()).count("image-" + std::to_string(total) + ".pbm"), 0u);
        } else {
            std::string said;
            ASSERT_EQ(RunTool("tiffinfo " + Quote(dir.File(output)), said), 0) << said;
            for (int i = 0; i < total; ++i) {
                // The page number counts from 0 and is followed by the total, so 11 pages run from
                // "0-11" to "10-11". Numbers copied from the three-page input would read "0-3" and
                // fail.
                const std::string number = "Page Number: " + std::to_string(i) + "-" + std::to_string(total);
                EXPECT_TRUE(Contains(said, number)) << number << "\n" << said;
            }
            pages = RenderedPages(dir, dir.File(output), total);
        }
        // Must hold before the loop, which indexes both lists by the same i.
        ASSERT_EQ(pages.size(), expected.size()) << output;
        for (size_t i = 0; i < pages.size(); ++i) {
            // FirstDifference gives an empty text for equal pages. As an EXPECT it reports every
            // page that differs, which tells a swapped pair from a single bad page.
            EXPECT_EQ(FirstDifference(expected[i], pages[i]), "") << output << " page " << i + 1;
        }
    }
}

// Sets `tag` of `page` to `value`, adding it when it is not there.
void SetField(TiffPageLayout& page, uint16_t tag, uint32_t value) {
    // An existing field keeps its type and gets `value` as its only value, so this does not suit a
    // field that needs two numbers, such as a resolution.
    for (TiffField& f : page.fields) {
        if (f.tag == tag) {
            f.values = {value};
            return;
        }
    }
    // The 3 is TIFF's SHORT type, so an added value must fit in 16 bits. The field goes at the end
    // of the list, whatever its tag number.
    page.fields.push_back({tag, 3, {value}});
}

// A TIFF page of `scheme` in strips of `rowsPerStrip` rows, each strip
// coded on its own.
TiffPageLayout CodedPage(Scheme scheme, int bitOrder, uint32_t rowsPerStrip, uint32_t seed, uint32_t height = 60) {
    const uint32_t width = 320;
    const PixelRows rows = PatternRows(static_cast<int>(width), static_cast<int>(height), seed);
    EncodeOptions o;
    o.scheme = scheme;
    o.bitOrder = bitOrder;
    std::vector<std::vector<uint8_t>> strips;
    // 60 rows in strips of 16 start at 0, 16, 32 and 48, and the last strip has 12 rows; in strips
    // of 25 they give 25, 25 and 10. `rowsPerStrip` must not be 0, or `top` would never advance.
    for (uint32_t top = 0; top < height; top += rowsPerStrip) {
        // Without the min, the last strip's end would lie past the last row whenever the height is
        // no multiple of `rowsPerStrip`.
        const auto end = rows.begin() + static_cast<std::ptrdiff_t>(std::min(height, top + rowsPerStrip));
        strips.push_back(Encode(PixelRows(rows.begin() + static_cast<std::ptrdiff_t>(top), end), o));
    }
    // 4 and 3 are TIFF's Compression values for Group 4 and Group 3. Any scheme other than kG4 is
    // labelled Group 3.
    TiffPageLayout page = FaxPage(width, height, scheme == Scheme::kG4 ? 4 : 3, rowsPerStrip, strips);
    // Tag 266 is FillOrder, and 2 says that the lowest bit of a byte comes first. It has to agree
    // with the order the strips were encoded in. Order 1 is TIFF's default and needs no field.
    if (bitOrder == 2) SetField(page, 266, 2);
    return page;
}

// TIFF sources whose tags a copy must carry over: byte order, fill order,
// min-is-black, several strips, Group 3 and Group 4, fine and normal
// resolution. Merged into TIFF and into PDF, each page is as render shows
// the source's page.
TEST(CliPdf, MergedTiffPagesKeepWhatTheirTagsSay) {
    QUILLON_REQUIRE_PDF_TOOLS();
    TempDir dir;
    struct Source {
        std::string name;
        bool bigEndian;
        std::vector<TiffPageLayout> pages;
    };
    TiffPageLayout minIsBlack = CodedPage(Scheme::kG4, 1, 60, 3);
    // Tag 262 is PhotometricInterpretation. Only the tag changes, not the coded strips, so the
    // same data now stands for the opposite colours, and a merge that dropped the tag would show
    // the page inverted.
    SetField(minIsBlack, 262, 1);
    TiffPageLayout normal = CodedPage(Scheme::kG3OneD, 1, 60, 4, 30);
    for (TiffField& f : normal.fields) {
        // Tag 283 is YResolution, a fraction held as two numbers: 98/1 rows to the inch. It is set
        // by hand because SetField would store a single number.
        if (f.tag == 283) f.values = {98, 1};
    }
    const std::vector<Source> sources = {
        {"motorola-g4.tif", true, {CodedPage(Scheme::kG4, 1, 60, 1), CodedPage(Scheme::kG4, 1, 60, 2)}},
        {"min-is-black.tif", false, {minIsBlack}},
        {"strips-g4.tif", false, {CodedPage(Scheme::kG4, 1, 16, 5)}},
        {"lsb-g3.tif", false, {CodedPage(Scheme::kG3OneD, 2, 60, 6)}},
        {"strips-lsb-g3.tif", true, {CodedPage(Scheme::kG3OneD, 2, 25, 7)}},
        {"normal-g3.tif", false, {normal}},
    };
    std::vector<std::string> args = {"convert", "--merge"};
    std::vector<PixelRows> expected;
    for (const Source& source : sources) {
        // The byte order is fixed when the builder is made, so each source needs a builder of its
        // own.
        TiffBuilder b(source.bigEndian);
        for (const TiffPageLayout& page : source.pages) b.AddPage(page);
        WriteFileBytes(dir.File(source.name), b.Build());
        args.push_back(dir.File(source.name));
        // The expected pages are what render makes of each source, not the pattern that was
        // encoded, so the tags have already had their effect. The file must be written before this
        // call.
        for (PixelRows& rows : RenderedPages(dir, dir.File(source.name), static_cast<int>(source.pages.size()))) {
            expected.push_back(std::move(rows));
        }
    }
    // 2 pages from the first source and 1 from each of the other five: 7.
    const int total = static_cast<int>(expected.size());
    // The merged TIFF file's pages, rendered.
    std::vector<std::string> tiffRun = args;
    tiffRun.insert(tiffRun.end(), {"-o", dir.File("merged.tif")});
    const CliRun tiff = Cli(tiffRun);
    ASSERT_EQ(tiff.status, 0) << tiff.err;
    // Holds `total` entries even if a page failed to render, so the loop further down can index it
    // without a size check.
    const std::vector<PixelRows> tiffPages = RenderedPages(dir, dir.File("merged.tif"), total);
    // The merged PDF's images, as pdfimages decodes them.
    std::vector<std::string> pdfRun = args;
    pdfRun.insert(pdfRun.end(), {"-o", dir.File("merged.pdf")});
    const CliRun pdf = Cli(pdfRun);
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    ExpectQpdfClean(dir.File("merged.pdf"));
    EXPECT_EQ(PdfPages(dir.File("merged.pdf")), total);
    std::string said;
    ASSERT_EQ(RunTool("pdfimages " + Quote(dir.File("merged.pdf")) + " " + Quote(dir.File("image")), said), 0) << said;
    for (int i = 0; i < total; ++i) {
        // One pass checks page i of both outputs against the same source page, so a failure in
        // only one of them points to that output's writer.
        EXPECT_EQ(FirstDifference(expected[static_cast<size_t>(i)], tiffPages[static_cast<size_t>(i)]), "")
            << "merged.tif page " << i + 1;
        char name[32];
        std::snprintf(name, sizeof name, "image-%03d.pbm", i);
        PixelRows rows;
        ASSERT_TRUE(ReadPbm(dir.File(name), rows)) << "merged.pdf image " << i;
        EXPECT_EQ(FirstDifference(expected[static_cast<size_t>(i)], rows), "") << "merged.pdf page " << i + 1;
    }
}

// Each refused command line must exit with 2, print its reason and one hint, and create no file.
TEST(CliPdf, UsageErrorsExitWithTwo) {
    TempDir dir;
    // The folder really exists, so that "out" without a slash can be recognised as a folder in the
    // --merge case that names it so.
    fs::create_directory(dir.File("out"));
    const std::string g3 = Sample("test-page-fine.g3");
    const std::string tif = Sample("test-page-3pages-g4.tif");
    struct Case {
        std::vector<std::string> args;
        std::string why;
    };
    // Some cases also fix which complaint wins. With --g4 and g.pfd the unknown extension is
    // reported; once --format tiff makes that name acceptable, the complaint is about --g4.
    const Case cases[] = {
        {{"convert", "--to", "pdf", g3, "-o", dir.File("one.pdf")}, "--to goes with an output folder"},
        {{"convert", "--to", "tiff", g3, "-o", dir.File("one.tif")}, "--to goes with an output folder"},
        {{"convert", "--to", "png", g3, tif, "-o", dir.File("out/")}, "--to takes pdf or tiff"},
        {{"convert", "--to"}, "--to takes pdf or tiff"},
        {{"convert", "--merge", g3, tif, "-o", dir.File("out/")}, "--merge writes one file"},
        {{"convert", "--merge", g3, tif, "-o", dir.File("out")}, "--merge writes one file"},
        {{"convert", "--merge", "--split", g3, tif, "-o", dir.File("m.pdf")}, "--merge and --split do not go together"},
        {{"convert", "--g4", g3, "-o", dir.File("g.tif")}, "--g4 goes with PDF output only"},
        {{"convert", "--g4", g3, "-o", dir.File("g.pfd")}, "convert writes .tif, .tiff or .pdf, not "},
        {{"convert", "--g4", "--format", "tiff", g3, "-o", dir.File("g.pfd")}, "--g4 goes with PDF output only"},
        {{"convert", "--g4", g3, tif, "-o", dir.File("out/")}, "--g4 goes with PDF output only"},
        {{"convert", "--g4", "--to", "tiff", g3, tif, "-o", dir.File("out/")}, "--g4 goes with PDF output only"},
        {{"convert", "--merge", "--g4", g3, tif, "-o", dir.File("m.tif")}, "--g4 goes with PDF output only"},
        {{"convert", "--merge", g3}, "convert needs -o OUT"},
        {{"info", "--merge", g3}, "--merge is an option of convert only"},
        {{"render", "--g4", g3, "-o", dir.File("p.pbm")}, "--g4 is an option of convert only"},
        {{"render", "--to", "pdf", g3, "-o", dir.File("p.pbm")}, "--to is an option of convert only"},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(c.args) << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, "quillon-cli: " + c.why)) << r.err;
        EXPECT_TRUE(EndsWith(r.err, "\nTry 'quillon-cli --help'.\n")) << r.err;
        // Two line ends mean one line for the reason and one for the hint, so a second message or
        // a full help text would fail.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
    EXPECT_EQ(NamesIn(dir.File("out")), std::set<std::string>{});
    // Only the folder made at the start may be left, which covers the named outputs as well as any
    // temporary file beside them.
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"out"});
}

// A folder no file may be made in: a read-only file system for root,
// whom permissions do not stop, else a folder of mode 0500.
class ReadOnlyFolder {
public:
    // Whoever makes one must ask ok() before relying on it, since either way of locking can fail;
    // the constructor does not throw for that.
    explicit ReadOnlyFolder(const std::string& path) : path_(path) {
        fs::create_directory(path_);
        if (geteuid() == 0) {
            // Mounting can be refused even to root, for instance in a container without that
            // right; ok_ then stays false and the test is skipped.
            mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
            ok_ = mounted_;
        } else {
            // 0500 lets the owner list and enter the folder but not add to it, so NamesIn can
            // still look inside.
            ok_ = chmod(path_.c_str(), 0500) == 0;
        }
    }
    // The mount goes first: while it is in place, chmod would reach the read-only file system in
    // place of the folder beneath. Mode 0700 then lets the owner delete the folder again.
    // MNT_DETACH unmounts even if something still has the folder in use.
    ~ReadOnlyFolder() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
        chmod(path_.c_str(), 0700);
    }
    bool ok() const { return ok_; }

private:
    std::string path_;
    // Kept apart from ok_, which is also true after a chmod, so that the destructor unmounts only
    // what was mounted.
    bool mounted_ = false;
    bool ok_ = false;
};

TEST(CliPdf, AnOutputFolderThatCannotBeWrittenGetsNothing) {
    TempDir dir;
    // Declared after `dir`, so it is destroyed before it, and the folder is unlocked by the time
    // the temporary directory goes.
    const ReadOnlyFolder locked(dir.File("locked"));
    if (!locked.ok()) GTEST_SKIP() << "no read-only folder can be made here";
    const std::string tif = Sample("test-page-3pages-g4.tif");
    const std::string dcx = Sample("test-page-2pages.dcx");
    // One case for each way of writing: a single file, split pages, an output folder, and a merge
    // into PDF and into TIFF.
    const std::vector<std::vector<std::string>> cases = {
        {tif, "-o", dir.File("locked/a.pdf")},
        {"--split", dcx, "-o", dir.File("locked/s.pdf")},
        {"--to", "pdf", tif, dcx, "-o", dir.File("locked/")},
        {"--merge", tif, dcx, "-o", dir.File("locked/m.pdf")},
        {"--merge", tif, dcx, "-o", dir.File("locked/m.tif")},
    };
    for (const std::vector<std::string>& c : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.begin(), c.end());
        const CliRun r = Cli(args);
        // The status is 1 and not 2 because the command line itself is in order; it is the writing
        // that fails.
        EXPECT_EQ(r.status, 1) << ::testing::PrintToString(c) << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, "cannot be written")) << r.err;
        EXPECT_EQ(NamesIn(dir.File("locked")), std::set<std::string>{}) << ::testing::PrintToString(c);
    }
}

// A merge's output that is one of its inputs, or a link to one, is
// refused before anything is read or written.
TEST(CliPdf, AMergeNeverWritesOverItsInputs) {
    TempDir dir;
    // The test works on copies of the samples, and these bytes are what the copies are compared
    // with after each run.
    const std::vector<uint8_t> tif = ReadFileBytes(Sample("test-page-3pages-g4.tif"));
    const std::vector<uint8_t> dcx = ReadFileBytes(Sample("test-page-2pages.dcx"));
    WriteFileBytes(dir.File("fax.tif"), tif);
    WriteFileBytes(dir.File("fax.dcx"), dcx);
    // The link has a .pdf name, so the extension is accepted and it is the link's target that must
    // cause the refusal.
    fs::create_symlink(dir.File("fax.dcx"), dir.File("link.pdf"));
    // A hard link has no target to follow: both names are equal entries for one file, so comparing
    // paths, even resolved ones, would not find the clash.
    fs::create_hard_link(dir.File("fax.tif"), dir.File("hard.tif"));
    // split002.pdf is the name --split derives from split.pdf for page 2. The name given on the
    // command line is free, and the clash appears only among the derived ones.
    fs::create_symlink(dir.File("fax.tif"), dir.File("split002.pdf"));
    struct Case {
        std::vector<std::string> args;
        std::string why;
    };
    // The last two cases are plain and split conversions, which must protect their input in the
    // same way as a merge.
    const Case cases[] = {
        {{"--merge", dir.File("fax.tif"), dir.File("fax.dcx"), "-o", dir.File("fax.tif")}, "fax.tif: is "},
        {{"--merge", dir.File("fax.tif"), dir.File("fax.dcx"), "-o", dir.File("link.pdf")}, "link.pdf: is "},
        {{"--merge", dir.File("fax.tif"), dir.File("fax.dcx"), "-o", dir.File("hard.tif")}, "hard.tif: is "},
        {{dir.File("fax.dcx"), "-o", dir.File("link.pdf")}, "would overwrite"},
        {{"--split", dir.File("fax.tif"), "-o", dir.File("split.pdf")},
         "the output " + dir.File("split002.pdf") + " would overwrite"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, 1) << ::testing::PrintToString(c.args) << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, c.why)) << r.err;
        // Compared after every case, so a damaged input is reported with the command that damaged
        // it.
        EXPECT_EQ(ReadFileBytes(dir.File("fax.tif")), tif);
        EXPECT_EQ(ReadFileBytes(dir.File("fax.dcx")), dcx);
    }
    // An output renamed over the link would leave fax.dcx intact and pass the byte comparison, yet
    // the link would have become an ordinary file.
    EXPECT_TRUE(fs::is_symlink(dir.File("link.pdf")));
    // The listing also shows that the refused split wrote none of its other pages: neither
    // split001.pdf nor split003.pdf may exist.
    EXPECT_EQ(NamesIn(dir.path()),
              (std::set<std::string>{"fax.tif", "fax.dcx", "link.pdf", "hard.tif", "split002.pdf"}));
}

}  // namespace
}  // namespace quillon::testing
