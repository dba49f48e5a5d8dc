/*
 * Exercises fax file classification, opening and conversion against real files in temporary
 * folders. Helpers build the inputs from seeded row patterns, so a test can rebuild the rows of a
 * given page and compare. A typical test opens a file under an explicit kind through `Document`,
 * converts it, then checks both the returned code and what is on disk. Some helpers change state
 * shared by the whole process (environment variables, the write failure switch) and put it back in
 * their destructors, so these tests must not share a process with code running at the same time.
 */
#include "document/FaxDocument.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "container/OutputFile.h"
#include "container/ScratchFolder.h"
#include "container/TiffOutput.h"
#include "platform/RunProgram.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/BitwareBuilder.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"
#include "tests/support/TiffBuilder.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Classification by name needs no file on disk: these paths are not created. The expected kinds
// are plain numbers, so a renumbered kind constant fails here. Letter case is ignored, a name
// without an extension can still be recognised ("SCANDS" gives 8, like "x.dsx"), and a dot in a
// folder name is not taken for an extension.
TEST(ClassifyFile, ByExtension) {
    struct Case {
        const char* path;
        FaxFileKind kind;
    };
    const Case cases[] = {
        {"FAX.TIF", 16},
        {"fax.tiff", 16},
        {"fax.Tifx", 16},
        {"a.fmf", 10},
        {"a.fxr", 11},
        {"a.awd", 3},
        {"a.apf", 1},
        {"a.bfx", 4},
        {"a.dcx", 7},
        {"a.bmp", 5},
        {"fax.cals", 6},
        {"a.img", 6},
        {"a.ig4", 13},
        {"a.qfx", 14},
        {"a.g3n", 17},
        {"x.dsx", 8},
        {"a.ed", 9},
        {"a.qln", 18},
        {"notes.txt", -2},
        {"a.dbf", -2},
        {"fax.raw", 0},
        {"fax.001", 0},
        {"fax.g3", 0},
        {"SCANDS", 8},
        {"ABCDB", -2},
        {"FAX", 0},
        {"D", 0},
        {"/home/my.faxes/SCANDS", 8},
        {"/srv/in.box/fax.g4", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyFile(c.path), c.kind) << c.path;
}

// The extension .g3f is shared by several formats, so the first bytes decide: a little-endian TIFF
// header gives one kind, a signature text gives another. Unknown content and a file that cannot be
// read both fall back to raw.
TEST(ClassifyFile, G3fByContent) {
    TempDir dir;
    const std::string zeta = dir.File("a.g3f");
    const std::string digi = dir.File("b.g3f");
    const std::string other = dir.File("c.g3f");
    testing::WriteFileBytes(zeta, {'I', 'I', 0x2A, 0x00, 8, 0, 0, 0});
    // The signature is a zero byte, 16 characters of text and a closing zero, 18 bytes in total.
    std::vector<uint8_t> header = {0};
    for (char c : std::string("PC Research, Inc")) header.push_back(static_cast<uint8_t>(c));
    header.push_back(0);
    testing::WriteFileBytes(digi, header);
    testing::WriteFileBytes(other, {1, 2, 3});
    EXPECT_EQ(ClassifyFile(zeta), kKindZetafax);
    EXPECT_EQ(ClassifyFile(digi), kKindDigiFax);
    EXPECT_EQ(ClassifyFile(other), kKindRaw);
    EXPECT_EQ(ClassifyFile(dir.File("missing.g3f")), kKindRaw);
}

TEST(PageTable, HoldsAtMost1024AndRemembersMore) {
    PageTable table;
    // Entries are stored as i + 1 so that none is 0, the value `Entry` gives for an index past the
    // end.
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(table.Add(static_cast<uint32_t>(i + 1)), 0);
    // Exactly full is no overflow: a file of 1024 pages is read whole.
    EXPECT_FALSE(table.overflowed());
    // The refused value is dropped: the count stays at 1024 and the last entry keeps its value,
    // while the overflow flag stays up until `Clear`.
    EXPECT_EQ(table.Add(7), -1);
    EXPECT_TRUE(table.overflowed());
    EXPECT_EQ(table.count(), 1024);
    EXPECT_EQ(table.Entry(1023), 1024u);
    EXPECT_EQ(table.Entry(1024), 0u);
    table.Clear();
    EXPECT_FALSE(table.overflowed());
}

// A document with private scratch files, as the shell builds them.
struct Document {
    // Declared before `doc`, so it is built first and destroyed last: the folder outlives the
    // document that was handed it.
    ScratchFolder scratch;
    FaxDocument doc;
    Document() {
        doc.SetScratchFolder(scratch);
        doc.SetDetectionSettings(DetectionSettings{});
        doc.SetProgramRunner(platform::RunProgram);
    }
};

// Page i is drawn with seed i + 1, so pages differ from each other and a test can recreate the
// rows of a single page. Each page is coded as one strip that holds its full height.
std::vector<uint8_t> G4Tiff(int pages, int width = 200, int height = 30) {
    testing::TiffBuilder b;
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    for (int i = 0; i < pages; ++i) {
        const auto rows = testing::PatternRows(width, height, static_cast<uint32_t>(i + 1));
        b.AddPage(testing::FaxPage(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 4,
                                   static_cast<uint32_t>(height), {testing::Encode(rows, o)}));
    }
    return b.Build();
}

TEST(FaxDocument, OpenResults) {
    TempDir dir;
    Document d;
    // A return of -1 means the file could not be opened. A file that opens but holds no usable
    // page returns 0, so callers must ask `HasImage` as well.
    EXPECT_EQ(d.doc.Open(dir.File("missing.tif"), kKindTiff), -1);
    EXPECT_FALSE(d.doc.HasImage());

    // A TIFF header carries 42 after the byte order mark; 43 makes this one unreadable as a
    // classic TIFF file.
    testing::WriteFileBytes(dir.File("bad.tif"), {'I', 'I', 43, 0, 8, 0, 0, 0});
    EXPECT_EQ(d.doc.Open(dir.File("bad.tif"), kKindTiff), 0);
    EXPECT_FALSE(d.doc.HasImage());

    testing::WriteFileBytes(dir.File("good.tif"), G4Tiff(3));
    EXPECT_EQ(d.doc.Open(dir.File("good.tif"), kKindTiff), 0);
    EXPECT_TRUE(d.doc.HasImage());
    EXPECT_EQ(d.doc.pageCount, 3);
    EXPECT_EQ(d.doc.loaded, 1);
    // Page numbers count from zero here: page 2 is the third page, which `G4Tiff` drew with seed
    // 3.
    EXPECT_EQ(d.doc.LoadPage(kKindTiff, 2), 0);
    EXPECT_EQ(testing::FirstDifference(testing::PatternRows(200, 30, 3), testing::RowsOf(d.doc.page)), "");

    // Setting the detection settings also drops the open file, so they have to be set before
    // `Open`, as `Document` does.
    d.doc.SetDetectionSettings(DetectionSettings{});
    EXPECT_EQ(d.doc.pageCount, 0);
}

TEST(FaxDocument, ListsTheFirst1024Pages) {
    TempDir dir;
    // Six pages more than the page table holds. The extra pages are cut off without failing
    // `Open`. Pages of 16 by 2 pixels keep the file small.
    testing::WriteFileBytes(dir.File("many.tif"), G4Tiff(1030, 16, 2));
    Document d;
    ASSERT_EQ(d.doc.Open(dir.File("many.tif"), kKindTiff), 0);
    EXPECT_EQ(d.doc.pageCount, 1024);
}

TEST(FaxDocument, TiffFilesAreNotConverted) {
    TempDir dir;
    testing::WriteFileBytes(dir.File("a.tif"), G4Tiff(1));
    Document d;
    ASSERT_EQ(d.doc.Open(dir.File("a.tif"), kKindTiff), 0);
    // The source already is a TIFF file, so the conversion is declined with its own code and the
    // output name is left untouched.
    EXPECT_EQ(d.doc.ConvertToTiff(dir.File("out.tif"), kKindTiff), kConvertNoFile);
    EXPECT_FALSE(fs::exists(dir.File("out.tif")));
}

// Comparing path strings would catch only the first of the three spellings below. The other two
// name the same file by way of a subfolder and a symbolic link, so the check has to resolve what a
// path leads to.
TEST(FaxDocument, NeverConvertsOntoItsOwnSource) {
    TempDir dir;
    const std::string source = dir.File("fax.g3n");
    const std::vector<uint8_t> bytes = G4Tiff(2);
    testing::WriteFileBytes(source, bytes);
    // The folder must exist, or the system could not resolve "sub/../fax.g3n" to the source.
    fs::create_directory(dir.File("sub"));
    fs::create_symlink(source, dir.File("link.tif"));
    Document d;
    ASSERT_EQ(d.doc.Open(source, kKindZetafax), 0);
    for (const std::string& out : {source, dir.File("sub/../fax.g3n"), dir.File("link.tif")}) {
        EXPECT_EQ(d.doc.ConvertToTiff(out, kKindZetafax), kConvertOntoSource) << out;
    }
    EXPECT_EQ(testing::ReadFileBytes(source), bytes);
    // A refusal leaves the document usable: the same open file still converts to another name.
    EXPECT_EQ(d.doc.ConvertToTiff(dir.File("copy.tif"), kKindZetafax), 0);
}

TEST(FaxDocument, ConversionThatCannotWriteFails) {
    TempDir dir;
    testing::WriteFileBytes(dir.File("fax.fmf"), G4Tiff(1));
    Document d;
    ASSERT_EQ(d.doc.Open(dir.File("fax.fmf"), kKindFaxwizard), 0);
    // Missing parent folders are not created for the output; they count as a failure to write.
    EXPECT_EQ(d.doc.ConvertToTiff(dir.File("no/such/folder/out.tif"), kKindFaxwizard), kConvertCannotWrite);
}

TEST(TiffOutput, SplitPageNames) {
    struct Case {
        const char* path;
        int index;
        const char* expected;
    };
    // The index counts from zero and the number in the name from one, padded to at least three
    // digits: 998 gives 999, and 999 widens to 1000. Only the last extension is replaced, so
    // "a.b.tif" keeps its "a.b", and a name without one gains ".tif".
    const Case cases[] = {
        {"/out/fax.tif", 0, "/out/fax001.tif"},    {"/out/fax.tif", 1, "/out/fax002.tif"},
        {"/d/a.b.tif", 2, "/d/a.b003.tif"},        {"/out/fax.tif", 998, "/out/fax999.tif"},
        {"/out/fax.tif", 999, "/out/fax1000.tif"}, {"/out/fax.tif", 1023, "/out/fax1024.tif"},
        {"/my.dir/fax", 0, "/my.dir/fax001.tif"},
    };
    std::set<std::string> names;
    for (const Case& c : cases) {
        EXPECT_EQ(TiffOutput::SplitPagePath(c.path, c.index), c.expected);
    }
    // 1024 is the most pages a document lists; a repeated name among them would let one page
    // overwrite another.
    for (int i = 0; i < 1024; ++i) names.insert(TiffOutput::SplitPagePath("/o/f.tif", i));
    EXPECT_EQ(names.size(), 1024u);
}

// Several letters come from one random draw: every letter of a name must
// still take (nearly) every value, or names grow guessable.
TEST(ScratchFolder, RandomNamesUseEveryLetterInEveryPlace) {
    constexpr int kLetters = 16;
    std::vector<std::set<char>> seen(kLetters);
    std::set<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        const std::string name = RandomName("p-", kLetters);
        ASSERT_EQ(name.size(), 2u + kLetters);
        ASSERT_EQ(name.substr(0, 2), "p-");
        for (int at = 0; at < kLetters; ++at) {
            const char letter = name[2 + at];
            ASSERT_TRUE((letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'z')) << name;
            // Each place keeps its own set. A place stuck on a few letters would go unnoticed by
            // the check for distinct names, since the other places still tell the names apart.
            seen[at].insert(letter);
        }
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 2000u);
    // 2000 draws leave a given one of 36 letters unseen with odds of 1e-24.
    for (int at = 0; at < kLetters; ++at) EXPECT_EQ(seen[at].size(), 36u) << "letter " << at;
}

