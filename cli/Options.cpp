/*
 * Turns the command line's words into an Options record, or into one sentence saying what is wrong
 * with them, and builds the usage and help texts. ParseOptions takes the command word, lets
 * getopt_long walk the rest through ApplyOption, appends the names of a --files-from list and then
 * runs the rules of the command. Errors travel as strings, empty meaning success, and the first
 * one found ends the work. The steps build on each other: rules about the number of FILEs,
 * standard output or a folder read fields that earlier steps filled in.
 */
#include "cli/Options.h"

#include <getopt.h>
#include <sched.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "cli/FileList.h"
#include "codec/BilevelPage.h"

namespace quillon::cli {

namespace {

// The usage, a section per command so that each command's help is its own
// section and the whole usage is all of them.
struct CommandText {
    // CommandFromName and TextOf search the table by name and by command, so a new row makes a
    // command known, lists it in the usage and gives it its own help. Rules of its own still need
    // a case in CheckCommand, whose default adds no check.
    Command command;
    const char* name;
    // "usage: " or seven spaces are put before the first line alone, so the later lines of a
    // synopsis carry their own indent of at least seven spaces. Each synopsis ends in a newline,
    // as the next one follows directly.
    const char* synopsis;
    const char* description;
};

// The usage prints the rows in this order, first the synopses and then the descriptions. The
// option names, ranges and defaults in them are plain words that nothing ties to NumberOptions or
// LongOptions, so a change there has to be repeated here.
const CommandText kCommandTexts[] = {
    {Command::kInfo, "info", "quillon-cli info [--all] [--json] [--files-from LIST [--null]] FILE...\n",
     "  info     the file's family, page count and the first page's (with --all every\n"
     "           page's) size, paper, resolution, coding, damaged lines and TIFF fax tags;\n"
     "           --json for JSON (page index from 0); a name that is not UTF-8 is\n"
     "           \"path\" with U+FFFD and \"pathBytes\", its bytes in hexadecimal\n"
     "           Several FILEs give a block each, in order; with --json one JSON object\n"
     "           per FILE, each on a line of its own (JSON Lines). A FILE that cannot be\n"
     "           read is named on stderr and the others are still described.\n"
     "           --files-from LIST [--null]  more FILEs, as for convert\n"},
    {Command::kRender, "render",
     "quillon-cli render [--page N | --all] [--format pbm|png] FILE -o OUT.pbm|OUT.png\n"
     "       quillon-cli render [--page N] --format pbm|png FILE -o -\n"
     "       quillon-cli render [--page N | --all] [--format pbm|png] FILE... -o DIR/\n",
     "  render   writes page N (from 1, default 1) as PBM or PNG, pixels as decoded;\n"
     "           with --all every page, page 1 to OUT001.pbm and so on\n"
     "           The output's extension picks the kind: .pbm or .png, in any case; any\n"
     "           other name is refused unless --format pbm|png names the kind. -o -\n"
     "           writes the page to standard output, of the kind --format names.\n"
     "           Several FILEs (or one) go into the folder DIR (an existing folder, or\n"
     "           a name ending in /): each FILE's page as DIR/NAME.pbm (.png with\n"
     "           --format png), with --all DIR/NAME001.pbm and so on; NAME is the FILE's\n"
     "           name without its extension, or its whole name where two FILEs share\n"
     "           one. A FILE that fails is named on stderr and the others go on.\n"
     "           --aspect keep|square  square repeats or drops whole rows so that the\n"
     "                     y resolution is the x (a normal fax's rows doubled); keep: as decoded\n"
     "           --rotate 90|180|270  turns the page clockwise\n"
     "           --files-from LIST [--null]  more FILEs, as for convert\n"},
    {Command::kConvert, "convert",
     "quillon-cli convert [--split] [--g4] [--format tiff|pdf] FILE -o OUT.tif|OUT.pdf\n"
     "       quillon-cli convert [--g4] --format tiff|pdf FILE -o -\n"
     "       quillon-cli convert [--split] [--to tiff|pdf] [--g4] [--jobs N] [--files-from LIST\n"
     "                          [--null]] [--report FILE.jsonl] [--skip-existing]\n"
     "                          [--tree ROOT] FILE... -o DIR/\n"
     "       quillon-cli convert --merge [--g4] [--format tiff|pdf] FILE... -o OUT.tif|OUT.pdf|-\n",
     "  convert  converts a fax file to TIFF; with --split one TIFF file per page\n"
     "           (APF, Bitware, DCX, WinFax, DIGI-FAX, QuickLink and QLN-FAX files;\n"
     "           others give one file, with a note); several files go into DIR,\n"
     "           using every core\n"
     "           The output's extension picks its kind: .tif and .tiff TIFF, .pdf PDF (in\n"
     "           any case); any other name is refused unless --format tiff|pdf names the\n"
     "           kind. -o - writes the one output to standard output, of the kind\n"
     "           --format names (not with --split, nor into a folder). A PDF has one\n"
     "           image per page, each page the fax's paper size; Group 3 and Group 4 data\n"
     "           goes in as it is, other pages are coded as Group 4; TIFF files convert\n"
     "           to PDF too, and --split gives one PDF per page (OUT001.pdf ...) for every\n"
     "           family. Into DIR files go as TIFF, or with --to pdf as PDF (--format\n"
     "           there means the same as --to).\n"
     "           --merge   every page of every FILE, in order, into one OUT.tif or OUT.pdf\n"
     "           --g4      PDF output only: Group 3 pages are re-coded as Group 4 as well,\n"
     "                     for smaller files (a usage error with TIFF output)\n"
     "           --rotate 90|180|270  turns every page clockwise, coded anew as Group 4\n"
     "                     (TIFF files then convert to TIFF too)\n"
     "           Every page is decoded to report its damaged lines on stderr, as pages\n"
     "           often go out coded as they came; a TIFF file's pages are checked on\n"
     "           the idle cores beside the conversion.\n"
     "           --no-check  no such decoding: coded pages go out unread (damage in\n"
     "                     them is not reported)\n"
     "           --jobs N  N threads at most (1 to 1024; default every core this process\n"
     "                     may use): into DIR N files at once, else the page checks\n"
     "           --files-from LIST  more FILEs, one name a line (empty lines skipped),\n"
     "                     after those on the command line; - reads LIST from standard\n"
     "                     input; --null: each name ends in a NUL byte (find -print0)\n"
     "           Into DIR, for archives (a FILE that fails never stops the others;\n"
     "           --keep-going says so and does nothing more):\n"
     "           --report FILE.jsonl  a JSON object a line for every FILE as it\n"
     "                     finishes: path (and pathBytes), kind, family, pages,\n"
     "                     pagesWritten, damagedLines (null with --no-check), outputs\n"
     "                     (the files written), status (ok, incomplete, failed or\n"
     "                     skipped) and message (its notes on stderr, \"; \"-joined)\n"
     "           --skip-existing  a FILE whose outputs (every page's with --split) are\n"
     "                     all newer than it is skipped; a stopped run so resumes\n"
     "           --tree ROOT  outputs mirror the FILEs' folders: ROOT/a/fax.raw goes to\n"
     "                     DIR/a/fax.tif (folders made as needed); a FILE not under\n"
     "                     ROOT fails\n"},
    {Command::kDecode, "decode",
     "quillon-cli decode --coding mh|mhw|g3|g32d|g4 --width N [--bit-order msb|lsb]\n"
     "                          [--max-rows N] [--format pbm|png] FILE -o OUT.pbm|OUT.png|-\n",
     "  decode   decodes headerless CCITT data of a known coding and width; the output's\n"
     "           kind as for render (-o - with --format); --aspect and --rotate as for\n"
     "           render\n"},
    {Command::kEncode, "encode",
     "quillon-cli encode [--coding mh|mhw|g3|g32d|g4] [--k N] [--bit-order msb|lsb]\n"
     "                          [--align-eol] [--resolution XxY] IN.pbm|IN.png\n"
     "                          -o OUT.tif|OUT.g3|OUT.g4\n",
     "  encode   codes a PBM (P4, P1) or PNG image as a fax page: a one-page TIFF file\n"
     "           (min-is-white, FillOrder 2 for lsb), or for .g3 and .g4 the coded data\n"
     "           alone. PNG pixels are made grey, transparency laid over white, and\n"
     "           turn black below half intensity.\n"
     "           --coding  mh: Modified Huffman rows, byte-aligned, no EOLs (mhw: word-\n"
     "                     aligned); g3: an EOL before every line, RTC at the end; g32d:\n"
     "                     the same with 2D lines, a 1D line every --k lines; g4: Group 4\n"
     "                     ending in EOFB. Default g4 for .tif, .tiff and .g4, g3 for\n"
     "                     .g3; .g3 takes mh, mhw, g3 and g32d, .g4 only g4\n"
     "           --k N     with g32d only; default 2 up to 150 dpi vertically, else 4\n"
     "           --align-eol  with g3 and g32d only: every EOL ends on a byte boundary\n"
     "           --bit-order  msb (default) or lsb first in each byte\n"
     "           --resolution XxY  dpi, each 1 to 65535; default the PNG's pHYs, else\n"
     "                     what a fax line of that width has (1728 pixels: 200 dpi,\n"
     "                     2592: 300, 3456: 400), the same vertically\n"},
    {Command::kThumbnail, "thumbnail", "quillon-cli thumbnail [-s SIZE] FILE OUT\n",
     "  thumbnail  writes the first page as an 8-bit greyscale PNG for file managers\n"
     "           (the .thumbnailer file runs it): grey levels by area averaging, the\n"
     "           page's true proportions (a normal fax's rows count twice), never\n"
     "           larger than the page itself. OUT is always PNG, whatever its name;\n"
     "           - writes to standard output. A FILE that gives no first page leaves\n"
     "           no OUT and exits 1.\n"
     "           -s, --size SIZE  the longer side in pixels, 16 to 2048 (default 256;\n"
     "                     file managers ask for 128, 256, 512 and 1024)\n"},
};

const char* const kOtherUsage = "       quillon-cli help [COMMAND] | COMMAND --help | --help | --version\n";

const char* const kStreamsText =
    "FILE - reads standard input (a pipe too; it is kept in a private scratch folder\n"
    "  while it is read), at most once a command; messages call it \"-\". Its family\n"
    "  is told by its first bytes (TIFF, DCX, APF, Bitware, QuickLink, AWD, DIGI-FAX,\n"
    "  Kofax DS, Xerox EDMICS, Faxwizard, CALS, BMP); anything else is read as raw fax\n"
    "  data, so give WinFax, QLN-FAX and IG4 files by name.\n"
    "Options go before or after FILEs, as --page=3 or --page 3, -oOUT or -o OUT, and\n"
    "  may be shortened to any prefix that names one option alone; -- ends the options, so\n"
    "  -- -x.tif names a FILE -x.tif.\n";

const char* const kDetectionText =
    "detection options, for every command (encode uses --bit-order only):\n"
    "  --bit-order auto|msb|lsb   bit order of headerless data (default auto)\n"
    "  --threshold N              good lines of one width that accept a guess (default 50)\n"
    "  --flag-num N               0xFF bytes of a Group 4 flag run (default 3)\n"
    "  --min-width N              lowest non-standard width (default 1728)\n"
    "  --standard-widths-only     accept only the nine ITU-T T.4 widths\n"
    "  --g4-no-flags              raw Group 4 data carries no flag runs\n"
    "  --yres N                   vertical resolution of a raw file's pages\n";

const char* const kExitText =
    "exit status: 0 success, 1 a file cannot be opened, decoded or converted (for convert:\n"
    "  no page was written), 2 usage error, 3 convert wrote its output without some of\n"
    "  the pages, each named on stderr with the reason (for --merge also a FILE that gives\n"
    "  none; a --files-from LIST that cannot be read is a usage error)\n"
    "  With several FILEs every FILE is tried: 1 when one of them failed (for render,\n"
    "  also when a page of --all was not written), else convert's 3 when an output\n"
    "  lacks pages. Standard output that cannot be written (a closed pipe, a full\n"
    "  disk) gives 1.\n";

const char* const kSafeWritingText =
    "convert writes each output under a temporary name beside it and renames it into\n"
    "place when it is whole; it refuses an output that is, or links to, a file of the\n"
    "run. Ctrl-C or SIGTERM leave no partial output and no scratch files.\n"
    "Standard output gets an output only once it is whole.\n";

const CommandText* TextOf(Command command) {
    for (const CommandText& text : kCommandTexts) {
        if (text.command == command) return &text;
    }
    return nullptr;
}

}  // namespace

std::string UsageText() {
    std::string usage;
    for (const CommandText& text : kCommandTexts)
        usage += (usage.empty() ? "usage: " : "       ") + std::string(text.synopsis);
    usage += kOtherUsage;
    usage += "\n";
    for (const CommandText& text : kCommandTexts) usage += text.description;
    usage += "\n";
    usage += kStreamsText;
    usage += "\n";
    usage += kDetectionText;
    usage += "\n";
    usage += kExitText;
    usage += kSafeWritingText;
    return usage;
}

std::string CommandHelp(Command command) {
    const CommandText* text = TextOf(command);
    if (text == nullptr) return UsageText();
    std::string help = "usage: " + std::string(text->synopsis) + "\n" + text->description + "\n" + kStreamsText;
    // encode's own description covers --bit-order, the one detection option it uses, so the block
    // is left out for it.
    if (command != Command::kEncode) help += "\n" + std::string(kDetectionText);
    help += "\n" + std::string(kExitText);
    if (command == Command::kConvert) help += kSafeWritingText;
    return help;
}

// Gives back a reference to one of its arguments or to a member of it, without a copy, so neither
// may be a temporary that dies before the result is used. OpenedFile copies the result into
// source_ at once. For "-" the copy of standard input must have been made and stored in the
// options first.
const std::string& ReadablePath(const std::string& file, const Options& options) {
    return file == kStandardStream ? options.standardInputCopy : file;
}

namespace {

// A decimal number in [low, high].
bool ParseNumber(const std::string& text, long low, long high, long& out) {
    // Nine digits reach 999999999 at most, which fits even a 32-bit long, so the sum below cannot
    // overflow. Leading zeros count towards the nine. The refusal of an empty text is what lets
    // ApplyOption answer a missing value with the range message.
    if (text.empty() || text.size() > 9) return false;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return false;
    out = value;
    return true;
}

// Expects the full spelling: ApplyOption gets its word from OptionWord, so "--skip" typed for
// --skip-existing still matches. An option meant for convert alone has to be listed here, or the
// other commands would accept it in silence.
bool IsConvertOnlyOption(const std::string& word) {
    for (const char* option :
         {"--to", "--merge", "--g4", "--no-check", "--jobs", "--report", "--skip-existing", "--tree", "--keep-going"}) {
        if (word == option) return true;
    }
    return false;
}

bool IsEncodeOnlyOption(const std::string& word) {
    return word == "--k" || word == "--align-eol" || word == "--resolution";
}

int CodingFromName(const std::string& name) {
    static const std::map<std::string, int> kNames = {
        {"mh", kCodingMhByteAligned},
        {"mhw", kCodingMhWordAligned},
        {"g3", kCodingG3OneD},
        {"g32d", kCodingG3TwoD},
        {"g4", kCodingG4},
    };
    const auto it = kNames.find(name);
    // ApplyOption stores the -1 and reports the error; CheckEncode and CheckDecode read a negative
    // coding as none given.
    return it == kNames.end() ? -1 : it->second;
}

Command CommandFromName(const std::string& name) {
    for (const CommandText& text : kCommandTexts) {
        if (name == text.name) return text.command;
    }
    return Command::kNone;
}

// More workers than this would be threads waiting on each other, not work.
constexpr long kMaxJobs = 1024;

// An option that takes a number, with its bounds and where it goes.
struct NumberOption {
    // Both bounds are inclusive. They also protect the casts in the store functions, which narrow
    // without a check: 65535 is the largest uint16_t, 255 the largest uint8_t and 32767 the
    // largest int16_t.
    long low;
    long high;
    std::function<void(Options&, long)> store;
};

// Keyed by the spelling OptionWord produces, so long options appear in full and --size is found
// under "-s", whose code it shares. ApplyOption looks here before its own comparisons. To be
// reachable, an entry also needs a row in LongOptions or a letter in kShortOptions.
const std::map<std::string, NumberOption>& NumberOptions() {
    static const std::map<std::string, NumberOption> kOptions = {
        {"--threshold", {1, 65535, [](Options& o, long v) { o.detection.Threshold = static_cast<uint16_t>(v); }}},
        {"--flag-num", {0, 255, [](Options& o, long v) { o.detection.FlagNum = static_cast<uint8_t>(v); }}},
        {"--min-width", {1, 32767, [](Options& o, long v) { o.detection.MinWidth = static_cast<int16_t>(v); }}},
        {"--yres", {0, 65535, [](Options& o, long v) { o.detection.ForcedYResolution = static_cast<uint16_t>(v); }}},
        {"--page", {1, 65535, [](Options& o, long v) { o.page = static_cast<int>(v); }}},
        {"--width", {1, 65535, [](Options& o, long v) { o.width = static_cast<int>(v); }}},
        {"--max-rows", {1, 65535, [](Options& o, long v) { o.maxRows = static_cast<int>(v); }}},
        {"--k", {1, 65535, [](Options& o, long v) { o.k = static_cast<int>(v); }}},
        {"--jobs", {1, kMaxJobs, [](Options& o, long v) { o.jobs = static_cast<int>(v); }}},
        {"-s",
         {kMinThumbnailSize, kMaxThumbnailSize,
          [](Options& o, long v) {
              o.thumbnailSize = static_cast<int>(v);
              o.thumbnailSizeGiven = true;
          }}},
    };
    return kOptions;
}

// "XxY", each a number from 1 to 65535.
bool ParseResolution(const std::string& text, int& x, int& y) {
    // The first x splits the text, and ParseNumber refuses another one: "204x196" gives 204 and
    // 196, while "204x196x2" leaves "196x2" as the second half and fails. "204x" fails on its
    // empty second half.
    const size_t by = text.find_first_of("xX");
    long xValue = 0;
    long yValue = 0;
    if (by == std::string::npos || !ParseNumber(text.substr(0, by), 1, 65535, xValue) ||
        !ParseNumber(text.substr(by + 1), 1, 65535, yValue)) {
        return false;
    }
    // Reached when both halves are good, so a refused text leaves x and y as they were.
    x = static_cast<int>(xValue);
    y = static_cast<int>(yValue);
    return true;
}

// Stores the option `word` ("--page", "-o") with its value (null when it
// takes none, or when the command line ends before it); empty, or the
// usage error.
std::string ApplyOption(const std::string& word, const char* given, Options& o) {
    // A missing value is treated as an empty one, which each option that takes a value refuses in
    // its own words: "--page" at the end of the line gives "--page needs a number from 1 to
    // 65535".
    const bool hasValue = given != nullptr;
    const std::string value = hasValue ? given : "";
    // The first such option is remembered, not refused: CheckSharedRules judges it once the whole
    // line has been read, and names it in the message.
    if (IsEncodeOnlyOption(word) && o.encodeOnlyOption.empty()) o.encodeOnlyOption = word;
    if (IsConvertOnlyOption(word) && o.convertOnlyOption.empty()) o.convertOnlyOption = word;
    if (const auto it = NumberOptions().find(word); it != NumberOptions().end()) {
        long number = 0;
        if (!ParseNumber(value, it->second.low, it->second.high, number)) {
            return word + " needs a number from " + std::to_string(it->second.low) + " to " +
                   std::to_string(it->second.high);
        }
        it->second.store(o, number);
        return {};
    }
    if (word == "--bit-order") {
        if (value == "auto") o.detection.BitOrder = kBitOrderAuto;
        else if (value == "msb") o.detection.BitOrder = kMsbFirst;
        else if (value == "lsb") o.detection.BitOrder = kLsbFirst;
        else return "--bit-order takes auto, msb or lsb";
        // bitOrder holds just the two definite orders: auto is stored as msb and marked in
        // bitOrderAuto, by which CheckEncode refuses it.
        o.bitOrder = o.detection.BitOrder == kLsbFirst ? kLsbFirst : kMsbFirst;
        o.bitOrderAuto = o.detection.BitOrder == kBitOrderAuto;
        return {};
    }
    if (word == "--to") {
        o.to = value;
        return o.to == "pdf" || o.to == "tiff" ? "" : "--to takes pdf or tiff";
    }
    if (word == "--aspect") {
        if (value != "keep" && value != "square") return "--aspect takes keep or square";
        o.squareAspect = value == "square";
        return {};
    }
    if (word == "--rotate") {
        if (value != "90" && value != "180" && value != "270") return "--rotate takes 90, 180 or 270";
        // std::stoi cannot throw here, as three fixed texts alone get this far. None of them is 0,
        // so CheckSharedRules can read a rotation of 0 as not given.
        o.rotation = std::stoi(value);
        return {};
    }
    if (word == "--format") {
        // Any other word is accepted for now, since the valid kinds depend on the command: pbm and
        // png for render and decode, tiff and pdf for convert. ChooseImageKind and
        // ChooseConvertKind check it.
        if (value.empty()) return "--format needs a kind";
        o.format = value;
        return {};
    }
    if (word == "--coding") {
        o.coding = CodingFromName(value);
        return o.coding < 0 ? "--coding takes mh, mhw, g3, g32d or g4" : "";
    }
    if (word == "--resolution") {
        if (!ParseResolution(value, o.xResolution, o.yResolution)) {
            return "--resolution takes XxY in dpi, each from 1 to 65535 (204x196)";
        }
        return {};
    }
    if (word == "--files-from" || word == "--report" || word == "--tree") {
        // An empty path has to fail here, because later checks take an empty filesFrom, report or
        // treeRoot to mean that the option was not given.
        if (value.empty()) return word + " needs a path";
        (word == "--files-from" ? o.filesFrom : word == "--report" ? o.report : o.treeRoot) = value;
        return {};
    }
    if (word == "-o" || word == "--output") {
        if (value.empty()) return word + " needs a path";
        o.output = value;
        return {};
    }
    // The flags need no error branch, as getopt_long has already refused unknown words. A flag
    // added to LongOptions needs a line in this chain to have an effect. --keep-going has none
    // because it merely states what a run into a folder does anyway, yet it still counts as a
    // convert option above.
    if (word == "--all") o.all = true;
    else if (word == "--json") o.json = true;
    else if (word == "--split") o.split = true;
    else if (word == "--merge") o.merge = true;
    else if (word == "--g4") o.groupFour = true;
    else if (word == "--no-check") o.checkDamage = false;
    else if (word == "--null") o.nullSeparated = true;
    else if (word == "--skip-existing") o.skipExisting = true;
    else if (word == "--align-eol") o.alignEol = true;
    else if (word == "--standard-widths-only") o.detection.NonStandardWidth = 0;
    else if (word == "--g4-no-flags") o.detection.RawFaxFile = 1;
    return {};
}

// getopt_long's table: every long option has a code of its own (above any
// character), so that a missing value or a value given to a flag names
// the option it belongs to.
constexpr int kFirstLongCode = 256;
constexpr int kHelpCode = 'h';
constexpr int kVersionCode = 1000;            // past the table's codes
const char* const kShortOptions = "-:o:s:h";  // '-': operands in order; ':': getopt stays silent

// getopt_long gets a pointer to this data, and the messages read the names from it later, so it is
// built once, on the first call, and lives until the program ends.
const std::vector<option>& LongOptions() {
    static const std::vector<option> kOptions = [] {
        struct Entry {
            const char* name;
            int hasArg;
        };
        static const Entry kEntries[] = {
            {"threshold", required_argument},
            {"flag-num", required_argument},
            {"min-width", required_argument},
            {"yres", required_argument},
            {"page", required_argument},
            {"width", required_argument},
            {"max-rows", required_argument},
            {"k", required_argument},
            {"bit-order", required_argument},
            {"to", required_argument},
            {"aspect", required_argument},
            {"rotate", required_argument},
            {"format", required_argument},
            {"coding", required_argument},
            {"resolution", required_argument},
            {"jobs", required_argument},
            {"files-from", required_argument},
            {"report", required_argument},
            {"tree", required_argument},
            {"all", no_argument},
            {"json", no_argument},
            {"split", no_argument},
            {"merge", no_argument},
            {"g4", no_argument},
            {"align-eol", no_argument},
            {"no-check", no_argument},
            {"null", no_argument},
            {"skip-existing", no_argument},
            {"keep-going", no_argument},
            {"standard-widths-only", no_argument},
            {"g4-no-flags", no_argument},
        };
        std::vector<option> options;
        int code = kFirstLongCode;
        // The codes follow the order of the entries: threshold is 256, flag-num 257. No other code
        // names these numbers, as OptionWord turns them back into names, so entries can change
        // places.
        for (const Entry& e : kEntries) options.push_back({e.name, e.hasArg, nullptr, code++});
        // These rows share the codes of their letters, so OptionWord gives "-o" for --output and
        // "-s" for --size, in messages too.
        options.push_back({"output", required_argument, nullptr, 'o'});
        options.push_back({"size", required_argument, nullptr, 's'});
        options.push_back({"help", no_argument, nullptr, kHelpCode});
        options.push_back({"version", no_argument, nullptr, kVersionCode});
        // The all-zero row is the end mark getopt_long requires; the loops over the table skip it
        // by its null name.
        options.push_back({nullptr, 0, nullptr, 0});
        return options;
    }();
    return kOptions;
}

// The option getopt_long returned as `code`, as the user would write it.
std::string OptionWord(int code) {
    // Tested before the letters below, or the message for "--help=1" would speak of -h.
    if (code == kHelpCode) return "--help";
    if (code < kFirstLongCode) return std::string("-") + static_cast<char>(code);
    for (const option& o : LongOptions()) {
        if (o.name != nullptr && o.val == code) return std::string("--") + o.name;
    }
    return {};
}

// What is wrong with the option getopt_long refused: `code` is the short
// option it did not know, or the long option given a value it does not
// take ("--all=1"), or 0 for a long option that is unknown or ambiguous;
// `word` is then the word that held it.
std::string RefusedOption(const std::string& word, int code) {
    // "--json=1" arrives with the code of json and "--help=1" with 'h', and both words begin with
    // "--". Since the name comes from the code, a shortened "--js=1" is answered with "--json
    // takes no value".
    const bool flagGivenAValue = (code == kHelpCode || code >= kFirstLongCode) && word.rfind("--", 0) == 0;
    if (flagGivenAValue) return OptionWord(code) + " takes no value";
    // Uses the code alone: in a cluster such as "-xy" getopt has not moved past the word yet when
    // it refuses x, and `word` is then the one before it.
    if (code != 0) return "unknown option -" + std::string(1, static_cast<char>(code));
    // Cuts off the dashes and a value: "--re=a.txt" has its '=' at 4, so two characters are taken,
    // "re". Without '=' the length is npos - 2, still far beyond the word, and substr takes the
    // rest.
    const std::string name = word.substr(2, word.find('=') - 2);
    // An empty name, from "--=x", is a prefix of all options and would list the whole table as
    // candidates.
    if (name.empty()) return "unknown option " + word;
    std::string candidates;
    int count = 0;
    for (const option& o : LongOptions()) {
        // Repeats the prefix match of getopt_long, which does not say what the candidates were:
        // "--re" matches two rows and gives "--re is ambiguous: --resolution, --report".
        if (o.name == nullptr || std::string(o.name).rfind(name, 0) != 0) continue;
        candidates += std::string(count++ ? ", --" : "--") + o.name;
    }
    // A single match would have been accepted by getopt_long, so a name that gets past this line
    // matched nothing.
    if (count > 1) return "--" + name + " is ambiguous: " + candidates;
    return "unknown option --" + name;
}

// Reads the words after the command: options, anywhere among the FILEs,
// until "--".
std::string ParseCommandWords(const std::vector<std::string>& arguments, Options& o) {
    // getopt_long wants pointers to writable characters, so it works on a copy. argv points into
    // these strings, so `words` must not grow or change from here on and must outlive the loop.
    // The first word is the command, which getopt passes over as it would a program's name.
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    // glibc's getopt keeps its place in globals; 0 starts a new command line.
    optind = 0;
    // Keeps getopt from printing, as errors go back to the caller as text. Because these settings
    // are globals, two threads must not parse at the same time.
    opterr = 0;
    int code = 0;
    while ((code = getopt_long(argc, argv.data(), kShortOptions, LongOptions().data(), nullptr)) != -1) {
        // 1 is the code of an operand, because of the '-' in kShortOptions. FILEs before, between
        // and after the options thus reach files in the order of the command line.
        if (code == 1) {
            o.files.emplace_back(optarg);
            continue;
        }
        // optind has moved past a refused long option, so the word before it is the one to quote.
        // optopt is the option's code, or 0, by which RefusedOption tells the cases apart.
        if (code == '?') return RefusedOption(argv[static_cast<size_t>(optind - 1)], optopt);
        if (code == kHelpCode) {
            // Help ends the parse at once: in "convert --help --bogus" the last word is not looked
            // at, while "convert --bogus --help" fails on its first option. The command has to be
            // saved in helpTopic before the next line overwrites it.
            o.helpTopic = o.command;
            o.command = Command::kHelp;
            return {};
        }
        if (code == kVersionCode) {
            o.command = Command::kVersion;
            return {};
        }
        // For ':' getopt leaves the option's code in optopt, so it has to be taken from there. A
        // flag comes with a null optarg too, which ApplyOption does not mind, as it does not look
        // at a flag's value.
        const bool missing = code == ':';
        std::string error = ApplyOption(OptionWord(missing ? optopt : code), missing ? nullptr : optarg, o);
        if (!error.empty()) return error;
    }
    // Operands before "--" came through the loop, so what is left from optind on stood after it
    // and is taken as FILEs, leading dashes included.
    for (int i = optind; i < argc; ++i) o.files.emplace_back(argv[static_cast<size_t>(i)]);
    return {};
}

const char* OutputName(EncodeOutput output) {
    switch (output) {
        case EncodeOutput::kTiff: return "a TIFF file";
        case EncodeOutput::kRawG3: return "a .g3 file";
        case EncodeOutput::kRawG4: return "a .g4 file";
        default: return "this output";
    }
}

bool CodingFitsOutput(int coding, EncodeOutput output) {
    // A .g4 file takes one coding, a .g3 file the four others that CodingFromName knows. kUnknown
    // would pass, so CheckEncode refuses it before it asks.
    if (output == EncodeOutput::kRawG4) return coding == kCodingG4;
    if (output == EncodeOutput::kRawG3) return coding != kCodingG4;
    return true;
}

// encode's choices that hang together, and the coding its output implies
// when none was given.
std::string CheckEncode(Options& o) {
    if (o.files.size() != 1 || o.output.empty()) return "encode takes one IN.pbm or IN.png and -o OUT";
    // Set before the coding is looked at, since the default coding and the check of fit both
    // depend on it. Standard output is refused below, as "-" has no extension.
    o.encodeOutput = EncodeOutputOf(o.output);
    if (o.encodeOutput == EncodeOutput::kUnknown) {
        return "encode writes OUT.tif, OUT.tiff, OUT.g3 or OUT.g4, not " + o.output;
    }
    // A negative coding means that none was given. OUT.g3 then becomes Group 3 1D, OUT.tif and
    // OUT.g4 become Group 4, so a default passes the fit check that follows.
    if (o.coding < 0) o.coding = o.encodeOutput == EncodeOutput::kRawG3 ? kCodingG3OneD : kCodingG4;
    if (!CodingFitsOutput(o.coding, o.encodeOutput)) {
        return std::string(OutputName(o.encodeOutput)) + " takes " +
               (o.encodeOutput == EncodeOutput::kRawG4 ? "--coding g4 only" : "--coding mh, mhw, g3 or g32d");
    }
    // The smallest --k that parses is 1, so a value above 0 was given by the user. The tests from
    // here on look at the final coding: "--k 4 -o OUT.tif" without --coding is refused, as the
    // default there is Group 4.
    if (o.k > 0 && o.coding != kCodingG3TwoD) return "--k goes with --coding g32d only";
    if (o.alignEol && o.coding != kCodingG3OneD && o.coding != kCodingG3TwoD) {
        return "--align-eol goes with --coding g3 or g32d only";
    }
    if (o.bitOrderAuto) return "encode takes --bit-order msb or lsb";
    return {};
}

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot in a folder's name makes no extension: in "scans.tif/page" the last dot comes before
    // the last slash and the result is empty. "out/PAGE.TIF" gives "tif".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension;
    // The cast matters for bytes from 0x80 up: passing a negative char to tolower is undefined.
    for (char c : path.substr(dot + 1)) extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// An output that is a folder, or is named as one by its final "/".
bool NamesAFolder(const std::string& output) {
    std::error_code error;
    // A final slash decides without a look at the disk, so a folder that does not exist yet can be
    // named. Below, the error_code form makes a failed lookup answer false instead of throwing.
    if (!output.empty() && output.back() == '/') return true;
    return std::filesystem::is_directory(output, error);
}

bool ImageKindOf(const std::string& name, ImageKind& kind) {
    if (name == "pbm") kind = ImageKind::kPbm;
    else if (name == "png") kind = ImageKind::kPng;
    else return false;
    return true;
}

// render's and decode's image kind: --format's, else the output's
// extension's; PBM into a folder.
std::string ChooseImageKind(Options& o, const std::string& command) {
    // --format beats the extension, so "--format pbm -o page.png" writes PBM data into page.png.
    if (!o.format.empty()) {
        return ImageKindOf(o.format, o.imageKind) ? "" : "--format takes pbm or png for " + command;
    }
    if (o.toStandardOutput) return "-o - needs --format pbm|png: no name says the kind";
    if (o.intoFolder) {
        o.imageKind = ImageKind::kPbm;
        return {};
    }
    if (ImageKindOf(LowerExtension(o.output), o.imageKind)) return {};
    return command + " writes .pbm or .png, not " + o.output + "; or give --format pbm|png";
}

bool ConvertKindOf(const std::string& name, ConvertOutput& kind) {
    if (name == "tiff") kind = ConvertOutput::kTiff;
    else if (name == "pdf") kind = ConvertOutput::kPdf;
    else return false;
    return true;
}

// convert's kind of output: into a folder --to's or --format's (TIFF
// when neither), else --format's or the output's extension's.
std::string ChooseConvertKind(Options& o) {
    // Comes first so that a wrong kind is refused for folders as well, and so that the later
    // branches can count on convertOutput holding the kind --format named.
    if (!o.format.empty() && !ConvertKindOf(o.format, o.convertOutput)) return "--format takes tiff or pdf for convert";
    if (o.intoFolder) {
        // Both words have been checked by now, so comparing the texts is enough. With --to alone
        // the next line stores its kind; with neither, convertOutput keeps the value it came with.
        if (!o.to.empty() && !o.format.empty() && o.to != o.format) return "--to and --format name different kinds";
        if (!o.to.empty()) ConvertKindOf(o.to, o.convertOutput);
        return {};
    }
    if (!o.format.empty()) return {};
    if (o.toStandardOutput) return "-o - needs --format tiff|pdf: no name says the kind";
    const std::string extension = LowerExtension(o.output);
    if (extension == "tif" || extension == "tiff") o.convertOutput = ConvertOutput::kTiff;
    else if (extension == "pdf") o.convertOutput = ConvertOutput::kPdf;
    else return "convert writes .tif, .tiff or .pdf, not " + o.output + "; or give --format tiff|pdf";
    return {};
}

// Why convert's outputs cannot go to standard output; empty when they can.
std::string CheckConvertToStandardOutput(const Options& o) {
    if (o.split) return "--split writes a file per page, not standard output (-o -)";
    // files already holds the names of a --files-from list, so a list of two is refused here just
    // as two FILEs are.
    if (o.files.size() > 1 && !o.merge) {
        return "several FILEs go into a folder (-o DIR/), or with --merge into one output, not standard output";
    }
    return {};
}

// The options of a batch run into a folder: one output per FILE, named
// there, is what they skip, mirror or record.
std::string CheckBatchOptions(const Options& o) {
    const char* given = !o.report.empty()     ? "--report"
                        : o.skipExisting      ? "--skip-existing"
                        : !o.treeRoot.empty() ? "--tree"
                                              : nullptr;
    if (given != nullptr && !o.intoFolder) return std::string(given) + " goes with an output folder (-o DIR/)";
    if (o.report == kStandardStream) return "--report writes a file: name one (standard output is not kept for it)";
    return {};
}

// convert's choices that hang together, and the kind of output they make.
std::string CheckConvert(Options& o) {
    // An empty list into a folder is a batch with nothing to do.
    if (o.files.empty() && o.filesFrom.empty()) return "convert needs a FILE";
    if (o.output.empty()) return "convert needs -o OUT";
    if (o.toStandardOutput) {
        std::string why = CheckConvertToStandardOutput(o);
        if (!why.empty()) return why;
    }
    // Several files not merged go into a folder, named or not.
    o.intoFolder = !o.toStandardOutput && (NamesAFolder(o.output) || (o.files.size() > 1 && !o.merge));
    // "a.raw b.raw -o out" counts as a folder although out has no slash and may not exist. --merge
    // lifts that rule, so with it intoFolder is true just when the output itself names a folder.
    if (o.merge && o.intoFolder) return "--merge writes one file: -o OUT.tif or OUT.pdf, not a folder";
    // files can be empty here just when a list was read and gave no name. Into a folder that is
    // accepted; a single output would have no page to hold.
    if (o.files.empty() && !o.intoFolder) return "the list " + o.filesFrom + " names no FILE";
    if (o.merge && o.split) return "--merge and --split do not go together";
    if (!o.to.empty() && !o.intoFolder) {
        return "--to goes with an output folder (-o DIR/); a file's kind comes from its extension or --format";
    }
    std::string batch = CheckBatchOptions(o);
    if (!batch.empty()) return batch;
    std::string kind = ChooseConvertKind(o);
    if (!kind.empty()) return kind;
    // Has to follow ChooseConvertKind: until that has run, convertOutput is not settled and --g4
    // could be judged by the wrong kind.
    if (o.groupFour && o.convertOutput != ConvertOutput::kPdf) {
        return "--g4 goes with PDF output only (OUT.pdf, --format pdf, or --to pdf into a folder)";
    }
    return {};
}

std::string CheckRender(Options& o) {
    // Unlike in convert, an empty --files-from list is an error here, with the same message as no
    // FILE at all.
    if (o.files.empty()) return "render needs a FILE";
    if (o.output.empty()) return "render needs -o OUT";
    if (o.toStandardOutput && o.all) return "--all writes a file per page, not standard output (-o -)";
    o.intoFolder = !o.toStandardOutput && NamesAFolder(o.output);
    // For several FILEs, a name that is no folder and lacks the final slash is refused, where
    // convert would take it as a folder.
    if (o.files.size() > 1 && !o.intoFolder) return "render writes several FILEs into a folder: -o DIR/";
    return ChooseImageKind(o, "render");
}

// thumbnail FILE OUT: the two words are taken apart here, so that only
// FILE can be standard input.
std::string CheckThumbnail(Options& o) {
    if (!o.output.empty()) return "thumbnail takes FILE OUT, without -o";
    if (o.files.size() != 2) return "thumbnail takes one FILE and one OUT";
    // Until here files holds FILE and OUT in that order. Moving the second to output means that
    // "thumbnail - -" leaves one "-" in files and passes the count of standard input in
    // CheckSharedRules.
    o.output = o.files[1];
    o.files.pop_back();
    if (o.output.empty()) return "thumbnail needs an OUT to write";
    return {};
}

std::string CheckDecode(Options& o) {
    if (o.files.size() != 1 || o.output.empty()) return "decode takes one FILE and -o OUT";
    if (o.coding < 0 || o.width <= 0) return "decode needs --coding and --width";
    return ChooseImageKind(o, "decode");
}

// The options that belong to other commands, and how many times standard
// input is named.
std::string CheckSharedRules(const Options& o) {
    if (o.command != Command::kEncode && !o.encodeOnlyOption.empty()) {
        return o.encodeOnlyOption + " is an option of encode only";
    }
    if (o.command != Command::kConvert && !o.convertOnlyOption.empty()) {
        return o.convertOnlyOption + " is an option of convert only";
    }
    if (!o.format.empty() && (o.command == Command::kInfo || o.command == Command::kEncode)) {
        return "--format is an option of render, decode and convert only";
    }
    if (o.squareAspect && o.command != Command::kRender && o.command != Command::kDecode) {
        return "--aspect is an option of render and decode only";
    }
    if (o.rotation != 0 &&
        (o.command == Command::kInfo || o.command == Command::kEncode || o.command == Command::kThumbnail)) {
        return "--rotate is an option of render, decode and convert only";
    }
    if (o.thumbnailSizeGiven && o.command != Command::kThumbnail) return "-s is an option of thumbnail only";
    // Covers what the tests above let through for thumbnail; --rotate, --aspect and the options of
    // convert and encode have been refused by now.
    if (o.command == Command::kThumbnail && (o.all || o.json || o.page != 1 || !o.format.empty())) {
        return "thumbnail takes -s and the detection options only";
    }
    int readsOfStandardInput = 0;
    for (const std::string& file : o.files) readsOfStandardInput += file == kStandardStream ? 1 : 0;
    if (readsOfStandardInput > 1) return "standard input (-) can be read only once";
    return {};
}

// --files-from's names after the command line's FILEs.
std::string ReadListedFiles(Options& o) {
    if (o.filesFrom.empty()) return o.nullSeparated ? "--null goes with --files-from" : "";
    if (o.command != Command::kInfo && o.command != Command::kRender && o.command != Command::kConvert) {
        return "--files-from is an option of info, render and convert only";
    }
    const bool standardInputNamed = std::find(o.files.begin(), o.files.end(), kStandardStream) != o.files.end();
    // Asked before the list is read, since reading it would already use up standard input.
    if (o.filesFrom == kStandardStream && standardInputNamed) {
        return "--files-from - reads the list from standard input, so no FILE can be - as well";
    }
    const std::string why = ReadFileList(o.filesFrom, o.nullSeparated, o.files);
    if (why.empty()) return {};
    return "the list " + (o.filesFrom == kStandardStream ? std::string("on standard input") : o.filesFrom) + " " + why;
}

std::string CheckCommand(Options& o) {
    if (o.command == Command::kThumbnail) {
        // Runs ahead of the other checks because it moves OUT from files to output:
        // CheckSharedRules counts the "-" in files, and toStandardOutput is worked out from
        // output.
        std::string words = CheckThumbnail(o);
        if (!words.empty()) return words;
    }
    std::string shared = CheckSharedRules(o);
    if (!shared.empty()) return shared;
    // CheckRender, CheckConvert and ChooseImageKind read this, so it must be set before the
    // switch.
    o.toStandardOutput = o.output == kStandardStream;
    switch (o.command) {
        case Command::kInfo: return o.files.empty() ? "info needs a FILE" : "";
        case Command::kRender: return CheckRender(o);
        case Command::kConvert: return CheckConvert(o);
        case Command::kDecode: return CheckDecode(o);
        case Command::kEncode: return CheckEncode(o);
        default: return {};
    }
}

// "help" and "help COMMAND".
std::string ParseHelp(const std::vector<std::string>& arguments, Options& o) {
    o.command = Command::kHelp;
    // Plain "help" leaves helpTopic alone. "--help" and "-h" as the first word come here too, so
    // "--help convert" works like "help convert".
    if (arguments.size() == 1) return {};
    if (arguments.size() > 2) return "help takes one COMMAND";
    o.helpTopic = CommandFromName(arguments[1]);
    if (o.helpTopic == Command::kNone) {
        return "help: there is no command " + arguments[1] + " (info, render, convert, decode, encode, thumbnail)";
    }
    return {};
}

}  // namespace

unsigned JobsOf(const Options& options) {
    if (options.jobs > 0) return static_cast<unsigned>(options.jobs);
    // cpu_set_t has room for 1024 CPUs; where the kernel needs a larger mask the call below fails,
    // and the last line of the function takes over.
    cpu_set_t usable;
    CPU_ZERO(&usable);
    // The cores a container or taskset leaves this process, not the machine's.
    if (sched_getaffinity(0, sizeof usable, &usable) == 0 && CPU_COUNT(&usable) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&usable));
    }
    // hardware_concurrency may return 0 when it cannot tell, and a run needs at least one thread.
    return std::max(1u, std::thread::hardware_concurrency());
}

