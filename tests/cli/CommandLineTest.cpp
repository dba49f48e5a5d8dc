// quillon-cli's command line as Linux tools have it: GNU option forms,
// one-line usage errors, help and version, output kinds from the name or
// --format, standard input and output as "-", several FILEs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/FaxDocument.h"
#include "tests/support/CliRun.h"
#include "tests/support/TempDir.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

std::string Sample(const std::string& name) { return std::string(QUILLON_SAMPLE_DIR) + "/" + name; }

struct ShellRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `shell` with bash in `folder`, where CLI stands for quillon-cli;
// stdout and stderr are kept unless the line sends them elsewhere. Scratch
// folders are made in `folder` too, so that one left behind shows among
// the files made.
ShellRun Shell(const std::string& folder, const std::string& shell) {
    TempDir io;
    const std::string line = "cd " + Quote(folder) +
                             " && export TMPDIR=\"$PWD\" && unset XDG_RUNTIME_DIR && CLI=" + Quote(QUILLON_CLI_PATH) +
                             " && { " + shell + "; } >" + io.File("out") + " 2>" + io.File("err");
    const int raw = std::system(("bash -c " + Quote(line)).c_str());
    ShellRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(io.File("out"));
    r.err = Slurp(io.File("err"));
    return r;
}

std::string Words(const std::vector<std::string>& args) {
    std::string words = "\"$CLI\"";
    for (const std::string& a : args) words += " " + Quote(a);
    return words;
}

// What a file is by its first bytes.
std::string KindOf(const std::string& path) {
    const std::string head = Slurp(path).substr(0, 8);
    if (head.rfind("P4", 0) == 0) return "pbm";
    if (head == "\x89PNG\r\n\x1a\n") return "png";
    if (head.rfind("II*", 0) == 0 || head.rfind("MM", 0) == 0) return "tiff";
    if (head.rfind("%PDF", 0) == 0) return "pdf";
    return "other";
}

// The inputs every case finds in its folder.
const char* const kInputs[] = {"fax.g3", "two.dcx", "three.tif", "-x.tif"};

void PutInputs(const std::string& folder) {
    fs::copy_file(Sample("test-page-fine.g3"), folder + "/fax.g3");
    fs::copy_file(Sample("test-page-2pages.dcx"), folder + "/two.dcx");
    fs::copy_file(Sample("test-page-3pages-g4.tif"), folder + "/three.tif");
    fs::copy_file(Sample("test-page-3pages-g4.tif"), folder + "/-x.tif");
}

// Every file under `folder` that is not an input, as "path:kind".
std::set<std::string> Made(const std::string& folder) {
    const std::set<std::string> inputs(std::begin(kInputs), std::end(kInputs));
    std::set<std::string> made;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = fs::relative(entry.path(), folder).string();
        if (inputs.count(name) == 0) made.insert(name + ":" + KindOf(entry.path().string()));
    }
    return made;
}

bool IsUsageError(const ShellRun& r) {
    const std::regex form("quillon-cli: [^\n]+\nTry 'quillon-cli --help'\\.\n");
    return r.status == 2 && std::regex_match(r.err, form) && r.out.empty();
}

struct Line {
    std::vector<std::string> args;  // after quillon-cli, run in a folder holding kInputs
    std::string input;              // piped into standard input with cat; empty for none
    int status;
    std::string out;             // a part of stdout
    std::string err;             // a part of stderr; empty: stderr is empty
    std::set<std::string> made;  // "path:kind" of every file written
};

