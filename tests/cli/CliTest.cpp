// quillon-cli as a user runs it: exit statuses, messages and outputs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "codec/ByteOrder.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/BitwareBuilder.h"
#include "tests/support/CliRun.h"
#include "tests/support/Files.h"
#include "tests/support/KofaxDsBuilder.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"
#include "tests/support/TiffBuilder.h"
#include "tests/support/XeroxEdBuilder.h"

namespace quillon::testing {
namespace {

// `environment`: NAME=value words set for the run only.
CliRun Cli(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    return RunProgram(QUILLON_CLI_PATH, args, environment);
}

namespace fs = std::filesystem;

// Builds a TIFF of that many 300 x 40 pages in Group 4 coding. Page n, counted from 1, is drawn
// with pattern seed n, so a test can tell which page it got by comparing with PatternRows(300, 40,
// n).
std::vector<uint8_t> G4Tiff(int pages) {
    TiffBuilder b;
    EncodeOptions o;
    o.scheme = Scheme::kG4;
    for (int i = 0; i < pages; ++i) {
        b.AddPage(FaxPage(300, 40, 4, 40, {Encode(PatternRows(300, 40, static_cast<uint32_t>(i + 1)), o)}));
    }
    return b.Build();
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(Cli, UsageErrorsExitWithTwo) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"frobnicate"},
                                                 {"info"},
                                                 {"info", "--bogus", "x.tif"},
                                                 {"info", "--threshold", "0", "x.tif"},
                                                 {"info", "--bit-order", "sideways", "x.tif"},
                                                 {"render", "x.tif"},
                                                 {"convert", "x.tif"},
                                                 {"decode", "--coding", "g5", "--width", "8", "x", "-o", "y"}}) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_TRUE(EndsWith(r.err, "\nTry 'quillon-cli --help'.\n")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
    const CliRun help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "--standard-widths-only"));
}

TEST(Cli, FilesThatGiveNoPageExitWithOneAndSayWhy) {
    TempDir dir;
    WriteFileBytes(dir.File("notes.txt"), {'h', 'i'});
    WriteFileBytes(dir.File("bad.tif"), {'I', 'I', 43, 0, 8, 0, 0, 0});
    auto truncated = G4Tiff(1);
    truncated.resize(20);
    WriteFileBytes(dir.File("cut.tif"), truncated);
    struct Case {
        std::string file;
        std::string reason;
    };
    for (const Case& c :
         {Case{dir.File("missing.tif"), "cannot be opened"}, Case{dir.File("notes.txt"), "not a fax"},
          Case{dir.File("bad.tif"), "no decodable page"}, Case{dir.File("cut.tif"), "no decodable page"},
          Case{FixturePath("peer/libtiff/test_ifd_loop_to_self.tif"), "no decodable page"}}) {
        const CliRun r = Cli({"info", c.file});
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_TRUE(Contains(r.err, c.file) && Contains(r.err, c.reason)) << r.err;
    }
}

TEST(Cli, InfoDescribesThePages) {
    TempDir dir;
    WriteFileBytes(dir.File("fax.tif"), G4Tiff(3));
    const CliRun text = Cli({"info", dir.File("fax.tif")});
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(Contains(text.out, "kind 16 (TIFF), 3 pages")) << text.out;
    EXPECT_TRUE(Contains(text.out, "300 x 40 pixels, fine (196 lines per inch), 204 x 196 dots per inch, Group 4\n"))
        << text.out;

    const CliRun json = Cli({"info", "--all", "--json", dir.File("fax.tif")});
    EXPECT_EQ(json.status, 0);
    for (const char* key :
         {"\"path\"", "\"kind\": 16", "\"family\": \"TIFF\"", "\"pages\": 3", "\"pageInfo\"", "\"index\": 2",
          "\"width\": 300", "\"height\": 40", "\"xres\": 204", "\"yres\": 196", "\"unit\": 2", "\"coding\": 7",
          "\"codingName\": \"CCITT Group 4 2D (T.6 2D)\"", "\"bitOrder\": 1"}) {
        EXPECT_TRUE(Contains(json.out, key)) << key << " in " << json.out;
    }
}

TEST(Cli, RenderWritesTheChosenPage) {
    TempDir dir;
    WriteFileBytes(dir.File("fax.tif"), G4Tiff(3));
    const CliRun r = Cli({"render", "--page", "2", dir.File("fax.tif"), "-o", dir.File("p2.pbm")});
    ASSERT_EQ(r.status, 0) << r.err;
    PixelRows rows;
    ASSERT_TRUE(ReadPbm(dir.File("p2.pbm"), rows));
    // Comparing with seed 2 pins the numbering: --page counts from 1, and counting from 0 would
    // give the pattern of seed 3.
    EXPECT_EQ(FirstDifference(PatternRows(300, 40, 2), rows), "");

    const CliRun png = Cli({"render", dir.File("fax.tif"), "-o", dir.File("p1.png")});
    EXPECT_EQ(png.status, 0);
    const auto bytes = ReadFileBytes(dir.File("p1.png"));
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    // The pixels of the PNG are checked only where ImageMagick's command is installed; elsewhere
    // this part is passed over and the test can still succeed.
    if (std::system("command -v convert-im6.q16 >/dev/null 2>&1") == 0) {
        ASSERT_EQ(std::system(("convert-im6.q16 " + dir.File("p1.png") + " " + dir.File("p1.pbm")).c_str()), 0);
        PixelRows fromPng;
        ASSERT_TRUE(ReadPbm(dir.File("p1.pbm"), fromPng));
        EXPECT_EQ(FirstDifference(PatternRows(300, 40, 1), fromPng), "");
    }

    // A page number past the end can be known only once the file has been read, so it is a failure
    // with status 1, not a usage error with 2.
    const CliRun beyond = Cli({"render", "--page", "9", dir.File("fax.tif"), "-o", dir.File("p9.pbm")});
    EXPECT_EQ(beyond.status, 1);
    EXPECT_TRUE(Contains(beyond.err, "no page 9")) << beyond.err;

    // Every page, numbered before the extension.
    const CliRun all = Cli({"render", "--all", dir.File("fax.tif"), "-o", dir.File("all.pbm")});
    ASSERT_EQ(all.status, 0) << all.err;
    // The number has three digits, all001.pbm to all003.pbm; the two zeros written here fit only
    // page numbers below 10.
    for (int page = 1; page <= 3; ++page) {
        PixelRows pageRows;
        ASSERT_TRUE(ReadPbm(dir.File("all00" + std::to_string(page) + ".pbm"), pageRows)) << page;
        EXPECT_EQ(FirstDifference(PatternRows(300, 40, static_cast<uint32_t>(page)), pageRows), "") << page;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("all004.pbm")));
}

TEST(Cli, ConvertOneOrManyFiles) {
    TempDir dir;
    WriteFileBytes(dir.File("fax.tif"), G4Tiff(2));
    const CliRun tiff = Cli({"convert", dir.File("fax.tif"), "-o", dir.File("out.tif")});
    EXPECT_EQ(tiff.status, 1);
    EXPECT_TRUE(Contains(tiff.err, "TIFF file already")) << tiff.err;

    std::vector<std::string> args = {"convert"};
    for (int i = 0; i < 5; ++i) {
        const std::string name = dir.File("fax" + std::to_string(i) + ".g3n");
        WriteFileBytes(name, G4Tiff(i + 1));
        args.push_back(name);
    }
    fs::create_directory(dir.File("out"));
    args.insert(args.end(), {"-o", dir.File("out") + "/"});
    const CliRun many = Cli(args);
    EXPECT_EQ(many.status, 0) << many.err;
    for (int i = 0; i < 5; ++i) {
        ScratchFolder scratch;
        FaxDocument doc;
        doc.SetScratchFolder(scratch);
        ASSERT_EQ(doc.Open(dir.File("out/fax" + std::to_string(i) + ".tif"), kKindTiff), 0);
        EXPECT_EQ(doc.pageCount, i + 1);
    }

    args.back() = dir.File("fax.tif");  // not a folder
    const CliRun notFolder = Cli(args);
    EXPECT_EQ(notFolder.status, 1);
    EXPECT_TRUE(Contains(notFolder.err, "not a folder")) << notFolder.err;

    const CliRun onto = Cli({"convert", "--format", "tiff", dir.File("fax0.g3n"), "-o", dir.File("fax0.g3n")});
    EXPECT_EQ(onto.status, 1);
    EXPECT_TRUE(Contains(onto.err, "overwrite")) << onto.err;
}

