// convert over an archive: FILEs from a list, workers, the report of
// every FILE, a run resumed with --skip-existing (after SIGKILL too), and
// outputs that mirror the inputs' folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/encoder/FaxEncoder.h"
#include "tests/support/CliRun.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/StrictJson.h"
#include "tests/support/TempDir.h"
#include "tests/support/TiffBuilder.h"

// Runs the built quillon-cli as a child process on files in a temporary folder and judges it by
// exit status, error text, the files it leaves and its report. Cli passes arguments straight on,
// Shell goes through bash for pipes and relative paths, and Start returns at once so that a test
// can kill the run. ReportLines turns a report into a map from path to JSON line, which Scalar,
// Text and Outputs then read. The statuses expected are 0 for success, 1 when a file failed or was
// refused, and 2 for a usage error.
extern char** environ;

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

CliRun Cli(const std::vector<std::string>& args) { return RunProgram(QUILLON_CLI_PATH, args); }

std::string Sample(const std::string& name) { return std::string(QUILLON_SAMPLE_DIR) + "/" + name; }

// Runs `line` with bash in `folder`, CLI standing for quillon-cli.
CliRun Shell(const std::string& folder, const std::string& line) {
    // The steps are joined by && so that a failed cd runs nothing in the wrong folder. CLI is a
    // shell variable, so `line` has to write it as "$CLI", in quotes in case the path has spaces.
    return RunProgram("bash", {"-c", "cd " + Quote(folder) + " && CLI=" + Quote(QUILLON_CLI_PATH) + " && " + line});
}

void CopySample(const std::string& sample, const std::string& to) {
    // Lets a caller name a nested target such as in/clean.g3 without making the folders first.
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(Sample(sample), to, fs::copy_options::overwrite_existing);
}

// A two-page Group 3 TIFF file whose second page has four damaged rows.
std::vector<uint8_t> DamagedTiff() {
    constexpr int kRows = 40;
    const PixelRows rows = PatternRows(1728, kRows, 9);
    TiffBuilder b;
    // The first page has no damaged row. The second has rows 10, 11, 12 and 30: four in all, with
    // a longest run of three, which is what the report test expects to read in the message.
    for (const std::vector<int>& damaged : {std::vector<int>{}, std::vector<int>{10, 11, 12, 30}}) {
        TiffPageLayout page = FaxPage(1728, kRows, 3, kRows, {G3WithDamagedRows(rows, 1, damaged)});
        page.fields.push_back({292, 4, {0}});  // T4Options: 1D
        b.AddPage(page);
    }
    return b.Build();
}

// The report's lines by path, each checked to be one strict JSON object.
std::map<std::string, std::string> ReportLines(const std::string& report) {
    std::map<std::string, std::string> lines;
    std::istringstream in(Slurp(report));
    std::string line;
    while (std::getline(in, line)) {
        Json json(line);
        EXPECT_TRUE(json.Valid()) << line;
        EXPECT_EQ(line.front(), '{') << line;
        // A second line for the same path replaces the first, so the map's size counts different
        // paths, not lines. A line with no path string goes under the empty key.
        lines[json.StringAt("path").value_or("")] = line;
    }
    return lines;
}

// The value of a number or null as text, so that "null", "0" and an absent key, "(none)", stay
// distinct in a comparison. The validity result is dropped because ReportLines has already checked
// the line.
std::string Scalar(const std::string& line, const std::string& key) {
    Json json(line);
    json.Valid();
    return json.ScalarAt(key).value_or("(none)");
}

// As Scalar, for string values: an empty message gives "" and a missing one "(none)".
std::string Text(const std::string& line, const std::string& key) {
    Json json(line);
    json.Valid();
    return json.StringAt(key).value_or("(none)");
}

std::vector<std::string> Outputs(const std::string& line) {
    Json json(line);
    json.Valid();
    return json.StringsAt("outputs");
}

// Every regular file below `folder`, relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    // The iterator does not go into symbolic links to folders, so a file written through such a
    // link is not listed here. TreeMirrorsTheFolders checks the link's target separately for that
    // reason.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
    }
    // Directory order is unspecified; sorting lets the tests compare with a fixed list.
    std::sort(files.begin(), files.end());
    return files;
}