TEST(CliCommandLine, EachLineGivesItsStatusMessagesAndFiles) {
    const Line lines[] = {
        // GNU forms: --opt=value, -oOUT, options after FILEs, abbreviations.
        {{"render", "--page=2", "two.dcx", "-o", "p.pbm"}, "", 0, "", "", {"p.pbm:pbm"}},
        {{"render", "-op.png", "fax.g3"}, "", 0, "", "", {"p.png:png"}},
        {{"render", "fax.g3", "-o", "p.pbm", "--page", "1"}, "", 0, "", "", {"p.pbm:pbm"}},
        {{"render", "two.dcx", "--output=p.pbm", "--pa", "2"}, "", 0, "", "", {"p.pbm:pbm"}},
        {{"render", "--page=3", "two.dcx", "-o", "p.pbm"}, "", 1, "", "two.dcx: has no page 3 (it has 2)", {}},
        {{"info", "--all", "three.tif", "--json"}, "", 0, "\"pages\": 3", "", {}},
        // -- ends the options: a FILE may start with "-".
        {{"info", "--", "-x.tif"}, "", 0, "-x.tif: kind 16 (TIFF), 3 pages", "", {}},
        {{"info", "-x.tif"}, "", 2, "", "unknown option -x", {}},
        {{"info", "--all", "-zx", "fax.g3"}, "", 2, "", "unknown option -z", {}},
        {{"info", "--", "--all"}, "", 1, "", "--all: cannot be opened", {}},
        // Usage errors name what is wrong in one line.
        {{"info", "--f", "fax.g3"}, "", 2, "", "--f is ambiguous: --flag-num, --format", {}},
        {{"info", "--all=yes", "fax.g3"}, "", 2, "", "--all takes no value", {}},
        {{"info", "--help=yes"}, "", 2, "", "--help takes no value", {}},
        {{"info", "--page"}, "", 2, "", "--page needs a number from 1 to 65535", {}},
        {{"info", "--page=0", "fax.g3"}, "", 2, "", "--page needs a number from 1 to 65535", {}},
        {{"info", "--k", "2", "fax.g3"}, "", 2, "", "--k is an option of encode only", {}},
        {{"render", "--merge", "fax.g3", "-o", "p.pbm"}, "", 2, "", "--merge is an option of convert only", {}},
        {{"info", "--format", "png", "fax.g3"}, "", 2, "", "--format is an option of render, decode and convert", {}},
        {{"convert", "--aspect", "square", "fax.g3", "-o", "x.tif"},
         "",
         2,
         "",
         "--aspect is an option of render and decode only",
         {}},
        {{"info", "--rotate=90", "fax.g3"}, "", 2, "", "--rotate is an option of render, decode and convert only", {}},
        {{"frobnicate"}, "", 2, "", "unknown command frobnicate", {}},
        {{"--page", "3"}, "", 2, "", "a command comes first", {}},
        {{}, "", 2, "", "no command given", {}},
        {{"help", "nosuch"}, "", 2, "", "there is no command nosuch", {}},
        // The output's kind: its extension in any case, or --format.
        {{"render", "fax.g3", "-o", "x.jpg"},
         "",
         2,
         "",
         "render writes .pbm or .png, not x.jpg; or give --format pbm|png",
         {}},
        {{"render", "fax.g3", "-o", "x"}, "", 2, "", "render writes .pbm or .png, not x;", {}},
        {{"render", "fax.g3", "-o", "P.PNG"}, "", 0, "", "", {"P.PNG:png"}},
        {{"render", "--format", "png", "fax.g3", "-o", "x.out"}, "", 0, "", "", {"x.out:png"}},
        {{"render", "--format", "pbm", "fax.g3", "-o", "x.png"}, "", 0, "", "", {"x.png:pbm"}},
        {{"render", "--format", "gif", "fax.g3", "-o", "x.png"}, "", 2, "", "--format takes pbm or png for render", {}},
        {{"decode", "--coding", "g3", "--width", "1728", "fax.g3", "-o", "d.tif"},
         "",
         2,
         "",
         "decode writes .pbm or .png",
         {}},
        {{"decode", "--coding", "g3", "--width", "1728", "--format", "png", "fax.g3", "-o", "d"},
         "",
         0,
         "",
         "",
         {"d:png"}},
        {{"convert", "fax.g3", "-o", "x.tfi"},
         "",
         2,
         "",
         "convert writes .tif, .tiff or .pdf, not x.tfi; or give --format tiff|pdf",
         {}},
        {{"convert", "fax.g3", "-o", "x.TIFF"}, "", 0, "", "", {"x.TIFF:tiff"}},
        {{"convert", "--format", "pdf", "fax.g3", "-o", "x.out"}, "", 0, "", "", {"x.out:pdf"}},
        {{"convert", "--format", "png", "fax.g3", "-o", "x.tif"},
         "",
         2,
         "",
         "--format takes tiff or pdf for convert",
         {}},
        {{"convert", "--merge", "--format", "pdf", "fax.g3", "two.dcx", "-o", "m"}, "", 0, "", "", {"m:pdf"}},
        {{"convert", "--merge", "fax.g3", "two.dcx", "-o", "m.png"},
         "",
         2,
         "",
         "convert writes .tif, .tiff or .pdf",
         {}},
        // Into a folder --format means what --to means.
        {{"convert", "--format", "pdf", "fax.g3", "two.dcx", "-o", "out/"}, "", 1, "", "out/: is not a folder", {}},
        {{"convert", "--to", "tiff", "--format", "pdf", "fax.g3", "two.dcx", "-o", "."},
         "",
         2,
         "",
         "--to and --format name different kinds",
         {}},
        // Standard output: a kind named by --format, one output only.
        {{"render", "fax.g3", "-o", "-"}, "", 2, "", "-o - needs --format pbm|png", {}},
        {{"render", "--all", "--format", "pbm", "two.dcx", "-o", "-"}, "", 2, "", "--all writes a file per page", {}},
        {{"render", "--format", "pbm", "fax.g3", "two.dcx", "-o", "-"}, "", 2, "", "into a folder: -o DIR/", {}},
        {{"convert", "fax.g3", "-o", "-"}, "", 2, "", "-o - needs --format tiff|pdf", {}},
        {{"convert", "--split", "--format", "tiff", "two.dcx", "-o", "-"},
         "",
         2,
         "",
         "--split writes a file per page",
         {}},
        {{"convert", "--format", "tiff", "fax.g3", "two.dcx", "-o", "-"},
         "",
         2,
         "",
         "several FILEs go into a folder",
         {}},
        {{"convert", "--merge", "--format", "pdf", "fax.g3", "two.dcx", "-o", "-"}, "", 0, "%PDF-", "", {}},
        {{"render", "--format", "png", "fax.g3", "-o", "-"}, "", 0, "\x89PNG", "", {}},
        {{"decode", "--coding", "g3", "--width", "1728", "--format", "pbm", "fax.g3", "-o", "-"},
         "",
         0,
         "P4\n1728 ",
         "",
         {}},
        // Standard input, also from a pipe, named "-" in messages.
        {{"info", "-"}, "three.tif", 0, "-: kind 16 (TIFF), 3 pages", "", {}},
        {{"info", "-"}, "two.dcx", 0, "-: kind 7 (DCX), 2 pages", "", {}},
        {{"info", "-"}, "fax.g3", 0, "-: kind 0 (raw CCITT fax data), 1 page", "", {}},
        {{"info", "-", "-"}, "fax.g3", 2, "", "standard input (-) can be read only once", {}},
        {{"render", "--page", "2", "-", "-o", "p.png"}, "two.dcx", 0, "", "", {"p.png:png"}},
        {{"convert", "-", "-o", "c.pdf"}, "two.dcx", 0, "", "", {"c.pdf:pdf"}},
        {{"convert", "--merge", "-", "three.tif", "-o", "m.tif"}, "fax.g3", 0, "", "", {"m.tif:tiff"}},
        {{"convert", "--format", "pdf", "-", "-o", "-"}, "three.tif", 0, "%PDF-", "", {}},
        {{"info", "-"}, "/dev/null", 1, "", "quillon-cli: -: ", {}},
        // Several FILEs: a block each, a file each; a failing one does not
        // stop the others.
        {{"info", "fax.g3", "missing.tif", "two.dcx"},
         "",
         1,
         "two.dcx: kind 7 (DCX), 2 pages",
         "missing.tif: cannot be opened",
         {}},
        {{"render", "fax.g3", "two.dcx", "-o", "p.pbm"},
         "",
         2,
         "",
         "render writes several FILEs into a folder: -o DIR/",
         {}},
        {{"render", "fax.g3", "missing.tif", "two.dcx", "-", "-o", "./"},
         "three.tif",
         1,
         "",
         "missing.tif: cannot be opened",
         {"fax.pbm:pbm", "two.pbm:pbm", "stdin.pbm:pbm"}},
        {{"render", "--all", "--format", "png", "two.dcx", "three.tif", "-o", "./"},
         "",
         0,
         "",
         "",
         {"two001.png:png", "two002.png:png", "three001.png:png", "three002.png:png", "three003.png:png"}},
        {{"render", "three.tif", "-o", "new/"}, "", 1, "", "new/: is not a folder", {}},
    };
    TempDir dir;
    int n = 0;
    for (const Line& line : lines) {
        const std::string folder = dir.File("case" + std::to_string(n++));
        fs::create_directory(folder);
        PutInputs(folder);
        const std::string what = ::testing::PrintToString(line.args) + " < " + line.input;
        const ShellRun r =
            Shell(folder, (line.input.empty() ? "" : "cat " + Quote(line.input) + " | ") + Words(line.args));
        EXPECT_EQ(r.status, line.status) << what << ": " << r.err;
        if (line.status == 2) {
            EXPECT_TRUE(IsUsageError(r)) << what << ": " << r.err;
        }
        EXPECT_TRUE(Contains(r.out, line.out)) << what << ": " << r.out.substr(0, 200);
        if (line.err.empty()) {
            EXPECT_EQ(r.err, "") << what;
        } else {
            EXPECT_TRUE(Contains(r.err, line.err)) << what << ": " << r.err;
        }
        EXPECT_EQ(Made(folder), line.made) << what;
    }
}