// A PCX page 64 pixels wide and 4 rows high of that depth, every line
// byte 0x0F, with a plain 128-byte header.
std::vector<uint8_t> PcxPage(uint8_t bitsPerPixel, uint8_t planes) {
    const int bytesPerLine = 64 * bitsPerPixel / 8;
    std::vector<uint8_t> b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = bitsPerPixel;
    // PCX states the last column and row, counted from 0, so 63 and 3 mean 64 x 4 pixels.
    PutLe16(&b[8], 63);
    PutLe16(&b[10], 3);
    PutLe16(&b[12], 200);
    PutLe16(&b[14], 200);
    b[65] = planes;
    PutLe16(&b[66], static_cast<uint16_t>(bytesPerLine));
    // Each row is stored as one line per plane, so three planes make 12 lines.
    for (int line = 0; line < 4 * planes; ++line) {
        // A PCX run is a count byte with its top two bits set, then the value, and the six bits
        // left hold at most 63. A 64-byte line therefore takes two runs, FF 0F and C1 0F, and an
        // 8-byte line takes one, C8 0F.
        for (int left = bytesPerLine; left > 0; left -= 63) {
            b.push_back(static_cast<uint8_t>(0xC0 + std::min(left, 63)));
            b.push_back(0x0F);
        }
    }
    return b;
}

// Lays out a DCX file: an identifier, a table of 32-bit page offsets and the pages one after
// another. The table has one entry more than there are pages, and that entry stays 0 to end the
// list.
std::vector<uint8_t> DcxFile(const std::vector<std::vector<uint8_t>>& pages) {
    std::vector<uint8_t> b(4 + 4 * (pages.size() + 1), 0);
    PutLe32(&b[0], 987654321);
    for (size_t i = 0; i < pages.size(); ++i) {
        // The offset is the file's length before the page is added, so this has to come before the
        // insert. With two pages the table ends at byte 16, which is the first offset; a 1-bit
        // page is 128 + 4 x 2 = 136 bytes, so the second is 152.
        PutLe32(&b[4 + 4 * i], static_cast<uint32_t>(b.size()));
        b.insert(b.end(), pages[i].begin(), pages[i].end());
    }
    return b;
}

// A grey or colour PCX page in a DCX file gives no page, and every
// command says which page it is and what depth it has.
TEST(Cli, DcxPagesThatAreNotFaxPagesAreNamed) {
    TempDir dir;
    WriteFileBytes(dir.File("mixed.dcx"), DcxFile({PcxPage(1, 1), PcxPage(8, 1), PcxPage(8, 3), PcxPage(1, 1)}));
    WriteFileBytes(dir.File("grey.dcx"), DcxFile({PcxPage(8, 1), PcxPage(1, 1)}));
    const std::string grey = "page 2 is a PCX page of 8 bits per pixel in 1 plane, not a 1-bit fax page";
    const std::string colour = "page 3 is a PCX page of 8 bits per pixel in 3 planes, not a 1-bit fax page";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> err;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {{"info", dir.File("grey.dcx")},
         1,
         {"grey.dcx: holds no decodable page (DCX): page 1 is a PCX page of 8 bits per pixel in 1 plane, "
          "not a 1-bit fax page"},
         {}},
        {{"render", "--page", "2", dir.File("mixed.dcx"), "-o", dir.File("p2.pbm")}, 1, {"mixed.dcx: " + grey}, {}},
        {{"render", "--page", "3", dir.File("mixed.dcx"), "-o", dir.File("p3.pbm")}, 1, {"mixed.dcx: " + colour}, {}},
        {{"info", "--all", dir.File("mixed.dcx")},
         0,
         {},
         {"page 1: 64 x 4 pixels",
          "page 2: no page, it is a PCX page of 8 bits per pixel in 1 plane, not a 1-bit fax page",
          "page 3: no page, it is a PCX page of 8 bits per pixel in 3 planes", "page 4: 64 x 4 pixels"}},
        {{"info", "--all", "--json", dir.File("mixed.dcx")},
         0,
         {},
         {"\"problem\": \"a PCX page of 8 bits per pixel in 3 planes, not a 1-bit fax page\"}"}},
        // Written without two of its pages: status 3.
        {{"convert", dir.File("mixed.dcx"), "-o", dir.File("mixed.tif")},
         3,
         {"mixed.dcx: " + grey + "; it is left out of the conversion",
          "mixed.dcx: " + colour + "; it is left out of the conversion"},
         {}},
        {{"convert", dir.File("grey.dcx"), "-o", dir.File("grey.tif")},
         1,
         {"grey.dcx: holds no decodable page (DCX): page 1 is a PCX page of 8 bits"},
         {}},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back() << " " << r.err;
        for (const std::string& e : c.err) EXPECT_TRUE(Contains(r.err, e)) << e << " in " << r.err;
        for (const std::string& o : c.out) EXPECT_TRUE(Contains(r.out, o)) << o << " in " << r.out;
    }
    // The good pages only are converted; the JSON of the good ones has no problem.
    const CliRun json = Cli({"info", "--json", dir.File("mixed.dcx")});
    EXPECT_FALSE(Contains(json.out, "problem")) << json.out;
    ScratchFolder scratch;
    FaxDocument doc;
    doc.SetScratchFolder(scratch);
    ASSERT_EQ(doc.Open(dir.File("mixed.tif"), kKindTiff), 0);
    EXPECT_EQ(doc.pageCount, 2);
    EXPECT_EQ(doc.page.width, 64);
    EXPECT_FALSE(fs::exists(dir.File("grey.tif")));
}

// A Kofax DS page holding `tiff`, with the record's other fields as usual.
KofaxDsPage KofaxPage(std::vector<uint8_t> tiff) {
    KofaxDsPage page;
    page.tiff = std::move(tiff);
    return page;
}

// Pages whose size is past what a page may hold give no page, and the
// command line says so in numbers, for the families whose headers can
// state such sizes.
TEST(Cli, PagesPastTheSizeLimitsAreNamed) {
    TempDir dir;
    const std::vector<uint8_t> someG4 = {0x00, 0x10, 0x01};
    TiffBuilder wide;
    wide.AddPage(FaxPage(70000, 10, 4, 10, {someG4}));
    TiffBuilder huge;
    // Narrower than the 65535 limit, so that it is the raster's size and not the width that is
    // refused.
    huge.AddPage(FaxPage(60000, 80000, 4, 80000, {someG4}));
    KofaxDsLayout kofax;
    kofax.pages.push_back(KofaxPage(wide.Build()));
    const std::string wider = "70000 x 10 pixels, wider than the 65535 pixels a page may be";
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string family;
        std::string why;
    };
    // The largest signed 32-bit height checks that the size is worked out in more than 32 bits:
    // 216 bytes a row times 2147483647 rows come to 442368 MB.
    const Case cases[] = {
        {"wide.tif", wide.Build(), "TIFF", wider},
        {"huge.tif", huge.Build(), "TIFF",
         "60000 x 80000 pixels, a raster of 573 MB, more than the 512 MB a page may hold"},
        {"wide.bmp", BmpOfSize(70000, 10), "BMP bitmap", wider},
        {"tall.ed", BuildXeroxEd(1728, 0x7FFFFFFF, 200, someG4), "Xerox EDMICS MMR",
         "1728 x 2147483647 pixels, a raster of 442368 MB, more than the 512 MB"},
        {"wide.ds", BuildKofaxDs(kofax), "Kofax DS", wider},
    };
    for (const Case& c : cases) {
        WriteFileBytes(dir.File(c.name), c.bytes);
        const CliRun r = Cli({"info", dir.File(c.name)});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_TRUE(Contains(r.err, "holds no decodable page (" + c.family + "): page 1 is " + c.why))
            << c.name << ": " << r.err;
    }
    // A page within the limits says nothing of them.
    WriteFileBytes(dir.File("fine.tif"), G4Tiff(1));
    EXPECT_FALSE(Contains(Cli({"info", dir.File("fine.tif")}).err, "page"));
}