EncodeOutput EncodeOutputOf(const std::string& path) {
    const std::string extension = LowerExtension(path);
    if (extension == "tif" || extension == "tiff") return EncodeOutput::kTiff;
    if (extension == "g3") return EncodeOutput::kRawG3;
    if (extension == "g4") return EncodeOutput::kRawG4;
    return EncodeOutput::kUnknown;
}

// On an error `o` keeps what was stored up to that point, so it is fit for use just when the
// result is empty.
std::string ParseOptions(const std::vector<std::string>& arguments, Options& o) {
    if (arguments.empty()) return "no command given";
    const std::string& first = arguments[0];
    if (first == "help" || first == "--help" || first == "-h") return ParseHelp(arguments, o);
    if (first == "--version") {
        o.command = Command::kVersion;
        return arguments.size() == 1 ? "" : "--version takes nothing more";
    }
    o.command = CommandFromName(first);
    if (o.command == Command::kNone) {
        if (!first.empty() && first[0] == '-')
            return "a command comes first (info, render, convert, decode, encode, thumbnail), not " + first;
        return "unknown command " + first;
    }
    std::string error = ParseCommandWords(arguments, o);
    // ParseCommandWords has replaced the command if it met --help or --version. Returning now
    // skips the list and the rules, so "convert --help" works without a FILE or -o.
    if (!error.empty() || o.command == Command::kHelp || o.command == Command::kVersion) return error;
    // --split has to reach the document too, and the detection settings are what OpenedFile hands
    // it.
    if (o.split) o.detection.SplitPages = 1;
    // The list is read before CheckCommand because the rules count the FILEs and look for "-"
    // among them.
    error = ReadListedFiles(o);
    if (!error.empty()) return error;
    return CheckCommand(o);
}

}  // namespace quillon::cli