// `fromNow` is negative for a time in the past.
void SetModified(const std::string& path, fs::file_time_type::duration fromNow) {
    fs::last_write_time(path, fs::file_time_type::clock::now() + fromNow);
}

// Each case names the same three inputs by another route, so one expected set of outputs serves
// them all. The first also has a blank line, which must be skipped, and takes b.g3 from the
// command line beside the list.
TEST(BatchCli, FilesComeFromAListAFileOrStandardInput) {
    struct Case {
        const char* name;
        std::string line;  // for Shell, in a folder holding a.g3, b.g3 and "c d.g3"
    };
    for (const Case& c : {
             Case{"lines", "printf 'a.g3\\n\\nc d.g3\\n' > list && \"$CLI\" convert --files-from list b.g3 -o out/"},
             Case{"lines from stdin, no final newline",
                  "printf 'a.g3\\nb.g3\\nc d.g3' | \"$CLI\" convert --files-from - -o out/"},
             Case{"NUL-ended", "printf 'a.g3\\0b.g3\\0c d.g3\\0' | \"$CLI\" convert --files-from=- --null -o out/"},
             Case{"find -print0",
                  "find . -maxdepth 1 -name '*.g3' -print0 | \"$CLI\" convert --null --files-from - -o out/"},
         }) {
        // A new folder for each case, so that the outputs of one cannot make the next one pass.
        TempDir dir;
        for (const char* name : {"a.g3", "b.g3", "c d.g3"}) CopySample("test-page-fine.g3", dir.File(name));
        fs::create_directory(dir.File("out"));
        const CliRun r = Shell(dir.path(), c.line);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(FilesBelow(dir.File("out")), (std::vector<std::string>{"a.tif", "b.tif", "c d.tif"})) << c.name;
    }
    // info and render take lists too; a listed "-" is a file of that name.
    TempDir dir;
    CopySample("test-page-fine.g3", dir.File("-"));
    CopySample("test-page-2pages.dcx", dir.File("b.dcx"));
    // The -- keeps printf from taking its format, which starts with a dash, for an option. The
    // listed "-" is reported as "./-", which shows that it was read as a file and not as standard
    // input.
    const CliRun info = Shell(dir.path(), "printf -- '-\\nb.dcx\\n' | \"$CLI\" info --json --files-from -");
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_TRUE(Contains(info.out, "{\"path\": \"./-\", \"kind\": 0")) << info.out;
    // The leading newline in the expected text requires the second object to start a line of its
    // own.
    EXPECT_TRUE(Contains(info.out, "\n{\"path\": \"b.dcx\", \"kind\": 7")) << info.out;
    fs::create_directory(dir.File("pages"));
    const CliRun render = Shell(dir.path(), "echo b.dcx > list && \"$CLI\" render --files-from list -o pages/");
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(FilesBelow(dir.File("pages")), std::vector<std::string>{"b.pbm"});
}

TEST(BatchCli, BadBatchOptionsAreUsageErrors) {
    TempDir dir;
    CopySample("test-page-fine.g3", dir.File("a.g3"));
    fs::create_directory(dir.File("out"));
    // The length is given because the text holds a NUL, at which the constructor would otherwise
    // stop: 4 + 1 + 4 + 1 = 10 bytes.
    WriteText(dir.File("nul-list"), std::string("a.g3\0b.g3\n", 10));
    // One name of 5000 bytes with no line end, above the limit of 4096 that the message states.
    WriteText(dir.File("one-name"), std::string(5000, 'x'));
    const std::string a = dir.File("a.g3");
    const std::string out = dir.File("out") + "/";
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Status 2 alone would not tell one usage error from another, so each case also names a part
    // of its message. The job counts 0 and 1025 lie just outside the accepted range of 1 to 1024.
    // The last case names a list that does not exist: the option must be refused for decode
    // whatever the list holds.
    for (const Case& c : {
             Case{{"convert", "--jobs", "0", a, "-o", out}, "--jobs needs a number from 1 to 1024"},
             Case{{"convert", "--jobs", "1025", a, "-o", out}, "--jobs needs a number from 1 to 1024"},
             Case{{"convert", "--jobs", "many", a, "-o", out}, "--jobs needs a number"},
             Case{{"convert", "--null", a, "-o", out}, "--null goes with --files-from"},
             Case{{"convert", "--files-from", "-", "-", "-o", out}, "no FILE can be - as well"},
             Case{{"convert", "--files-from", dir.File("missing"), "-o", out}, "cannot be opened"},
             Case{{"convert", "--files-from", dir.File("nul-list"), "-o", out}, "give --null"},
             Case{{"convert", "--files-from", dir.File("one-name"), "-o", out}, "longer than 4096 bytes"},
             Case{{"convert", "--report", dir.File("r.jsonl"), a, "-o", dir.File("a.tif")},
                  "--report goes with an output folder"},
             Case{{"convert", "--tree", dir.path(), a, "-o", dir.File("a.pdf")}, "--tree goes with an output folder"},
             Case{{"convert", "--merge", "--skip-existing", a, a, "-o", dir.File("m.pdf")},
                  "--skip-existing goes with an output folder"},
             Case{{"convert", "--report", "-", a, "-o", out}, "--report writes a file"},
             Case{{"info", "--keep-going", a}, "--keep-going is an option of convert only"},
             Case{{"info", "--jobs", "2", a}, "--jobs is an option of convert only"},
             Case{{"decode", "--files-from", dir.File("list"), "-o", "x.pbm"}, "--files-from is an option of info"},
         }) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, 2) << c.says << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
    }
    // Nothing was written by any of them.
    EXPECT_TRUE(fs::is_empty(dir.File("out")));
    EXPECT_FALSE(fs::exists(dir.File("r.jsonl")));
}