// A file with more pages than a walk lists gives the pages it lists, and
// the command line says that there were more.
TEST(Cli, FilesPastThePageLimitSaySo) {
    TempDir dir;
    const std::string more = "holds more than 1024 pages; only the first 1024 are read";
    // Six pages past the limit of 1024. This is a warning, not a failure: the status is 0 and the
    // pages up to the limit are still used.
    WriteFileBytes(dir.File("long.tif"), G4Tiff(1030));
    const CliRun info = Cli({"info", dir.File("long.tif")});
    EXPECT_EQ(info.status, 0);
    EXPECT_TRUE(Contains(info.out, "1024 pages")) << info.out;
    EXPECT_TRUE(Contains(info.err, "long.tif: " + more)) << info.err;

    KofaxDsLayout kofax;
    kofax.pages.assign(1030, KofaxPage(G4Tiff(1)));
    WriteFileBytes(dir.File("long.ds"), BuildKofaxDs(kofax));
    const CliRun convert = Cli({"convert", dir.File("long.ds"), "-o", dir.File("long-ds.tif")});
    EXPECT_EQ(convert.status, 0) << convert.err;
    EXPECT_TRUE(Contains(convert.err, "long.ds: " + more)) << convert.err;
    // The converted file holds exactly the 1024 pages that were read, so reading it gives no
    // warning and standard error stays empty.
    const CliRun converted = Cli({"info", dir.File("long-ds.tif")});
    EXPECT_TRUE(Contains(converted.out, "1024 pages")) << converted.out;
    EXPECT_EQ(converted.err, "");

    // The boundary itself: 1024 pages are all read, so nothing may be said of more.
    kofax.pages.resize(1024);
    WriteFileBytes(dir.File("full.ds"), BuildKofaxDs(kofax));
    EXPECT_FALSE(Contains(Cli({"info", dir.File("full.ds")}).err, "more than")) << "exactly 1024 pages";
}

// Headerless fax data of 120 rows from pattern seed 9. reversed asks the encoder for bit order 2,
// least significant bit first, and the rest is left at the encoder's defaults.
std::vector<uint8_t> RawG3(int width, bool reversed) {
    EncodeOptions o;
    o.bitOrder = reversed ? 2 : 1;
    return Encode(PatternRows(width, 120, 9), o);
}

// Files converted into one folder never share an output, which the
// workers would write over each other at once.
TEST(Cli, ConvertIntoAFolderGivesEachFileItsOwnOutput) {
    TempDir dir;
    fs::create_directories(dir.File("a"));
    fs::create_directories(dir.File("b"));
    fs::create_directories(dir.File("out"));
    WriteFileBytes(dir.File("a/fax.raw"), RawG3(1728, false));
    KofaxDsLayout kofax;
    kofax.pages.push_back(KofaxPage(G4Tiff(2)));
    WriteFileBytes(dir.File("a/fax.ds"), BuildKofaxDs(kofax));
    WriteFileBytes(dir.File("b/fax.raw"), RawG3(1728, true));
    WriteFileBytes(dir.File("a/other.raw"), RawG3(1728, false));
    const CliRun r = Cli({"convert", dir.File("a/fax.raw"), dir.File("a/fax.ds"), dir.File("b/fax.raw"),
                          dir.File("a/other.raw"), "-o", dir.File("out")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "b/fax.raw: has the same name as another file to convert")) << r.err;
    EXPECT_FALSE(Contains(r.err, "a/fax.raw")) << r.err;
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir.File("out"))) written.insert(entry.path().filename());
    EXPECT_EQ(written, (std::set<std::string>{"fax.raw.tif", "fax.ds.tif", "other.tif"}));
    ScratchFolder scratch;
    FaxDocument doc;
    doc.SetScratchFolder(scratch);
    ASSERT_EQ(doc.Open(dir.File("out/fax.ds.tif"), kKindTiff), 0);
    EXPECT_EQ(doc.pageCount, 1);
    EXPECT_EQ(doc.page.width, 300);
}

// Every command keeps its scratch files in a private folder of its own
// and takes it away again: nothing is left in the runtime or temporary
// folder, whether it came from a raw file (decoded rows on disk), a
// Kofax DS file (pages unpacked to a file) or a conversion into a folder.
TEST(Cli, LeavesNothingInTheScratchPlaces) {
    TempDir dir;
    const std::string runtime = dir.File("runtime");
    const std::string temp = dir.File("temp");
    fs::create_directory(runtime);
    fs::create_directory(temp);
    // Owner-only access makes the runtime folder private, which is the case in which the tool is
    // expected to use it.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    WriteFileBytes(dir.File("fax.raw"), RawG3(1728, false));
    KofaxDsLayout kofax;
    kofax.pages.assign(2, KofaxPage(G4Tiff(1)));
    WriteFileBytes(dir.File("fax.ds"), BuildKofaxDs(kofax));
    fs::create_directory(dir.File("out"));
    const std::vector<std::vector<std::string>> runs = {
        {"info", "--all", dir.File("fax.raw")},
        {"render", "--all", dir.File("fax.ds"), "-o", dir.File("out/page.pbm")},
        {"convert", dir.File("fax.raw"), "-o", dir.File("out/raw.tif")},
        {"convert", dir.File("fax.raw"), dir.File("fax.ds"), "-o", dir.File("out")},
        {"info", dir.File("missing.raw")},
    };
    // TMPDIR is set in both rounds and only the runtime variable changes, from the private folder
    // to one that does not exist. Both folders are checked each time, whichever was in use.
    for (const std::string& base : {runtime, temp}) {
        // With a private runtime folder it is used; without one the
        // temporary folder is.
        const std::vector<std::string> environment = {
            "TMPDIR=" + temp, base == runtime ? "XDG_RUNTIME_DIR=" + runtime : "XDG_RUNTIME_DIR=" + dir.File("none")};
        for (const auto& args : runs) {
            const CliRun r = Cli(args, environment);
            EXPECT_EQ(r.status, args.back() == dir.File("missing.raw") ? 1 : 0) << args[0] << ": " << r.err;
            // Checked after each run rather than at the end, so a leftover is put down to the
            // command that made it. The last run fails on a missing file, which covers cleaning up
            // after an error.
            EXPECT_TRUE(fs::is_empty(runtime)) << args[0] << " " << args.back();
            EXPECT_TRUE(fs::is_empty(temp)) << args[0] << " " << args.back();
        }
    }
    EXPECT_TRUE(fs::exists(dir.File("out/raw.tif")));
    EXPECT_TRUE(fs::exists(dir.File("out/fax.raw.tif")));
    EXPECT_TRUE(fs::exists(dir.File("out/fax.ds.tif")));
}

// The detection options reach the document's settings: each one changes
// what is found in a headerless file.
TEST(Cli, DetectionOptionsChangeWhatRawFilesShow) {
    TempDir dir;
    WriteFileBytes(dir.File("lsb.g3"), RawG3(1728, true));
    WriteFileBytes(dir.File("wide.g3"), RawG3(1800, false));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string shown;
    };
    const Case cases[] = {
        {{"info", dir.File("lsb.g3")}, 0, "1728 x 120 pixels"},
        {{"info", dir.File("lsb.g3")}, 0, "Group 3 1D, bits least significant first"},
        {{"info", "--bit-order", "lsb", dir.File("lsb.g3")}, 0, "bits least significant first"},
        {{"info", "--bit-order", "msb", dir.File("lsb.g3")}, 1, "no decodable page"},
        // 120 lines cannot make 500 in a row: the coding is found at a
        // lower threshold, and said to be a guess.
        {{"info", "--threshold", "500", dir.File("lsb.g3")},
         0,
         "low-confidence guess: it held for 62 good lines in a row"},
        {{"info", dir.File("wide.g3")}, 0, "1800 x 120 pixels"},
        {{"info", "--standard-widths-only", dir.File("wide.g3")}, 1, "no decodable page"},
        {{"info", "--min-width", "1800", dir.File("wide.g3")}, 1, "no decodable page"},
        // A4 pages at 196 lines per inch: slices of 2288 rows, shown as 200.
        {{"info", "--yres", "196", dir.File("lsb.g3")}, 0, "200 x 200 dots per inch"},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1] << " " << r.err;
        EXPECT_TRUE(Contains(c.status == 0 ? r.out : r.err, c.shown)) << r.out << r.err;
    }
}