// `bytes` with every TIFF DateTime ("2027:01:04 00:33:36") made the same,
// as two runs may fall in different seconds.
std::string WithoutTimes(const std::string& bytes) {
    static const std::regex kDateTime("[0-9]{4}:[0-9]{2}:[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(bytes, kDateTime, "YYYY:MM:DD HH:MM:SS");
}

// `-o -` gives the very bytes the same command writes to a file (but for
// the time a TIFF file records).
TEST(CliCommandLine, StandardOutputHoldsWhatAFileWouldHold) {
    struct Pair {
        std::vector<std::string> toFile;  // its output is "file"
        std::vector<std::string> toStdout;
    };
    const Pair pairs[] = {
        {{"render", "--page", "2", "two.dcx", "-o", "file.pbm"},
         {"render", "--page", "2", "two.dcx", "--format", "pbm", "-o", "-"}},
        {{"render", "fax.g3", "-o", "file.png"}, {"render", "--format", "png", "fax.g3", "-o", "-"}},
        {{"convert", "two.dcx", "-o", "file.tif"}, {"convert", "--format", "tiff", "two.dcx", "-o", "-"}},
        {{"convert", "--merge", "fax.g3", "two.dcx", "-o", "file.tif"},
         {"convert", "--merge", "--format", "tiff", "fax.g3", "two.dcx", "-o", "-"}},
        {{"decode", "--coding", "g3", "--width", "1728", "fax.g3", "-o", "file.pbm"},
         {"decode", "--coding", "g3", "--width", "1728", "--format", "pbm", "-", "-o", "-"}},
    };
    for (const Pair& pair : pairs) {
        TempDir dir;
        PutInputs(dir.path());
        const std::string what = ::testing::PrintToString(pair.toStdout);
        ASSERT_EQ(Shell(dir.path(), Words(pair.toFile)).status, 0) << what;
        const ShellRun piped = Shell(dir.path(), "cat fax.g3 | " + Words(pair.toStdout) + " | cat > stdout.out");
        EXPECT_EQ(piped.status, 0) << what << ": " << piped.err;
        const std::string file = Slurp(dir.File(pair.toFile.back()));
        EXPECT_FALSE(file.empty()) << what;
        EXPECT_TRUE(WithoutTimes(Slurp(dir.File("stdout.out"))) == WithoutTimes(file)) << what;
    }
    // A PDF carries no name of its output, and its time is
    // SOURCE_DATE_EPOCH's where that is set, so it compares too.
    TempDir dir;
    PutInputs(dir.path());
    const std::string fixedTime = "SOURCE_DATE_EPOCH=1700000000 ";
    ASSERT_EQ(Shell(dir.path(), fixedTime + Words({"convert", "three.tif", "-o", "file.pdf"})).status, 0);
    ASSERT_EQ(
        Shell(dir.path(), fixedTime + Words({"convert", "--format", "pdf", "-", "-o", "-"}) + " < three.tif > out.pdf")
            .status,
        0);
    EXPECT_TRUE(Slurp(dir.File("out.pdf")) == Slurp(dir.File("file.pdf")));
    EXPECT_TRUE(Contains(Slurp(dir.File("file.pdf")), "/CreationDate (D:20231114221320Z)"));
}

// A standard output that takes no more (a full disk, a reader that went
// away) is an error with a message, never a half-told success or a death
// by SIGPIPE.
TEST(CliCommandLine, AStandardOutputThatCannotBeWrittenGivesOne) {
    TempDir dir;
    PutInputs(dir.path());
    // Each output is longer than a pipe holds, so the writer meets the
    // closed pipe.
    const std::string render = Words({"render", "--format", "pbm", "fax.g3", "-o", "-"});
    const std::string convert = Words({"convert", "--format", "pdf", "three.tif", "-o", "-"});
    const std::string info = Words({"info", "--all", "three.tif", "two.dcx"});
    for (const std::string& line : {render, convert, info, Words({"--help"}), Words({"--version"})}) {
        const ShellRun full = Shell(dir.path(), line + " > /dev/full");
        EXPECT_EQ(full.status, 1) << line;
        EXPECT_TRUE(Contains(full.err, "standard output: cannot be written: No space left on device")) << full.err;
    }
    for (const std::string& line : {render, convert}) {
        // The reader takes 10 bytes and goes; the status is quillon-cli's.
        const ShellRun cut = Shell(dir.path(), line + " | (head -c 10 >/dev/null; sleep 0.2); exit ${PIPESTATUS[0]}");
        EXPECT_EQ(cut.status, 1) << line << ": " << cut.err;
        EXPECT_TRUE(Contains(cut.err, "standard output: cannot be written: Broken pipe")) << cut.err;
    }
    EXPECT_EQ(Made(dir.path()), std::set<std::string>{});
}

// Every command reads "-": encode too, from another command's output.
TEST(CliCommandLine, AStreamRunsFromCommandToCommand) {
    TempDir dir;
    PutInputs(dir.path());
    const ShellRun r =
        Shell(dir.path(), Words({"render", "--format", "pbm", "-", "-o", "-"}) + " < fax.g3 | " +
                              Words({"encode", "-", "-o", "page.tif"}) + " && " + Words({"info", "page.tif"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "page.tif: kind 16 (TIFF), 1 page")) << r.out;
    EXPECT_TRUE(Contains(r.out, "1728 x 2200 pixels")) << r.out;
    EXPECT_EQ(Made(dir.path()), std::set<std::string>{"page.tif:tiff"});
}

// Standard input longer than the readers' 32-bit offsets reach is refused;
// a file redirected in shows its size, so nothing of it is copied (the
// file is sparse and takes no room).
TEST(CliCommandLine, AStandardInputPastTheLargestFileIsRefused) {
    TempDir dir;
    const ShellRun r = Shell(dir.path(), "truncate -s 4294967296 big.raw && " + Words({"info", "-"}) +
                                             " < big.raw; status=$?; rm big.raw; exit $status");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "quillon-cli: standard input: is longer than 4294967295 bytes, more than a fax file may hold; "
              "nothing is read\n");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// info --json with several FILEs: one object a line (JSON Lines), in the
// order given, the failing FILE's line missing.
TEST(CliCommandLine, InfoJsonGivesALinePerFile) {
    TempDir dir;
    PutInputs(dir.path());
    const ShellRun r =
        Shell(dir.path(), Words({"info", "--json", "three.tif", "nosuch.g3", "-", "fax.g3"}) + " < two.dcx");
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> lines;
    std::istringstream text(r.out);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    const char* const paths[] = {"\"path\": \"three.tif\"", "\"path\": \"-\"", "\"path\": \"fax.g3\""};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].front(), '{');
        EXPECT_EQ(lines[i].back(), '}');
        EXPECT_TRUE(Contains(lines[i], paths[i])) << lines[i];
    }
    const ShellRun judged =
        Shell(dir.path(), Words({"info", "--json", "--all", "three.tif", "-", "fax.g3"}) +
                              " < two.dcx | python3 -c 'import json,sys; [json.loads(l) for l in sys.stdin]'");
    EXPECT_EQ(judged.status, 0) << judged.err;
}