TEST(BatchCli, EveryJobCountConvertsEveryFileAndAnEmptyListNone) {
    // One worker, a few, and more workers than the 12 files.
    for (const char* jobs : {"1", "3", "64"}) {
        TempDir dir;
        std::string list;
        for (int i = 0; i < 12; ++i) {
            // The number keeps the base names apart, since f0.tif and f0.g3 would both become
            // f0.pdf. Files 0, 3, 6 and 9 have three pages each, yet 12 outputs are expected:
            // without --split a file gives one PDF.
            const std::string name = "f" + std::to_string(i) + (i % 3 == 0 ? ".tif" : ".g3");
            CopySample(i % 3 == 0 ? "test-page-3pages-g4.tif" : "test-page-fine.g3", dir.File(name));
            list += name + "\n";
        }
        WriteText(dir.File("list"), list);
        fs::create_directory(dir.File("out"));
        const CliRun r = Shell(dir.path(), "\"$CLI\" convert --to pdf --jobs " + std::string(jobs) +
                                               " --keep-going --files-from list -o out/");
        EXPECT_EQ(r.status, 0) << jobs << ": " << r.err;
        EXPECT_EQ(FilesBelow(dir.File("out")).size(), 12u) << jobs;
    }
    TempDir dir;
    // Only blank lines, which count as no name at all.
    WriteText(dir.File("empty"), "\n\n");
    const CliRun none =
        Cli({"convert", "--files-from", dir.File("empty"), "--report", dir.File("r.jsonl"), "-o", dir.path() + "/"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(Slurp(dir.File("r.jsonl")), "");
    // An empty list succeeds with an output folder, where there is simply nothing to do, but is a
    // usage error when a single output file is named.
    EXPECT_EQ(Cli({"convert", "--files-from", dir.File("empty"), "-o", dir.File("one.pdf")}).status, 2);
}

TEST(BatchCli, TheReportHasALinePerFileWithWhatBecameOfIt) {
    TempDir dir;
    CopySample("test-page-fine.g3", dir.File("in/clean.g3"));
    CopySample("test-page-2pages.dcx", dir.File("in/two.dcx"));
    // The byte E9 followed by a dot is not valid UTF-8, so this name cannot stand in JSON as it
    // is.
    CopySample("test-page-fine.g3", dir.File("in/caf\xe9.g3"));
    WriteFileBytes(dir.File("in/damaged.tif"), DamagedTiff());
    WriteText(dir.File("in/junk.g3"), "not a fax at all");
    fs::create_directory(dir.File("out"));
    const std::string report = dir.File("run.jsonl");
    // Both runs share the arguments and the report path and differ only in `more`, so a change in
    // the second report comes from --skip-existing and from the outputs already there.
    auto run = [&](const std::vector<std::string>& more) {
        std::vector<std::string> args = {"convert", "--to", "pdf", "--report", report};
        args.insert(args.end(), more.begin(), more.end());
        for (const char* name : {"clean.g3", "two.dcx", "caf\xe9.g3", "damaged.tif", "junk.g3"}) {
            args.push_back(dir.File("in/") + name);
        }
        args.insert(args.end(), {"-o", dir.File("out") + "/"});
        return Cli(args);
    };
    const CliRun first = run({});
    // The junk file alone causes the 1: the damaged one is still converted and counts as ok.
    EXPECT_EQ(first.status, 1) << first.err;
    std::map<std::string, std::string> lines = ReportLines(report);
    // Has to come before the lookups, because operator[] adds an empty line for a path that is not
    // in the map.
    ASSERT_EQ(lines.size(), 5u) << Slurp(report);

    const std::string& clean = lines[dir.File("in/clean.g3")];
    EXPECT_EQ(Text(clean, "status"), "ok") << clean;
    EXPECT_EQ(Scalar(clean, "kind"), "0") << clean;
    EXPECT_EQ(Scalar(clean, "pages"), "1") << clean;
    EXPECT_EQ(Scalar(clean, "pagesWritten"), "1") << clean;
    EXPECT_EQ(Scalar(clean, "damagedLines"), "0") << clean;
    EXPECT_EQ(Outputs(clean), std::vector<std::string>{dir.File("out/clean.pdf")}) << clean;
    EXPECT_EQ(Text(clean, "message"), "") << clean;

    const std::string& two = lines[dir.File("in/two.dcx")];
    EXPECT_EQ(Text(two, "family"), "DCX") << two;
    EXPECT_EQ(Scalar(two, "pagesWritten"), "2") << two;

    const std::string& damaged = lines[dir.File("in/damaged.tif")];
    EXPECT_EQ(Text(damaged, "status"), "ok") << damaged;
    EXPECT_EQ(Scalar(damaged, "damagedLines"), "4") << damaged;
    EXPECT_EQ(Text(damaged, "message"), "page 2: 4 damaged lines dropped (at most 3 in a row)") << damaged;

    const std::string& junk = lines[dir.File("in/junk.g3")];
    EXPECT_EQ(Text(junk, "status"), "failed") << junk;
    // No page could be decoded, so the count is null and not 0.
    EXPECT_EQ(Scalar(junk, "pages"), "null") << junk;
    EXPECT_TRUE(Outputs(junk).empty()) << junk;
    EXPECT_TRUE(Contains(Text(junk, "message"), "no decodable page")) << junk;
    EXPECT_TRUE(Contains(first.err, Text(junk, "message"))) << first.err;

    // A name that is not UTF-8 is restored from pathBytes, its output's
    // from outputsBytes.
    const std::string& latin = lines[dir.File("in/caf\xef\xbf\xbd.g3")];
    // The length is twice the name's byte count, as with two hexadecimal digits a byte. The path
    // itself has the replacement character, EF BF BD in UTF-8, where the byte E9 was.
    EXPECT_EQ(Text(latin, "pathBytes").size(), 2 * dir.File("in/caf\xe9.g3").size()) << latin;
    EXPECT_TRUE(Contains(latin, "\"outputsBytes\": [\"")) << latin;

    // Run again: the outputs are newer, so all but the failure is skipped,
    // silently, and the report starts anew.
    const CliRun again = run({"--skip-existing"});
    // The junk file left no output that could be newer, so it is tried again and fails again.
    EXPECT_EQ(again.status, 1) << again.err;
    // The whole error text is compared, not a part of it: one more line, such as the damage note
    // of damaged.tif, would fail the test.
    EXPECT_EQ(again.err, "quillon-cli: " + dir.File("in/junk.g3") + ": " + Text(junk, "message") + "\n");
    lines = ReportLines(report);
    ASSERT_EQ(lines.size(), 5u) << Slurp(report);
    for (const char* name : {"clean.g3", "two.dcx", "damaged.tif"}) {
        const std::string& line = lines[dir.File("in/") + name];
        EXPECT_EQ(Text(line, "status"), "skipped") << line;
        // A skipped file lists no outputs although they exist; the field tells what this run
        // wrote.
        EXPECT_TRUE(Outputs(line).empty()) << line;
    }
    EXPECT_EQ(Text(lines[dir.File("in/junk.g3")], "status"), "failed");
}

TEST(BatchCli, TheReportIsNeverAnInputNorAnOutput) {
    TempDir dir;
    CopySample("test-page-fine.g3", dir.File("a.g3"));
    CopySample("test-page-fine.g3", dir.File("run.g3"));
    const std::string before = Slurp(dir.File("a.g3"));
    // Here the report would replace an input, so the whole run is refused before a byte of a.g3
    // changes.
    const CliRun onInput = Cli({"convert", "--report", dir.File("a.g3"), dir.File("a.g3"), "-o", dir.path() + "/"});
    EXPECT_EQ(onInput.status, 1);
    EXPECT_TRUE(Contains(onInput.err, "a file of this run; nothing is written")) << onInput.err;
    EXPECT_EQ(Slurp(dir.File("a.g3")), before);
    // run.g3's output would be the report itself.
    const CliRun onOutput =
        Cli({"convert", "--report", dir.File("run.tif"), dir.File("run.g3"), dir.File("a.g3"), "-o", dir.path()});
    // Unlike a report placed on an input, this clash fails only the one file: a.g3 is still
    // converted to a.tif.
    EXPECT_EQ(onOutput.status, 1);
    EXPECT_TRUE(Contains(onOutput.err, "would overwrite " + dir.File("run.tif"))) << onOutput.err;
    EXPECT_TRUE(fs::exists(dir.File("a.tif")));
    // The report is readable JSON with a line for both inputs, the refused one too, so no TIFF
    // output took its place.
    EXPECT_EQ(ReportLines(dir.File("run.tif")).size(), 2u);
}

TEST(BatchCli, SkipExistingRedoesWhatIsOlderOrMissing) {
    TempDir dir;
    CopySample("test-page-fine.g3", dir.File("old.g3"));
    CopySample("test-page-fine.g3", dir.File("new.g3"));
    CopySample("test-page-2pages.dcx", dir.File("pages.dcx"));
    fs::create_directory(dir.File("out"));
    const std::vector<std::string> inputs = {dir.File("old.g3"), dir.File("new.g3"), dir.File("pages.dcx")};
    auto convert = [&](bool skip) {
        // With --split each page has its own numbered output, so a file of two pages can be left
        // half complete.
        std::vector<std::string> args = {"convert", "--split", "--to", "pdf", "--report", dir.File("r.jsonl")};
        if (skip) args.push_back("--skip-existing");
        args.insert(args.end(), inputs.begin(), inputs.end());
        args.insert(args.end(), {"-o", dir.File("out") + "/"});
        return Cli(args);
    };
    // The rest of the test changes these outputs, so it stops here if they were not made.
    ASSERT_EQ(convert(false).status, 0);
    ASSERT_EQ(FilesBelow(dir.File("out")),
              (std::vector<std::string>{"new001.pdf", "old001.pdf", "pages001.pdf", "pages002.pdf"}));
    // old.g3 changed after its output was made; one page of pages.dcx is gone.
    SetModified(dir.File("out/old001.pdf"), std::chrono::hours(-1));
    // The input is now 30 minutes newer than its output. Both times lie in the past, so the redone
    // output is clearly newer than the input, however coarse the file system's clock is.
    SetModified(dir.File("old.g3"), std::chrono::minutes(-30));
    // pages001.pdf stays newer than its input; one missing page must be enough to redo the file.
    fs::remove(dir.File("out/pages002.pdf"));
    const CliRun r = convert(true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::map<std::string, std::string> lines = ReportLines(dir.File("r.jsonl"));
    EXPECT_EQ(Text(lines[dir.File("old.g3")], "status"), "ok");
    EXPECT_EQ(Text(lines[dir.File("new.g3")], "status"), "skipped");
    EXPECT_EQ(Text(lines[dir.File("pages.dcx")], "status"), "ok");
    // Both pages are listed, so the file was converted as a whole and not just the page that was
    // missing.
    EXPECT_EQ(Outputs(lines[dir.File("pages.dcx")]),
              (std::vector<std::string>{dir.File("out/pages001.pdf"), dir.File("out/pages002.pdf")}));
    EXPECT_GT(fs::last_write_time(dir.File("out/old001.pdf")), fs::last_write_time(dir.File("old.g3")));
    // An output of the same time as its input is not newer.
    SetModified(dir.File("new.g3"), std::chrono::hours(-1));
    // The time is read back from the input because two calls of SetModified would each take their
    // own "now" and differ slightly.
    fs::last_write_time(dir.File("out/new001.pdf"), fs::last_write_time(dir.File("new.g3")));
    convert(true);
    EXPECT_EQ(Text(ReportLines(dir.File("r.jsonl"))[dir.File("new.g3")], "status"), "ok");
}

TEST(BatchCli, TreeMirrorsTheFoldersAndNeverWritesOutsideTheOutput) {
    TempDir dir;
    for (const char* name : {"root/fax.g3", "root/2019/fax.g3", "root/2020/03/fax.g3", "other/fax.g3"}) {
        CopySample("test-page-fine.g3", dir.File(name));
    }
    // A relative target is resolved from the link's own folder, so root/linked leads to other
    // beside root. A file reached through it counts as under root by its path and is written to
    // out/linked.
    fs::create_directory_symlink("../other", dir.File("root/linked"));
    fs::create_directories(dir.File("out"));
    fs::create_directories(dir.File("elsewhere"));
    CopySample("test-page-fine.g3", dir.File("root/escape/fax.g3"));
    // The input root/escape/fax.g3 is an ordinary one; it is the output folder that holds a link
    // out of itself. Its output would land in elsewhere.
    fs::create_directory_symlink(dir.File("elsewhere"), dir.File("out/escape"));
    // The same tree is spelled in several ways: with ./ and a closing slash, through .., and as an
    // absolute path. The path root/../other/fax.g3 starts with root but leaves it, so comparing
    // the text's beginning would not do.
    const CliRun r = Shell(dir.path(),
                           "\"$CLI\" convert --to pdf --tree ./root/ --report r.jsonl root/fax.g3 "
                           "./root/../root/2019/fax.g3 \"$PWD/root/2020/03/fax.g3\" root/linked/fax.g3 "
                           "other/fax.g3 root/../other/fax.g3 root/escape/fax.g3 -o out");
    // Three inputs are refused, two outside the tree and one for its output; the other four are
    // converted all the same.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(FilesBelow(dir.File("out")),
              (std::vector<std::string>{"2019/fax.pdf", "2020/03/fax.pdf", "fax.pdf", "linked/fax.pdf"}))
        << r.err;
    // FilesBelow would not show a file written through out/escape, so the link's target is looked
    // at directly.
    EXPECT_TRUE(fs::is_empty(dir.File("elsewhere")));
    std::map<std::string, std::string> lines = ReportLines(dir.File("r.jsonl"));
    for (const char* outside : {"other/fax.g3", "root/../other/fax.g3"}) {
        EXPECT_TRUE(Contains(Text(lines[outside], "message"), "is not under " + dir.File("root"))) << lines[outside];
        EXPECT_TRUE(Contains(r.err, outside)) << r.err;
    }
    EXPECT_TRUE(Contains(Text(lines["root/escape/fax.g3"], "message"), "leads outside")) << lines["root/escape/fax.g3"];
    // The report keeps the path as it was typed, while the output's place comes from the path with
    // .. resolved.
    EXPECT_EQ(Outputs(lines["./root/../root/2019/fax.g3"]), std::vector<std::string>{"out/2019/fax.pdf"});
}

// pid of quillon-cli started with `args`, stdout and stderr to /dev/null,
// its scratch folders made in `scratch`.
pid_t Start(const std::vector<std::string>& args, const std::string& scratch) {
    std::vector<std::string> words = {QUILLON_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers refer to the strings in `words`, which must not change or go away before the
    // spawn. The list ends with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 go to /dev/null because the caller does not read them while the run goes
    // on.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A killed run cannot clean up after itself, so its scratch folders belong in a folder of the
    // test's own. The inherited TMPDIR is dropped below so that the variable is not there twice,
    // and XDG_RUNTIME_DIR is dropped with it.
    std::vector<std::string> variables = {"TMPDIR=" + scratch};
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string variable = *v;
        // rfind with position 0 looks only at the start of the text, so this is a test for a
        // prefix.
        if (variable.rfind("TMPDIR=", 0) != 0 && variable.rfind("XDG_RUNTIME_DIR=", 0) != 0) {
            variables.push_back(variable);
        }
    }
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns an error number, not -1; a failure is turned into pid -1 for the caller
    // to test.
    if (posix_spawn(&pid, QUILLON_CLI_PATH, &actions, nullptr, argv.data(), environment.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

size_t PdfsIn(const std::string& folder) {
    size_t count = 0;
    // Only the last extension counts, so a temporary file such as .fax12.pdf.a1B2c3 is not taken
    // for a PDF.
    for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().extension() == ".pdf" ? 1 : 0;
    return count;
}

bool HaveTool(const std::string& name) {
    return std::system(("command -v " + Quote(name) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(BatchCli, AJobKilledHalfwayResumesWithEveryOutputWhole) {
    if (!HaveTool("pdfinfo")) {
#ifdef QUILLON_REQUIRE_JUDGES
        // Where the tools are required, a missing one fails the test, so that it cannot go
        // unnoticed as a skip.
        FAIL() << "missing tool pdfinfo";
#else
        GTEST_SKIP() << "missing tool pdfinfo";
#endif
    }
    // Large enough that much work is left when the kill comes, after about 20 outputs.
    constexpr int kFiles = 300;
    TempDir dir;
    std::string list;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = dir.File("in/fax" + std::to_string(i) + (i % 10 == 0 ? ".dcx" : ".g3"));
        CopySample(i % 10 == 0 ? "test-page-2pages.dcx" : "test-page-fine.g3", name);
        list += name + "\n";
    }
    WriteText(dir.File("list"), list);
    fs::create_directory(dir.File("out"));
    const std::vector<std::string> args = {"convert",
                                           "--to",
                                           "pdf",
                                           "--jobs",
                                           "2",
                                           "--files-from",
                                           dir.File("list"),
                                           "--skip-existing",
                                           "-o",
                                           dir.File("out") + "/"};
    // Each run gets its own report, so the killed run's is still there to compare with the second
    // one's.
    std::vector<std::string> first = args;
    first.insert(first.end(), {"--report", dir.File("first.jsonl")});
    fs::create_directory(dir.File("scratch"));
    const pid_t pid = Start(first, dir.File("scratch"));
    // Must stop the test here: kill with a pid of -1 would signal every process the user may
    // signal.
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for 20 finished outputs, so that the kill lands in the middle of the work; the
    // deadline ends the wait if the run makes no progress.
    while (PdfsIn(dir.File("out")) < 20 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // SIGKILL cannot be caught, so the program has no chance to finish a file or tidy up.
    kill(pid, SIGKILL);
    int status = 0;
    // Once this returns the process is gone and no further output can appear, which makes the
    // count below final.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    const size_t before = PdfsIn(dir.File("out"));
    EXPECT_LT(before, static_cast<size_t>(kFiles));
    // Each line of the killed run's report is whole.
    const std::map<std::string, std::string> killed = ReportLines(dir.File("first.jsonl"));

    std::vector<std::string> second = args;
    second.insert(second.end(), {"--report", dir.File("second.jsonl")});
    const CliRun resumed = Cli(second);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    std::map<std::string, std::string> lines = ReportLines(dir.File("second.jsonl"));
    EXPECT_EQ(lines.size(), static_cast<size_t>(kFiles));
    size_t skipped = 0;
    for (const auto& [path, line] : lines) {
        skipped += Text(line, "status") == "skipped" ? 1 : 0;
        // A file in the killed run's report must have its output in place by then. The reverse is
        // not asked for: an output may be there whose line was never written.
        if (killed.count(path) != 0) {
            EXPECT_EQ(Text(line, "status"), "skipped") << line;
        }
    }
    // Every output the first run left is accepted as done, and nothing beyond those is skipped.
    EXPECT_EQ(skipped, before);
    EXPECT_EQ(PdfsIn(dir.File("out")), static_cast<size_t>(kFiles));
    // Whatever the kill caught is a hidden temporary file, never an output.
    const CliRun check = Shell(dir.File("out"),
                               "for f in *.pdf; do pdfinfo \"$f\" >/dev/null 2>&1 || echo \"$f\"; done; "
                               "find . -name '.*' -type f | grep -v -E '^\\./\\.fax[0-9]+\\.pdf\\.[A-Za-z0-9]{6}$' "
                               "|| true");
    // The command prints each PDF that pdfinfo rejects and each hidden file whose name is not of
    // the form .fax12.pdf.a1B2c3. Since grep exits with 1 when it prints nothing, the wanted case,
    // the line ends in || true, and the verdict lies in the output.
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, "") << "not whole, or not a temporary file";
}

}  // namespace
}  // namespace quillon::testing