TEST(ScratchFolder, PrivateAndOnePerDocument) {
    std::string first;
    {
        ScratchFolder a;
        ScratchFolder b;
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(b.ok());
        EXPECT_NE(a.path(), b.path());
        const fs::perms perms = fs::status(a.path()).permissions();
        // The mask keeps just the nine permission bits, so the comparison proves that group and
        // others have no access, whatever special bits are set.
        EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_all);
        // Leaves a file behind so that the destructor has to remove a folder that is not empty.
        std::ofstream(a.File("qlstmp.tmp")) << "x";
        first = a.path();
    }
    EXPECT_FALSE(fs::exists(first));
}

// Sets an environment variable for a test's life, or unsets it (nullptr).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before the change, because the pointer from getenv
        // may not survive a later setenv. `had_` tells a variable that was unset from one that was
        // set but empty, so the destructor restores the right one of the two.
        const char* old = getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

// The runtime folder is used only when it is a real folder closed to
// others; otherwise scratch folders go to the temporary folder.
TEST(ScratchFolder, RuntimeFolderOnlyWhenPrivate) {
    TempDir dir;
    const std::string temp = dir.File("temp");
    const std::string runtime = dir.File("runtime");
    const std::string open = dir.File("open");
    const std::string link = dir.File("link");
    const std::string missing = dir.File("missing");
    fs::create_directory(temp);
    fs::create_directory(runtime);
    fs::create_directory(open);
    // Permissions are set outright because those of a new folder depend on the umask of the
    // process running the test.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(open, fs::perms::all, fs::perm_options::replace);
    fs::create_directory_symlink(runtime, link);
    ScopedEnv tmpdir("TMPDIR", temp.c_str());
    struct Case {
        const char* runtimeDir;
        std::string expectedParent;
    };
    // Only the first case stays in the runtime folder; the other five fall back to TMPDIR. The
    // link leads to that same private folder and is still turned down, so the check must look at
    // the path itself and not at its target.
    const Case cases[] = {
        {runtime.c_str(), runtime}, {link.c_str(), temp}, {open.c_str(), temp},
        {"relative/runtime", temp}, {nullptr, temp},      {missing.c_str(), temp},
    };
    for (const Case& c : cases) {
        // Declared before `folder`, so each pass removes its scratch folder while the variable
        // still has the value it was created under.
        ScopedEnv xdg("XDG_RUNTIME_DIR", c.runtimeDir);
        ScratchFolder folder;
        ASSERT_TRUE(folder.ok());
        EXPECT_EQ(fs::path(folder.path()).parent_path(), fs::path(c.expectedParent))
            << (c.runtimeDir ? c.runtimeDir : "unset");
        // Holds for the fallback cases too: a scratch folder is closed to others wherever it ends
        // up.
        EXPECT_EQ(fs::symlink_status(folder.path()).permissions() & fs::perms::all, fs::perms::owner_all);
    }
}