// A Bitware page of text-like rows under a white margin, coded Group 3.
BitwarePageLayout BitwarePage(uint32_t seed) {
    PixelRows rows = BlankRows(1728, 32);
    const PixelRows body = PatternRows(1728, 88, seed);
    rows.insert(rows.end(), body.begin(), body.end());
    return {1728, static_cast<uint16_t>(rows.size()), Encode(rows, EncodeOptions{})};
}

// Bytes that no detection takes for a fax page.
BitwarePageLayout BitwareNoise() { return {1728, 120, std::vector<uint8_t>(500, 0x5A)}; }

// convert's status tells whether the output holds every page: 0 when it
// does, 3 when some pages are left out (each named), 1 when nothing could
// be written; a run into a folder gives the worst of its files.
TEST(Cli, ConvertStatusSaysWhetherEveryPageWasWritten) {
    TempDir dir;
    WriteFileBytes(dir.File("good.bfx"), BuildBitwareFile({BitwarePage(1), BitwarePage(2), BitwarePage(3)}));
    WriteFileBytes(dir.File("holes.bfx"),
                   BuildBitwareFile({BitwarePage(1), BitwareNoise(), BitwarePage(3), BitwareNoise()}));
    WriteFileBytes(dir.File("noise.bfx"), BuildBitwareFile({BitwareNoise(), BitwareNoise()}));
    fs::create_directory(dir.File("out"));
    struct Case {
        std::vector<std::string> inputs;
        std::string output;
        int status;
        std::vector<std::string> said;
        int pages;  // in the output of the first input; -1 for none
    };
    const std::string noCoding =
        " is in a coding that cannot be found: no Group 3 or Group 4 reading of its 500 bytes "
        "holds up; it is left out of the conversion";
    const Case cases[] = {
        {{"good.bfx"}, "good.tif", 0, {}, 3},
        {{"holes.bfx"}, "holes.tif", 3, {"holes.bfx: page 2" + noCoding, "holes.bfx: page 4" + noCoding}, 2},
        {{"noise.bfx"}, "noise.tif", 1, {"noise.bfx: holds no decodable page"}, -1},
        {{"good.bfx", "holes.bfx"}, "out/", 3, {"holes.bfx: page 2" + noCoding}, 3},
        {{"good.bfx", "holes.bfx", "noise.bfx"}, "out/", 1, {"noise.bfx: holds no decodable page"}, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"convert"};
        for (const std::string& input : c.inputs) args.push_back(dir.File(input));
        args.insert(args.end(), {"-o", dir.File(c.output)});
        const CliRun r = Cli(args);
        const std::string what = c.inputs.back() + " -o " + c.output;
        EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
        for (const std::string& line : c.said) EXPECT_TRUE(Contains(r.err, line)) << line << " in " << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "") << what;
        }
        const std::string written =
            c.output == "out/" ? dir.File("out/" + fs::path(c.inputs[0]).stem().string() + ".tif") : dir.File(c.output);
        if (c.pages < 0) {
            EXPECT_FALSE(fs::exists(written)) << what;
            continue;
        }
        ScratchFolder scratch;
        FaxDocument doc;
        doc.SetScratchFolder(scratch);
        ASSERT_EQ(doc.Open(written, kKindTiff), 0) << what;
        EXPECT_EQ(doc.pageCount, c.pages) << what;
    }
    EXPECT_TRUE(Contains(Cli({"--help"}).out, "3 convert wrote its output without some of"));
}

// No output of a run is written over a file of the run, under its own
// name or through a symbolic or hard link planted where a page file or
// a folder output goes: the run refuses it, names it, and every source
// is as it was.
// An output that cannot be made says what the system said of it, for a
// conversion and for a rendered page alike.
TEST(Cli, OutputsThatCannotBeMadeSayWhy) {
    TempDir dir;
    WriteFileBytes(dir.File("good.bfx"), BuildBitwareFile({BitwarePage(1)}));
    const std::string why = "cannot be written: no new file can be made in its folder: No such file or directory";
    const std::vector<std::vector<std::string>> runs = {
        {"convert", dir.File("good.bfx"), "-o", dir.File("nowhere/good.tif")},
        {"render", dir.File("good.bfx"), "-o", dir.File("nowhere/good.pbm")},
    };
    for (const std::vector<std::string>& args : runs) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_TRUE(Contains(r.err, why)) << r.err;
    }
}

TEST(Cli, ConvertNeverWritesOverItsInputs) {
    TempDir dir;
    const std::vector<uint8_t> bitware = BuildBitwareFile({BitwarePage(1), BitwarePage(2), BitwarePage(3)});
    WriteFileBytes(dir.File("fax.bfx"), bitware);
    const std::vector<uint8_t> other = BuildBitwareFile({BitwarePage(4)});
    WriteFileBytes(dir.File("other.bfx"), other);
    fs::create_directory(dir.File("links"));
    fs::create_symlink(dir.File("fax.bfx"), dir.File("links/fax002.tif"));
    fs::create_directory(dir.File("hard"));
    fs::create_hard_link(dir.File("fax.bfx"), dir.File("hard/fax001.tif"));
    fs::create_directory(dir.File("out"));
    fs::create_symlink(dir.File("other.bfx"), dir.File("out/fax.tif"));
    struct Case {
        std::vector<std::string> args;
        std::string named;  // the output refused
    };
    const Case cases[] = {
        {{"--split", dir.File("fax.bfx"), "-o", dir.File("links/fax.tif")}, dir.File("links/fax002.tif")},
        {{"--split", dir.File("fax.bfx"), "-o", dir.File("hard/fax.tif")}, dir.File("hard/fax001.tif")},
        {{dir.File("fax.bfx"), dir.File("other.bfx"), "-o", dir.File("out")}, dir.File("out/fax.tif")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, 1) << c.named << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, "the output " + c.named + " would overwrite ")) << r.err;
        EXPECT_EQ(ReadFileBytes(dir.File("fax.bfx")), bitware) << c.named;
        EXPECT_EQ(ReadFileBytes(dir.File("other.bfx")), other) << c.named;
    }
    // Nothing of a refused split was written, not even the pages before.
    EXPECT_FALSE(fs::exists(dir.File("links/fax001.tif")));
    EXPECT_FALSE(fs::exists(dir.File("hard/fax002.tif")));
    EXPECT_TRUE(fs::is_symlink(dir.File("links/fax002.tif")));
    // The other file of the folder run still went out.
    EXPECT_TRUE(fs::exists(dir.File("out/other.tif")));
    // With the permissions of any new file, not a temporary file's.
    WriteText(dir.File("fresh"), "");
    EXPECT_EQ(fs::status(dir.File("out/other.tif")).permissions(), fs::status(dir.File("fresh")).permissions());
}

// --split is for the families whose pages can go to files of their own;
// for the others the run says it writes one file.
TEST(Cli, SplitForAFamilyThatCannotSplitSaysSo) {
    TempDir dir;
    KofaxDsLayout kofax;
    kofax.pages.assign(2, KofaxPage(G4Tiff(1)));
    WriteFileBytes(dir.File("fax.ds"), BuildKofaxDs(kofax));
    WriteFileBytes(dir.File("fax.bfx"), BuildBitwareFile({BitwarePage(1), BitwarePage(2)}));
    const CliRun kofaxRun = Cli({"convert", "--split", dir.File("fax.ds"), "-o", dir.File("ds.tif")});
    EXPECT_EQ(kofaxRun.status, 0) << kofaxRun.err;
    EXPECT_TRUE(Contains(kofaxRun.err,
                         "fax.ds: --split does not apply: Kofax DS files cannot be split into pages; "
                         "it is converted to one file"))
        << kofaxRun.err;
    EXPECT_TRUE(fs::exists(dir.File("ds.tif")));
    EXPECT_FALSE(fs::exists(dir.File("ds001.tif")));
    const CliRun bitwareRun = Cli({"convert", "--split", dir.File("fax.bfx"), "-o", dir.File("bfx.tif")});
    EXPECT_EQ(bitwareRun.status, 0) << bitwareRun.err;
    EXPECT_EQ(bitwareRun.err, "");
    EXPECT_TRUE(fs::exists(dir.File("bfx002.tif")));
}