// Help: the whole usage, or one command's part, on stdout with status 0.
TEST(CliCommandLine, HelpAndVersion) {
    TempDir dir;
    const ShellRun whole = Shell(dir.path(), Words({"--help"}));
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.err, "");
    EXPECT_EQ(Shell(dir.path(), Words({"help"})).out, whole.out);
    EXPECT_EQ(Shell(dir.path(), Words({"-h"})).out, whole.out);
    for (const char* part : {"quillon-cli info", "quillon-cli render", "quillon-cli convert", "quillon-cli decode",
                             "quillon-cli encode", "exit status: 0 success", "--standard-widths-only"}) {
        EXPECT_TRUE(Contains(whole.out, part)) << part;
    }
    struct Topic {
        const char* command;
        const char* has;
        const char* lacks;
    };
    for (const Topic& t :
         {Topic{"info", "JSON Lines", "quillon-cli render"}, Topic{"render", "--format pbm|png", "quillon-cli convert"},
          Topic{"convert", "--merge", "quillon-cli render"},
          Topic{"decode", "--coding mh|mhw|g3|g32d|g4 --width N", "quillon-cli encode"},
          Topic{"encode", "--align-eol", "detection options"}}) {
        const ShellRun help = Shell(dir.path(), Words({"help", t.command}));
        EXPECT_EQ(help.status, 0) << t.command;
        EXPECT_TRUE(Contains(help.out, std::string("usage: quillon-cli ") + t.command)) << help.out;
        EXPECT_TRUE(Contains(help.out, t.has)) << t.command;
        EXPECT_FALSE(Contains(help.out, t.lacks)) << t.command;
        EXPECT_TRUE(Contains(help.out, "exit status")) << t.command;
        // COMMAND --help says the same, wherever it stands.
        EXPECT_EQ(Shell(dir.path(), Words({t.command, "x", "--help"})).out, help.out) << t.command;
    }
    const ShellRun version = Shell(dir.path(), Words({"--version"}));
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("quillon-cli [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
    EXPECT_EQ(Shell(dir.path(), Words({"render", "x.g3", "--version"})).out, version.out);
#ifdef QUILLON_VIEWER_PATH
    // The viewer answers both without a display.
    const std::string viewer = "env -u DISPLAY -u WAYLAND_DISPLAY " + Quote(QUILLON_VIEWER_PATH);
    const ShellRun viewerVersion = Shell(dir.path(), viewer + " --version");
    EXPECT_EQ(viewerVersion.status, 0);
    EXPECT_EQ(viewerVersion.out, "quillon " + version.out.substr(std::string("quillon-cli ").size()));
    const ShellRun viewerHelp = Shell(dir.path(), viewer + " --help");
    EXPECT_EQ(viewerHelp.status, 0);
    EXPECT_TRUE(Contains(viewerHelp.out, "usage: quillon [FILE|FOLDER]")) << viewerHelp.out;
#endif
}

}  // namespace
}  // namespace quillon::testing