// Removing a scratch folder removes links in it, never what they name.
TEST(ScratchFolder, RemovalStaysInsideTheFolder) {
    TempDir dir;
    const std::string outside = dir.File("precious.txt");
    std::ofstream(outside) << "keep";
    fs::create_directory(dir.File("folder"));
    std::ofstream(dir.File("folder/inside.txt")) << "keep";
    std::string path;
    {
        ScratchFolder scratch;
        ASSERT_TRUE(scratch.ok());
        path = scratch.path();
        std::ofstream(scratch.File("qlstmp.tmp")) << "x";
        fs::create_symlink(outside, scratch.File("file-link"));
        // A recursive removal that followed this link would delete "inside.txt" in the outside
        // folder.
        fs::create_directory_symlink(dir.File("folder"), scratch.File("folder-link"));
    }
    // symlink_status does not follow links, so a dangling link left at this path would count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(dir.File("folder/inside.txt")));
}

// A stand-in for the AWD converter: it records its arguments, one per
// line, and copies a prepared TIFF file to its third argument.
struct StandInConverter {
    // The members below are initialised in order of declaration: the paths need `bin`, and
    // `oldPath` has to be read before the constructor body changes PATH.
    TempDir bin;
    std::string log = bin.File("arguments.txt");
    std::string tiff = bin.File("made.tif");
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";