// A DCX file with 1025 page entries says, as every other family does,
// that only the first 1024 are read; 1024 entries say nothing.
TEST(Cli, DcxPastThePageLimitSaysSo) {
    TempDir dir;
    const std::vector<uint8_t> page = PcxPage(1, 1);
    WriteFileBytes(dir.File("long.dcx"), DcxFile(std::vector<std::vector<uint8_t>>(1025, page)));
    WriteFileBytes(dir.File("full.dcx"), DcxFile(std::vector<std::vector<uint8_t>>(1024, page)));
    const CliRun info = Cli({"info", dir.File("long.dcx")});
    EXPECT_EQ(info.status, 0);
    EXPECT_TRUE(Contains(info.out, "1024 pages")) << info.out;
    EXPECT_TRUE(Contains(info.err, "long.dcx: holds more than 1024 pages; only the first 1024 are read")) << info.err;
    const CliRun full = Cli({"info", dir.File("full.dcx")});
    EXPECT_TRUE(Contains(full.out, "1024 pages")) << full.out;
    EXPECT_EQ(full.err, "");
}

// Without the AWD converter on PATH an AWD file gives no page, and the
// message says what is missing.
TEST(Cli, AwdWithoutItsConverterSaysSo) {
    TempDir dir;
    WriteFileBytes(dir.File("fax.awd"), {1, 2, 3});
    fs::create_directory(dir.File("bin"));
    const CliRun r = Cli({"info", dir.File("fax.awd")}, {"PATH=" + dir.File("bin")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err,
                         "fax.awd: holds no decodable page (Microsoft AWD): the AWD converter AWDVSTUB.EXE is not on "
                         "PATH"))
        << r.err;
}

// A Zetafax file whose later page cannot be read is named as itself, not
// as a converted AWD file: its readable pages are written, the other is
// named with its reason, and the status says the output lacks a page.
TEST(Cli, ZetafaxCopyFailureNamesTheZetafaxFile) {
    TempDir dir;
    TiffBuilder b;
    EncodeOptions o;
    o.scheme = Scheme::kG4;
    b.AddPage(FaxPage(300, 40, 4, 40, {Encode(PatternRows(300, 40, 1), o)}));
    TiffPageLayout broken = FaxPage(300, 40, 4, 40, {Encode(PatternRows(300, 40, 2), o)});
    broken.omitStrips = true;
    b.AddPage(broken);
    WriteFileBytes(dir.File("fax.g3n"), b.Build());
    const CliRun r = Cli({"convert", dir.File("fax.g3n"), "-o", dir.File("out.tif")});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(Contains(r.err,
                         "fax.g3n: page 2 is unreadable: tag StripOffsets is missing; it is left out of the "
                         "conversion"))
        << r.err;
    EXPECT_FALSE(Contains(r.err, "AWD")) << r.err;
    const CliRun info = Cli({"info", dir.File("out.tif")});
    EXPECT_TRUE(Contains(info.out, "1 page")) << info.out;
}

// A PCX page of noise, 1728 x `rows`, which PackBits cannot shrink: its
// TIFF page is some 216 bytes a row.
std::vector<uint8_t> NoisyPcx(int rows) {
    std::vector<uint8_t> page(128, 0);
    page[0] = 0x0A;
    page[1] = 5;
    page[2] = 1;
    page[3] = 1;
    PutLe16(&page[8], 1727);
    PutLe16(&page[10], static_cast<uint16_t>(rows - 1));
    PutLe16(&page[12], 200);
    PutLe16(&page[14], 200);
    page[65] = 1;
    PutLe16(&page[66], 216);
    uint32_t noise = 12345;
    for (int i = 0; i < rows * 216; ++i) {
        noise = noise * 1103515245u + 12345u;
        page.push_back(0xC1);  // a run of one: every byte value is allowed
        page.push_back(static_cast<uint8_t>(noise >> 16));
    }
    return page;
}

// A tmpfs folder of `size`, taken away with the test; mounted only where
// the test may mount (as root), else mounted() is false.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& path, const std::string& size) : path_(path) {
        fs::create_directory(path_);
        mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A full disk fails the write, and the older output stays whole under
// its name, for convert (one file and split pages) and render alike.
TEST(Cli, AFullDiskLeavesOlderOutputsAsTheyWere) {
    TempDir dir;
    const SmallFileSystem small(dir.File("small"), "64k");
    if (!small.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root); FaxDocument's injected "
                        "write failure covers the case";
    WriteFileBytes(dir.File("big.dcx"), DcxFile({NoisyPcx(400)}));
    WriteFileBytes(dir.File("two.dcx"), DcxFile({PcxPage(1, 1), NoisyPcx(400)}));
    const std::string older = "an older file";
    for (const char* name : {"out.tif", "page.pbm", "two002.tif", "out.pdf", "two002.pdf", "merged.pdf", "merged.tif",
                             "page.png", "turned.tif"}) {
        WriteText(dir.File(std::string("small/") + name), older);
    }
    struct Case {
        std::vector<std::string> args;
        std::string kept;
    };
    const Case cases[] = {
        {{"convert", dir.File("big.dcx"), "-o", dir.File("small/out.tif")}, "out.tif"},
        {{"convert", "--split", dir.File("two.dcx"), "-o", dir.File("small/two.tif")}, "two002.tif"},
        {{"render", dir.File("big.dcx"), "-o", dir.File("small/page.pbm")}, "page.pbm"},
        {{"render", dir.File("big.dcx"), "-o", dir.File("small/page.png")}, "page.png"},
        {{"convert", "--rotate", "90", dir.File("big.dcx"), "-o", dir.File("small/turned.tif")}, "turned.tif"},
        {{"convert", dir.File("big.dcx"), "-o", dir.File("small/out.pdf")}, "out.pdf"},
        {{"convert", "--split", dir.File("two.dcx"), "-o", dir.File("small/two.pdf")}, "two002.pdf"},
        {{"convert", "--merge", dir.File("two.dcx"), dir.File("big.dcx"), "-o", dir.File("small/merged.pdf")},
         "merged.pdf"},
        {{"convert", "--merge", dir.File("two.dcx"), dir.File("big.dcx"), "-o", dir.File("small/merged.tif")},
         "merged.tif"},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, 1) << c.kept << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, "cannot be written: No space left on device")) << r.err;
        EXPECT_EQ(Slurp(dir.File("small/" + c.kept)), older) << c.kept;
        for (const std::string& name : NamesIn(dir.File("small"))) {
            EXPECT_NE(name[0], '.') << "a temporary file is left: " << name;
        }
    }
}