    explicit StandInConverter(const std::vector<uint8_t>& output) {
        testing::WriteFileBytes(tiff, output);
        const std::string script = bin.File(kAwdConverter);
        // The stream is a temporary, so the script is closed before anything runs it; Linux
        // refuses to execute a file still open for writing. If the prepared TIFF is gone, `cp`
        // fails and the third argument is never created.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << log << "'\ncp '"
                              << tiff << "' \"$3\"\n";
        fs::permissions(script, fs::perms::owner_all);
        // The folder goes in front of the old PATH instead of replacing it, as the script still
        // has to find `cp`.
        setenv("PATH", (bin.path() + ":" + oldPath).c_str(), 1);
    }
    ~StandInConverter() { setenv("PATH", oldPath.c_str(), 1); }
    // Gives an empty list if the converter has not run, because the log does not exist until then.
    std::vector<std::string> Arguments() const {
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// Bitware pages of text-like rows under a white margin, coded Group 3.
std::vector<uint8_t> BitwareFile(int pages) {
    std::vector<testing::BitwarePageLayout> layouts;
    for (int i = 0; i < pages; ++i) {
        // Each page is 32 blank rows followed by 60 patterned ones, so the height stored in its
        // layout is 92.
        testing::PixelRows rows = testing::BlankRows(1728, 32);
        const testing::PixelRows body = testing::PatternRows(1728, 60, static_cast<uint32_t>(i + 1));
        rows.insert(rows.end(), body.begin(), body.end());
        layouts.push_back({1728, static_cast<uint16_t>(rows.size()), testing::Encode(rows, testing::EncodeOptions{})});
    }
    return testing::BuildBitwareFile(layouts);
}

// Every output file's name and bytes in `folder`.
std::map<std::string, std::vector<uint8_t>> FilesIn(const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = testing::ReadFileBytes(entry.path().string());
    }
    return files;
}

// `later` is `file` with at most its DateTime stamp (19 characters)
// different: the same pages written at another second.
bool IsTheSameFileWrittenLater(const std::vector<uint8_t>& later, const std::vector<uint8_t>& file) {
    if (later.size() != file.size()) return false;
    // `first` starts at the size to mean that no difference was found. Otherwise `first` and
    // `last` enclose the differing bytes: within a 19-character stamp they are at most 18 apart,
    // so 100 and 118 pass while 100 and 119 do not.
    size_t first = later.size();
    size_t last = 0;
    for (size_t i = 0; i < later.size(); ++i) {
        if (later[i] == file[i]) continue;
        first = std::min(first, i);
        last = i;
    }
    return first == later.size() || last - first < 19;
}

// Turns the injected write failure off again however the test ends.
struct WriteFailure {
    // The switch is static and so affects every OutputFile in the process; -1 turns it off.
    explicit WriteFailure(int64_t afterBytes) { OutputFile::FailWritesAfterForTesting(afterBytes); }
    ~WriteFailure() { OutputFile::FailWritesAfterForTesting(-1); }
};

// A write that fails anywhere in a conversion (as on a full disk) never
// leaves a partial file: each output name holds either the file it held
// before or a whole new one, and no temporary file is left beside them.
TEST(FaxDocument, FailedWritesLeaveOlderOutputsWhole) {
    struct Case {
        const char* name;
        std::string source;
        std::vector<uint8_t> bytes;
        FaxFileKind kind;
        uint8_t split;
    };
    const Case cases[] = {
        {"Zetafax copy", "fax.g3n", G4Tiff(3), kKindZetafax, 0},
        {"Bitware", "fax.bfx", BitwareFile(3), kKindBitware, 0},
        {"Bitware split", "fax.bfx", BitwareFile(3), kKindBitware, 1},
    };
    for (const Case& c : cases) {
        // What a clean run writes, and how many bytes.
        TempDir clean;
        testing::WriteFileBytes(clean.File(c.source), c.bytes);
        fs::create_directory(clean.File("out"));
        {
            Document d;
            d.doc.settings.SplitPages = c.split;
            ASSERT_EQ(d.doc.Open(clean.File(c.source), c.kind), 0) << c.name;
            ASSERT_EQ(d.doc.ConvertToTiff(clean.File("out/out.tif"), c.kind), 0) << c.name;
        }
        const auto whole = FilesIn(clean.File("out"));
        int64_t total = 0;
        for (const auto& [name, bytes] : whole) total += static_cast<int64_t>(bytes.size());
        ASSERT_GT(total, 0) << c.name;

        // Fails before the first byte, right after the 8 bytes of a TIFF header, halfway, and with
        // one byte to go. Each limit lies below the total, so the conversion cannot finish.
        for (int64_t failAt : {int64_t{0}, int64_t{8}, total / 2, total - 1}) {
            TempDir dir;
            testing::WriteFileBytes(dir.File(c.source), c.bytes);
            fs::create_directory(dir.File("out"));
            const std::vector<uint8_t> older = {'o', 'l', 'd'};
            // Older files go under exactly the names the clean run produced, so any additional
            // file found afterwards is a leftover.
            for (const auto& [name, bytes] : whole) testing::WriteFileBytes(dir.File("out/" + name), older);
            Document d;
            d.doc.settings.SplitPages = c.split;
            ASSERT_EQ(d.doc.Open(dir.File(c.source), c.kind), 0) << c.name;
            int result = 0;
            {
                // The inner block ends the failure as soon as the conversion returns, before the
                // results are read.
                const WriteFailure failure(failAt);
                result = d.doc.ConvertToTiff(dir.File("out/out.tif"), c.kind);
            }
            const std::string what = std::string(c.name) + ", failing after " + std::to_string(failAt) + " bytes";
            EXPECT_EQ(result, kConvertCannotWrite) << what;
            const auto after = FilesIn(dir.File("out"));
            EXPECT_EQ(after.size(), whole.size()) << what << ": a temporary file is left";
            for (const auto& [name, bytes] : after) {
                ASSERT_TRUE(whole.count(name)) << what << ": " << name;
                // Each file is judged by itself, so a split conversion may end with earlier pages
                // new and later ones still old.
                EXPECT_TRUE(bytes == older || IsTheSameFileWrittenLater(bytes, whole.at(name)))
                    << what << ": " << name << " is partial";
            }
        }
    }
}

// A split conversion checks every page file it would write: one that is
// the source, through a symbolic or a hard link, refuses the conversion
// before anything is written.
TEST(FaxDocument, SplitPagesNeverWriteOntoTheSource) {
    const std::vector<uint8_t> bitware = BitwareFile(3);
    for (const bool hard : {false, true}) {
        TempDir dir;
        testing::WriteFileBytes(dir.File("fax.bfx"), bitware);
        // A hard link has no target to resolve, so only the identity of the file gives it away.
        // Both links sit on a later page than the first: a check made page by page while writing
        // would already have created "out001.tif", which the last expectation rules out.
        if (hard) {
            fs::create_hard_link(dir.File("fax.bfx"), dir.File("out003.tif"));
        } else {
            fs::create_symlink(dir.File("fax.bfx"), dir.File("out002.tif"));
        }
        Document d;
        d.doc.settings.SplitPages = 1;
        ASSERT_EQ(d.doc.Open(dir.File("fax.bfx"), kKindBitware), 0);
        EXPECT_EQ(d.doc.ConvertToTiff(dir.File("out.tif"), kKindBitware), kConvertOntoSource) << hard;
        EXPECT_EQ(testing::ReadFileBytes(dir.File("fax.bfx")), bitware) << hard;
        EXPECT_FALSE(fs::exists(dir.File("out001.tif"))) << hard;
    }
}

TEST(FaxDocument, AwdFilesGoThroughTheOutsideConverter) {
    TempDir dir;
    StandInConverter converter(G4Tiff(2));
    // Quotes, spaces and ';' in the path reach the converter as one argument.
    const std::string awd = dir.File("it's a \"fax\"; rm -rf x.awd");
    testing::WriteFileBytes(awd, {1, 2, 3});
    Document d;
    ASSERT_EQ(d.doc.Open(awd, kKindAwd), 0);
    EXPECT_TRUE(d.doc.HasImage());
    EXPECT_EQ(d.doc.pageCount, 2);
    // The third argument is the scratch TIFF from which the document then reads its pages.
    EXPECT_EQ(converter.Arguments(), (std::vector<std::string>{"/c", awd, d.doc.awdTiffPath}));
    EXPECT_EQ(d.doc.ConvertToTiff(dir.File("out.tif"), kKindAwd), 0);
    Document check;
    ASSERT_EQ(check.doc.Open(dir.File("out.tif"), kKindTiff), 0);
    EXPECT_EQ(check.doc.pageCount, 2);
    // The source is still the .awd file the user opened, not the scratch TIFF made from it.
    EXPECT_EQ(d.doc.ConvertToTiff(awd, kKindAwd), kConvertOntoSource);
}

// A file whose name starts with '-' reaches the converter as a file name,
// not as an option.
TEST(FaxDocument, AwdNameThatLooksLikeAnOptionStaysAFileName) {
    TempDir dir;
    StandInConverter converter(G4Tiff(1));
    testing::WriteFileBytes(dir.File("-rf.awd"), {1, 2, 3});
    const fs::path previous = fs::current_path();
    // The leading '-' only shows in a relative name, so the test has to work from inside the
    // folder. `Open` is checked with EXPECT, which does not leave the test, so the working folder
    // is restored either way.
    fs::current_path(dir.path());
    Document d;
    EXPECT_EQ(d.doc.Open("-rf.awd", kKindAwd), 0);
    fs::current_path(previous);
    EXPECT_TRUE(d.doc.HasImage());
    const std::vector<std::string> arguments = converter.Arguments();
    ASSERT_EQ(arguments.size(), 3u);
    // The "./" in front keeps the name pointing to the same file while it no longer begins with
    // '-'.
    EXPECT_EQ(arguments[1], "./-rf.awd");
}

TEST(FaxDocument, AwdWithoutAConverterShowsNoPage) {
    TempDir dir;
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    // PATH now holds nothing but this folder. The checks below are EXPECT, not ASSERT, so the last
    // line is reached and puts the old value back.
    setenv("PATH", dir.path().c_str(), 1);
    testing::WriteFileBytes(dir.File("a.awd"), {1, 2, 3});
    Document d;
    // A missing converter does not fail `Open`; the reason is kept for `OpenProblem`, and
    // `PageProblem` gives it with "unreadable: " in front.
    EXPECT_EQ(d.doc.Open(dir.File("a.awd"), kKindAwd), 0);
    EXPECT_FALSE(d.doc.HasImage());
    EXPECT_EQ(d.doc.OpenProblem(), "the AWD converter AWDVSTUB.EXE is not on PATH");
    EXPECT_EQ(d.doc.PageProblem(0), "unreadable: the AWD converter AWDVSTUB.EXE is not on PATH");

    // On PATH but not runnable is not there either; runnable but writing
    // nothing says so.
    const std::string converter = dir.File(kAwdConverter);
    // The script exits with success, so only the absent output can reveal that nothing was
    // converted.
    std::ofstream(converter) << "#!/bin/sh\nexit 0\n";
    fs::permissions(converter, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(d.doc.Open(dir.File("a.awd"), kKindAwd), 0);
    EXPECT_EQ(d.doc.OpenProblem(), "the AWD converter AWDVSTUB.EXE is not on PATH");
    fs::permissions(converter, fs::perms::owner_all);
    EXPECT_EQ(d.doc.Open(dir.File("a.awd"), kKindAwd), 0);
    EXPECT_FALSE(d.doc.HasImage());
    EXPECT_EQ(d.doc.OpenProblem(), "the AWD converter AWDVSTUB.EXE wrote no TIFF file");
    setenv("PATH", oldPath.c_str(), 1);
}

// A converter that runs but writes nothing is told apart from a missing
// one, and neither leaves the notes of the file read before.
TEST(FaxDocument, AwdConverterThatWritesNothingSaysSo) {
    TempDir dir;
    StandInConverter converter({});
    fs::remove(converter.tiff);
    testing::WriteFileBytes(dir.File("a.awd"), {1, 2, 3});
    testing::WriteFileBytes(dir.File("magic.tif"), {'I', 'I', 41, 0, 8, 0, 0, 0});
    Document d;
    EXPECT_EQ(d.doc.Open(dir.File("magic.tif"), kKindTiff), 0);
    // Makes sure the first file left a note, as otherwise the comparison below could not show that
    // the note was replaced.
    EXPECT_FALSE(d.doc.PageProblem(0).empty());
    EXPECT_EQ(d.doc.Open(dir.File("a.awd"), kKindAwd), 0);
    EXPECT_FALSE(d.doc.HasImage());
    EXPECT_EQ(d.doc.PageProblem(0),
              std::string("unreadable: the AWD converter ") + kAwdConverter + " wrote no TIFF file");
}

// Pages decoded on page workers whose decoding is called off: the
// conversion still ends (what it wrote is the caller's to throw away),
// and once the flag is down the same document converts as with one
// worker, byte for byte.
TEST(FaxDocument, CancelledPageWorkersEndTheConversion) {
    TempDir dir;
    const std::string file = dir.File("long.tif");
    testing::WriteFileBytes(file, testing::PatternG4Tiff(1728, 300, 5, 24));
    // Fixes the date written into the PDF, so that two runs at different seconds can match byte
    // for byte.
    const ScopedEnv date("SOURCE_DATE_EPOCH", "1700000000");
    PdfOptions turned;
    turned.rotation = 90;
    std::map<unsigned, std::vector<uint8_t>> outputs;
    for (const unsigned workers : {1u, 8u}) {
        Document d;
        ASSERT_EQ(d.doc.Open(file, kKindTiff), 0);
        d.doc.SetPageWorkers(workers);
        // The flag is up before the conversion starts, so this covers cancelling from the outset.
        // The result of that call is left unchecked on purpose; what counts is that it returns.
        CancelFlag cancel{true};
        d.doc.SetCancelFlag(&cancel);
        d.doc.ConvertToPdf(dir.File("cancelled.pdf"), kKindTiff, turned);
        cancel = false;
        const std::string out = dir.File("w" + std::to_string(workers) + ".pdf");
        ASSERT_EQ(d.doc.ConvertToPdf(out, kKindTiff, turned), 0) << workers;
        EXPECT_EQ(d.doc.LastConversion().pagesWritten, 24) << workers;
        // `cancel` is declared after `d` and so destroyed first; the document must let go of the
        // pointer before that.
        d.doc.SetCancelFlag(nullptr);
        outputs[workers] = testing::ReadFileBytes(out);
    }
    // Two empty files would also be equal, so the comparison needs this check first.
    EXPECT_FALSE(outputs[1].empty());
    EXPECT_TRUE(outputs[1] == outputs[8]);
}

}  // namespace
}  // namespace quillon