// A child quillon-cli whose process id the test holds.
pid_t StartCli(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    std::vector<std::string> words = {QUILLON_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("TMPDIR=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0) env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A test run in the background may have these ignored, and an ignored
    // signal is left ignored by the program, as nohup expects.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, number);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) child = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

bool HasTemporaryOutput(const std::string& folder) {
    for (const std::string& name : NamesIn(folder)) {
        if (name.rfind(".out.tif.", 0) == 0) return true;
    }
    return false;
}

// Ctrl-C, SIGTERM or SIGHUP in the middle of a conversion ends the run
// with that signal and takes away its scratch folder and its unfinished
// output; the older output is as it was.
TEST(Cli, ASignalMidConversionLeavesNoScratchAndNoPartialOutput) {
    TempDir dir;
    const std::string temp = dir.File("temp");
    fs::create_directory(temp);
    fs::create_directory(dir.File("out"));
    EncodeOptions o;
    const std::vector<uint8_t> page = Encode(PatternRows(1728, 4000, 7), o);
    std::vector<uint8_t> raw;
    for (int i = 0; i < 40; ++i) raw.insert(raw.end(), page.begin(), page.end());
    WriteFileBytes(dir.File("big.raw"), raw);
    ASSERT_EQ(Cli({"convert", dir.File("big.raw"), "-o", dir.File("whole.tif")}).status, 0);
    // What info says of a whole output, less the time it was written.
    const auto described = [](const std::string& path) {
        return std::regex_replace(Cli({"info", path}).out, std::regex("  DateTime: [^\n]*\n"), "");
    };
    const std::string whole =
        std::regex_replace(described(dir.File("whole.tif")), std::regex("whole\\.tif"), "out/out.tif");
    fs::remove(dir.File("whole.tif"));
    const std::string older = "an older file";
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string name = strsignal(number);
        WriteText(dir.File("out/out.tif"), older);
        bool caught = false;
        int status = 0;
        // The run may end before it is caught writing; a few tries catch it.
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            const pid_t child = StartCli({"convert", dir.File("big.raw"), "-o", dir.File("out/out.tif")},
                                         {"TMPDIR=" + temp, "XDG_RUNTIME_DIR=" + dir.File("none")});
            ASSERT_GT(child, 0);
            bool ended = false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!ended && std::chrono::steady_clock::now() < deadline) {
                if (HasTemporaryOutput(dir.File("out")) && !fs::is_empty(temp)) {
                    kill(child, SIGSTOP);
                    caught = HasTemporaryOutput(dir.File("out"));
                    break;
                }
                ended = waitpid(child, &status, WNOHANG) == child;
            }
            if (!ended) {
                kill(child, caught ? number : SIGKILL);
                kill(child, SIGCONT);
                ASSERT_EQ(waitpid(child, &status, 0), child);
            }
            if (!caught) {
                // Finished, or killed before it began writing: start again.
                WriteText(dir.File("out/out.tif"), older);
                for (const auto& entry : fs::directory_iterator(temp)) fs::remove_all(entry.path());
            }
        }
        ASSERT_TRUE(caught) << name << ": the conversion was never caught writing its output";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << name << ": " << status;
        EXPECT_TRUE(fs::is_empty(temp)) << name << ": the scratch folder is left";
        EXPECT_EQ(NamesIn(dir.File("out")), std::set<std::string>{"out.tif"}) << name;
        // The signal may land on another thread in the moment the writer
        // gives the finished file its name; then the name holds the whole
        // new output, never a part of it.
        const std::string kept = Slurp(dir.File("out/out.tif"));
        if (kept != older) {
            EXPECT_EQ(described(dir.File("out/out.tif")), whole) << name << ": a partial output";
        }
    }
}

// What an encode run left at its output path.
enum class Made { kNothing, kTiff, kRaw };

// Lets GoogleTest print the name of the outcome when a comparison fails, in place of the raw value
// of the enum.
std::ostream& operator<<(std::ostream& os, Made m) {
    return os << (m == Made::kNothing ? "nothing" : m == Made::kTiff ? "a TIFF file" : "raw data");
}

// Judges the output by its content, not its name: no bytes is nothing, a little-endian TIFF header
// is a TIFF, and whatever else is there counts as raw data. A big-endian TIFF would count as raw
// too.
Made WhatWasMade(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    if (bytes.empty()) return Made::kNothing;
    const bool tiff = bytes.size() > 8 && bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0;
    return tiff ? Made::kTiff : Made::kRaw;
}

// A private folder an encode run made for its output and did not take away.
bool ScratchLeftIn(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        // rfind with start 0 matches only at the beginning of the name, so this is a prefix test.
        if (entry.path().filename().string().rfind(".quillon-cli-", 0) == 0) return true;
    }
    return false;
}

// Good and bad inputs for encode, in `dir`.
void MakeEncodeInputs(const TempDir& dir) {
    const PixelRows rows = PatternRows(300, 40, 5);
    ASSERT_TRUE(WritePbm(dir.File("page.pbm"), rows));
    ASSERT_TRUE(WritePbm(dir.File("plain.pbm"), rows, true));
    auto cut = ReadFileBytes(dir.File("page.pbm"));
    cut.resize(cut.size() / 2);
    WriteFileBytes(dir.File("cut.pbm"), cut);
    WriteText(dir.File("huge.pbm"), std::string("P4\n100000 100000\n") + std::string(64, '\0'));
    // 65535 is the widest page allowed, so the width passes and the size is refused: 8192 bytes a
    // row times 70000 rows is 546.9 MB, over the 512 MB limit.
    WriteText(dir.File("tall.pbm"), std::string("P4\n65535 70000\n") + std::string(64, '\0'));
    // Within the bounds (450 MB), but the file holds a few bytes of it.
    WriteText(dir.File("short.pbm"), std::string("P4\n60000 60000\n") + std::string(64, '\0'));
    WriteText(dir.File("bad-plain.pbm"), "P1\n2 2\n0 1\n1 7\n");
    WriteText(dir.File("no-size.pbm"), "P4\n# a comment and no size\n");
    WriteText(dir.File("grey.pgm"), std::string("P5\n2 2\n255\n") + std::string(4, '\x80'));
    WriteText(dir.File("notes.txt"), "not an image\n");
    WriteText(dir.File("empty.pbm"), "");
    WriteFileBytes(dir.File("fax.tif"), G4Tiff(1));
    ASSERT_EQ(Cli({"render", dir.File("fax.tif"), "-o", dir.File("page.png")}).status, 0);
    auto png = ReadFileBytes(dir.File("page.png"));
    png.resize(png.size() / 2);
    WriteFileBytes(dir.File("cut.png"), png);
    fs::create_directory(dir.File("folder"));
}

TEST(CliEncode, CommandLinesGiveTheirOutputOrOneReason) {
    TempDir dir;
    MakeEncodeInputs(dir);
    const auto F = [&](const std::string& name) { return dir.File(name); };
    const std::string page = F("page.pbm");
    struct Case {
        std::vector<std::string> args;  // after "encode"; the output follows "-o"
        int status;
        Made made;
        std::string err;  // part of the message
    };
    const Case cases[] = {
        // Outputs, the coding from the extension or given.
        {{page, "-o", F("a.tif")}, 0, Made::kTiff, ""},
        {{page, "-o", F("b.TIFF")}, 0, Made::kTiff, ""},
        {{page, "-o", F("c.g3")}, 0, Made::kRaw, ""},
        {{page, "-o", F("d.g4")}, 0, Made::kRaw, ""},
        {{"--coding", "mh", page, "-o", F("e.tif")}, 0, Made::kTiff, ""},
        {{"--coding", "mhw", "--bit-order", "lsb", page, "-o", F("f.tif")}, 0, Made::kTiff, ""},
        {{"--coding", "g3", "--align-eol", page, "-o", F("g.tif")}, 0, Made::kTiff, ""},
        {{"--coding", "g32d", "--k", "3", "--resolution", "204x98", page, "-o", F("h.tif")}, 0, Made::kTiff, ""},
        {{"--coding", "mh", page, "-o", F("i.g3")}, 0, Made::kRaw, ""},
        {{"--coding", "g32d", "--align-eol", page, "-o", F("j.g3")}, 0, Made::kRaw, ""},
        {{F("plain.pbm"), "-o", F("k.tif")}, 0, Made::kTiff, ""},
        {{F("page.png"), "-o", F("l.g4")}, 0, Made::kRaw, ""},
        // Usage errors.
        {{"--coding", "g4", page, "-o", F("u1.g3")},
         2,
         Made::kNothing,
         "a .g3 file takes --coding mh, mhw, g3 or g32d"},
        {{"--coding", "g3", page, "-o", F("u2.g4")}, 2, Made::kNothing, "a .g4 file takes --coding g4 only"},
        {{"--coding", "mh", page, "-o", F("u3.g4")}, 2, Made::kNothing, "--coding g4 only"},
        {{page, "-o", F("u4.png")}, 2, Made::kNothing, "encode writes OUT.tif, OUT.tiff, OUT.g3 or OUT.g4"},
        {{page, "-o", F("u5")}, 2, Made::kNothing, "OUT.g4"},
        {{"--k", "2", page, "-o", F("u6.tif")}, 2, Made::kNothing, "--k goes with --coding g32d only"},
        {{"--coding", "g32d", "--k", "0", page, "-o", F("u7.tif")}, 2, Made::kNothing, "--k needs a number from 1"},
        {{"--align-eol", page, "-o", F("u8.tif")}, 2, Made::kNothing, "--align-eol goes with --coding g3 or g32d"},
        {{"--coding", "mhw", "--align-eol", page, "-o", F("u9.tif")}, 2, Made::kNothing, "--align-eol"},
        {{"--bit-order", "auto", page, "-o", F("u10.tif")}, 2, Made::kNothing, "--bit-order msb or lsb"},
        {{"--resolution", "204", page, "-o", F("u11.tif")}, 2, Made::kNothing, "--resolution takes XxY"},
        {{"--resolution", "0x98", page, "-o", F("u12.tif")}, 2, Made::kNothing, "--resolution takes XxY"},
        {{"--resolution", "204x65536", page, "-o", F("u13.tif")}, 2, Made::kNothing, "--resolution takes XxY"},
        {{"--coding", "g5", page, "-o", F("u14.tif")}, 2, Made::kNothing, "--coding takes"},
        {{page}, 2, Made::kNothing, "encode takes one IN.pbm or IN.png and -o OUT"},
        {{page, F("plain.pbm"), "-o", F("u15.tif")}, 2, Made::kNothing, "encode takes one"},
        // Inputs that give no image, and outputs that cannot be.
        {{F("missing.pbm"), "-o", F("x1.tif")}, 1, Made::kNothing, "missing.pbm: cannot be opened"},
        {{F("notes.txt"), "-o", F("x2.tif")}, 1, Made::kNothing, "notes.txt: is not a PBM or PNG image"},
        {{F("empty.pbm"), "-o", F("x3.tif")}, 1, Made::kNothing, "empty.pbm: is empty"},
        {{F("cut.pbm"), "-o", F("x4.tif")}, 1, Made::kNothing, "cut.pbm: is truncated"},
        {{F("huge.pbm"), "-o", F("x5.tif")},
         1,
         Made::kNothing,
         "huge.pbm: is 100000 x 100000 pixels, wider than the 65535 pixels a page may be"},
        {{F("tall.pbm"), "-o", F("x6.g4")},
         1,
         Made::kNothing,
         "tall.pbm: is 65535 x 70000 pixels, a raster of 547 MB, more than the 512 MB a page may hold"},
        {{F("short.pbm"), "-o", F("x7.tif")}, 1, Made::kNothing, "short.pbm: is truncated"},
        {{F("bad-plain.pbm"), "-o", F("x8.tif")}, 1, Made::kNothing, "bad-plain.pbm: is damaged: row 2"},
        {{F("no-size.pbm"), "-o", F("x9.tif")}, 1, Made::kNothing, "no-size.pbm: is truncated: its PBM header"},
        {{F("grey.pgm"), "-o", F("x10.tif")}, 1, Made::kNothing, "grey.pgm: is a PGM, PPM or PAM image"},
        {{F("cut.png"), "-o", F("x11.tif")}, 1, Made::kNothing, "cut.png: is truncated"},
        {{F("fax.tif"), "-o", F("x12.g4")}, 1, Made::kNothing, "fax.tif: is not a PBM or PNG image"},
        {{F("folder"), "-o", F("x13.tif")}, 1, Made::kNothing, "folder: is a folder"},
        {{page, "-o", F("nowhere/x14.tif")},
         1,
         Made::kNothing,
         "nowhere/x14.tif: cannot be written there (No such file or directory)"},
        {{page, "-o", F("folder.tif")}, 0, Made::kTiff, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"encode"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = Cli(args);
        std::string output;
        for (size_t i = 0; i + 1 < c.args.size(); ++i) {
            if (c.args[i] == "-o") output = c.args[i + 1];
        }
        const std::string what = c.args.back() + " " + std::to_string(c.status);
        EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
        if (!output.empty()) {
            EXPECT_EQ(WhatWasMade(output), c.made) << what;
        }
        if (c.status == 0) {
            EXPECT_EQ(r.err, "") << what;
        }
        if (c.status == 1) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
            EXPECT_EQ(r.err.rfind("quillon-cli: ", 0), 0u) << r.err;
        }
        if (c.status == 2) {
            EXPECT_TRUE(EndsWith(r.err, "\nTry 'quillon-cli --help'.\n")) << what;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << what;
        }
        EXPECT_TRUE(Contains(r.err, c.err)) << c.err << " in " << r.err;
    }
    EXPECT_FALSE(ScratchLeftIn(dir.path()));
    // encode's options belong to encode.
    const CliRun info = Cli({"info", "--k", "2", F("fax.tif")});
    EXPECT_EQ(info.status, 2);
    EXPECT_TRUE(Contains(info.err, "--k is an option of encode only")) << info.err;
    EXPECT_TRUE(Contains(Cli({"--help"}).out, "quillon-cli encode [--coding mh|mhw|g3|g32d|g4]"));
}

// The output is the input, under its own name or another one: nothing is
// written, and the input is as it was.
TEST(CliEncode, RefusesToWriteOverItsInput) {
    TempDir dir;
    ASSERT_TRUE(WritePbm(dir.File("page.pbm"), PatternRows(64, 8, 2)));
    const auto before = ReadFileBytes(dir.File("page.pbm"));
    fs::create_symlink(dir.File("page.pbm"), dir.File("link.g4"));
    fs::create_hard_link(dir.File("page.pbm"), dir.File("hard.tif"));
    fs::copy_file(dir.File("page.pbm"), dir.File("pbm.g3"));
    for (const auto& [input, output] : std::vector<std::pair<std::string, std::string>>{
             {"page.pbm", "link.g4"}, {"page.pbm", "hard.tif"}, {"pbm.g3", "pbm.g3"}, {"link.g4", "./hard.tif"}}) {
        const CliRun r = Cli({"encode", dir.File(input), "-o", dir.File(output)});
        EXPECT_EQ(r.status, 1) << input << " -o " << output;
        EXPECT_TRUE(Contains(r.err, output + ": is the input file itself")) << r.err;
    }
    EXPECT_EQ(ReadFileBytes(dir.File("page.pbm")), before);
    EXPECT_EQ(ReadFileBytes(dir.File("pbm.g3")), before);
    // A tool that wrote a new file and renamed it into place would have replaced the link itself,
    // which the content check would miss.
    EXPECT_TRUE(fs::is_symlink(dir.File("link.g4")));
    EXPECT_FALSE(ScratchLeftIn(dir.path()));
}

// An existing output is replaced by a whole new file, or, when encoding
// fails, left exactly as it was.
TEST(CliEncode, AnOutputIsReplacedWholeOrNotAtAll) {
    TempDir dir;
    ASSERT_TRUE(WritePbm(dir.File("page.pbm"), PatternRows(300, 40, 4)));
    WriteText(dir.File("cut.pbm"), "P4\n300 40\n\x01\x02");
    for (const std::string name : {"out.tif", "out.g4"}) {
        WriteText(dir.File(name), "an older file");
        const CliRun failed = Cli({"encode", dir.File("cut.pbm"), "-o", dir.File(name)});
        EXPECT_EQ(failed.status, 1) << name;
        EXPECT_EQ(Slurp(dir.File(name)), "an older file") << name;
        const CliRun done = Cli({"encode", dir.File("page.pbm"), "-o", dir.File(name)});
        EXPECT_EQ(done.status, 0) << name << ": " << done.err;
        EXPECT_NE(Slurp(dir.File(name)), "an older file") << name;
    }
    const CliRun decoded =
        Cli({"decode", "--coding", "g4", "--width", "300", dir.File("out.g4"), "-o", dir.File("back.pbm")});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    PixelRows back;
    ASSERT_TRUE(ReadPbm(dir.File("back.pbm"), back));
    EXPECT_EQ(FirstDifference(PatternRows(300, 40, 4), back), "");
    EXPECT_FALSE(ScratchLeftIn(dir.path()));
    // The new file has the permissions of any new file, not the private
    // folder's or a temporary file's.
    WriteText(dir.File("fresh"), "");
    EXPECT_EQ(fs::status(dir.File("out.tif")).permissions(), fs::status(dir.File("fresh")).permissions());
    EXPECT_EQ(fs::status(dir.File("out.g4")).permissions(), fs::status(dir.File("fresh")).permissions());
}

// The raw data is the coding the options ask for, bit for bit: the
// tests' own encoder written from the code lists gives the same bytes,
// with K from the vertical resolution unless given.
TEST(CliEncode, RawOutputIsTheCodingAskedFor) {
    TempDir dir;
    const PixelRows rows = PatternRows(1728, 60, 3);
    ASSERT_TRUE(WritePbm(dir.File("page.pbm"), rows));
    ASSERT_TRUE(WritePbm(dir.File("plain.pbm"), rows, true));
    const auto With = [](Scheme scheme, int bitOrder = 1, int k = 4, bool aligned = false) {
        EncodeOptions o;
        o.scheme = scheme;
        o.bitOrder = bitOrder;
        o.k = k;
        o.byteAlignedEol = aligned;
        return o;
    };
    struct Case {
        std::vector<std::string> options;
        std::string output;
        EncodeOptions expected;
    };
    const Case cases[] = {
        {{}, "out.g3", With(Scheme::kG3OneD)},
        {{"--bit-order", "lsb", "--align-eol"}, "out.g3", With(Scheme::kG3OneD, 2, 4, true)},
        {{"--coding", "mh"}, "out.g3", With(Scheme::kMhByteAligned)},
        {{"--coding", "mhw", "--bit-order", "lsb"}, "out.g3", With(Scheme::kMhWordAligned, 2)},
        {{"--coding", "g32d", "--resolution", "204x98"}, "out.g3", With(Scheme::kG3TwoD, 1, 2)},
        {{"--coding", "g32d", "--resolution", "204x150"}, "out.g3", With(Scheme::kG3TwoD, 1, 2)},
        {{"--coding", "g32d", "--resolution", "204x151"}, "out.g3", With(Scheme::kG3TwoD, 1, 4)},
        {{"--coding", "g32d"}, "out.g3", With(Scheme::kG3TwoD, 1, 4)},  // 200 x 200 from the width
        {{"--coding", "g32d", "--k", "7", "--align-eol", "--resolution", "200x100"},
         "out.g3",
         With(Scheme::kG3TwoD, 1, 7, true)},
        {{}, "out.g4", With(Scheme::kG4)},
        {{"--bit-order", "lsb", "--coding", "g4"}, "OUT.G4", With(Scheme::kG4, 2)},
    };
    for (const Case& c : cases) {
        for (const char* input : {"page.pbm", "plain.pbm"}) {
            std::vector<std::string> args = {"encode"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            args.insert(args.end(), {dir.File(input), "-o", dir.File(c.output)});
            const CliRun r = Cli(args);
            std::string what = input;
            for (const std::string& o : c.options) what += " " + o;
            ASSERT_EQ(r.status, 0) << what << ": " << r.err;
            EXPECT_EQ(ReadFileBytes(dir.File(c.output)), Encode(rows, c.expected)) << what;
        }
    }
    // The bits past the width in a raw row's last byte are no pixels.
    const PixelRows narrow = PatternRows(1731, 20, 8);
    ASSERT_TRUE(WritePbm(dir.File("padded.pbm"), narrow));
    auto bytes = ReadFileBytes(dir.File("padded.pbm"));
    const size_t header = bytes.size() - narrow.size() * 217;
    for (size_t y = 0; y < narrow.size(); ++y) bytes[header + y * 217 + 216] |= 0x1F;
    WriteFileBytes(dir.File("padded.pbm"), bytes);
    for (const char* output : {"padded.g3", "padded.g4"}) {
        ASSERT_EQ(Cli({"encode", dir.File("padded.pbm"), "-o", dir.File(output)}).status, 0);
    }
    EXPECT_EQ(ReadFileBytes(dir.File("padded.g3")), Encode(narrow, With(Scheme::kG3OneD)));
    EXPECT_EQ(ReadFileBytes(dir.File("padded.g4")), Encode(narrow, With(Scheme::kG4)));
}

// A TIFF output reads back through the document with the input's pixels
// for every coding and bit order, and states the resolution: given, or
// what a fax line of the width has, the same both ways.
TEST(CliEncode, TiffOutputReadsBackWithItsResolution) {
    TempDir dir;
    // Not a whole number of bytes wide, with runs past the largest make-up code.
    const PixelRows rows = PatternRows(2601, 50, 11);
    ASSERT_TRUE(WritePbm(dir.File("page.pbm"), rows));
    struct Coding {
        const char* name;
        int coding;
    };
    for (const Coding& c : {Coding{"mh", kCodingMhByteAligned}, Coding{"mhw", kCodingMhWordAligned},
                            Coding{"g3", kCodingG3OneD}, Coding{"g32d", kCodingG3TwoD}, Coding{"g4", kCodingG4}}) {
        for (const char* order : {"msb", "lsb"}) {
            const std::string out = dir.File(std::string(c.name) + "-" + order + ".tif");
            const CliRun r = Cli({"encode", "--coding", c.name, "--bit-order", order, dir.File("page.pbm"), "-o", out});
            ASSERT_EQ(r.status, 0) << r.err;
            ScratchFolder scratch;
            FaxDocument doc;
            doc.SetScratchFolder(scratch);
            ASSERT_EQ(doc.Open(out, kKindTiff), 0) << out;
            EXPECT_EQ(doc.pageCount, 1);
            EXPECT_EQ(FirstDifference(rows, RowsOf(doc.page)), "") << out;
            EXPECT_EQ(doc.page.coding, c.coding) << out;
            EXPECT_EQ(doc.page.bitOrder, std::string(order) == "lsb" ? 2 : 1) << out;
            EXPECT_EQ(doc.page.xResolution, 300) << out;
            EXPECT_EQ(doc.page.yResolution, 300) << out;
        }
    }
    struct Resolution {
        int width;
        std::vector<std::string> options;
        std::string shown;
    };
    const Resolution resolutions[] = {
        {1728, {}, "A4, fine (200 lines per inch), 200 x 200 dots per inch"},
        {3456, {}, "A4, superfine (400 lines per inch), 400 x 400 dots per inch"},
        {1728, {"--resolution", "204x98"}, "A4, normal (98 lines per inch), 204 x 98 dots per inch"},
        {1728, {"--resolution", "65535X1"}, "A4, 65535 x 1 dots per inch"},
    };
    for (const Resolution& c : resolutions) {
        ASSERT_TRUE(WritePbm(dir.File("wide.pbm"), PatternRows(c.width, 8, 1)));
        std::vector<std::string> args = {"encode"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {dir.File("wide.pbm"), "-o", dir.File("wide.tif")});
        ASSERT_EQ(Cli(args).status, 0);
        const CliRun info = Cli({"info", dir.File("wide.tif")});
        EXPECT_TRUE(Contains(info.out, std::to_string(c.width) + " x 8 pixels, " + c.shown)) << info.out;
    }
}

// A PNG input gives the page it shows; the rendered PNG is 1-bit grey.
TEST(CliEncode, PngInputGivesItsPixels) {
    TempDir dir;
    WriteFileBytes(dir.File("fax.tif"), G4Tiff(1));
    ASSERT_EQ(Cli({"render", dir.File("fax.tif"), "-o", dir.File("page.png")}).status, 0);
    const CliRun r = Cli({"encode", dir.File("page.png"), "-o", dir.File("page.tif")});
    ASSERT_EQ(r.status, 0) << r.err;
    ScratchFolder scratch;
    FaxDocument doc;
    doc.SetScratchFolder(scratch);
    ASSERT_EQ(doc.Open(dir.File("page.tif"), kKindTiff), 0);
    EXPECT_EQ(FirstDifference(PatternRows(300, 40, 1), RowsOf(doc.page)), "");
    EXPECT_EQ(doc.page.coding, kCodingG4);
    // The PNG's pHYs carries the TIFF page's 204 x 196 dpi through.
    EXPECT_EQ(doc.page.xResolution, 204);
    EXPECT_EQ(doc.page.yResolution, 196);
}

}  // namespace
}  // namespace quillon::testing
