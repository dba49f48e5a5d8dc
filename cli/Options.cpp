#include "cli/Options.h"

#include <cctype>
#include <filesystem>
#include <functional>
#include <map>

#include "codec/BilevelPage.h"

namespace quillon::cli {

const char* const kUsage =
    "usage: quillon-cli info [--all] [--json] FILE\n"
    "       quillon-cli render [--page N | --all] FILE -o OUT.pbm|OUT.png\n"
    "       quillon-cli convert [--split] [--g4] FILE -o OUT.tif|OUT.pdf\n"
    "       quillon-cli convert [--split] [--to tiff|pdf] [--g4] FILE... -o DIR/\n"
    "       quillon-cli convert --merge [--g4] FILE... -o OUT.tif|OUT.pdf\n"
    "       quillon-cli decode --coding mh|mhw|g3|g32d|g4 --width N [--bit-order msb|lsb]\n"
    "                          [--max-rows N] FILE -o OUT.pbm|OUT.png\n"
    "       quillon-cli encode [--coding mh|mhw|g3|g32d|g4] [--k N] [--bit-order msb|lsb]\n"
    "                          [--align-eol] [--resolution XxY] IN.pbm|IN.png\n"
    "                          -o OUT.tif|OUT.g3|OUT.g4\n"
    "\n"
    "  info     the file's family, page count and the first page's (with --all every\n"
    "           page's) size, paper, resolution, coding, damaged lines and TIFF fax tags;\n"
    "           --json for JSON (page index from 0); a name that is not UTF-8 is\n"
    "           \"path\" with U+FFFD and \"pathBytes\", its bytes in hexadecimal\n"
    "  render   writes page N (from 1, default 1) as PBM or PNG, pixels as decoded;\n"
    "           with --all every page, page 1 to OUT001.pbm and so on\n"
    "  convert  converts a fax file to TIFF; with --split one TIFF file per page\n"
    "           (APF, Bitware, DCX, WinFax, DIGI-FAX, QuickLink and QLN-FAX files;\n"
    "           others give one file, with a note); several files go into DIR,\n"
    "           using every core\n"
    "           The output's extension picks its kind: .tif and .tiff TIFF, .pdf PDF (in\n"
    "           any case); any other name is written as TIFF, with a note. A PDF has one\n"
    "           image per page, each page the fax's paper size; Group 3 and Group 4 data\n"
    "           goes in as it is, other pages are coded as Group 4; TIFF files convert\n"
    "           to PDF too, and --split gives one PDF per page (OUT001.pdf ...) for every\n"
    "           family. Into DIR files go as TIFF, or with --to pdf as PDF.\n"
    "           --merge   every page of every FILE, in order, into one OUT.tif or OUT.pdf\n"
    "           --g4      PDF output only: Group 3 pages are re-coded as Group 4 as well,\n"
    "                     for smaller files (a usage error with TIFF output)\n"
    "  decode   decodes headerless CCITT data of a known coding and width\n"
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
    "                     2592: 300, 3456: 400), the same vertically\n"
    "\n"
    "detection options, for every command (encode uses --bit-order only):\n"
    "  --bit-order auto|msb|lsb   bit order of headerless data (default auto)\n"
    "  --threshold N              good lines of one width that accept a guess (default 50)\n"
    "  --flag-num N               0xFF bytes of a Group 4 flag run (default 3)\n"
    "  --min-width N              lowest non-standard width (default 1728)\n"
    "  --standard-widths-only     accept only the nine ITU-T T.4 widths\n"
    "  --g4-no-flags              raw Group 4 data carries no flag runs\n"
    "  --yres N                   vertical resolution of a raw file's pages\n"
    "\n"
    "exit status: 0 success, 1 a file cannot be opened, decoded or converted (for convert:\n"
    "  no page was written), 2 usage error, 3 convert wrote its output without some of\n"
    "  the pages, each named on stderr with the reason (for --merge also a FILE that gives\n"
    "  none)\n"
    "convert writes each output under a temporary name beside it and renames it into\n"
    "place when it is whole; it refuses an output that is, or links to, a file of the\n"
    "run. Ctrl-C or SIGTERM leave no partial output and no scratch files.\n";

namespace {

// A decimal number in [low, high].
bool ParseNumber(const std::string& text, long low, long high, long& out) {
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

bool IsConvertOnlyOption(const std::string& word) {
    return word == "--to" || word == "--merge" || word == "--g4";
}

int CodingFromName(const std::string& name) {
    static const std::map<std::string, int> kNames = {
        {"mh", kCodingMhByteAligned}, {"mhw", kCodingMhWordAligned}, {"g3", kCodingG3OneD},
        {"g32d", kCodingG3TwoD},      {"g4", kCodingG4},
    };
    const auto it = kNames.find(name);
    return it == kNames.end() ? -1 : it->second;
}

Command CommandFromName(const std::string& name) {
    if (name == "info") return Command::kInfo;
    if (name == "render") return Command::kRender;
    if (name == "convert") return Command::kConvert;
    if (name == "decode") return Command::kDecode;
    if (name == "encode") return Command::kEncode;
    if (name == "--help" || name == "-h" || name == "help") return Command::kHelp;
    return Command::kNone;
}

// An option that takes a number, with its bounds and where it goes.
struct NumberOption {
    long low;
    long high;
    std::function<void(Options&, long)> store;
};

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
    };
    return kOptions;
}

// "XxY", each a number from 1 to 65535.
bool ParseResolution(const std::string& text, int& x, int& y) {
    const size_t by = text.find_first_of("xX");
    long xValue = 0;
    long yValue = 0;
    if (by == std::string::npos || !ParseNumber(text.substr(0, by), 1, 65535, xValue) ||
        !ParseNumber(text.substr(by + 1), 1, 65535, yValue)) {
        return false;
    }
    x = static_cast<int>(xValue);
    y = static_cast<int>(yValue);
    return true;
}

bool IsEncodeOnlyOption(const std::string& word) {
    return word == "--k" || word == "--align-eol" || word == "--resolution";
}

std::string ParseWord(const std::vector<std::string>& args, size_t& i, Options& o) {
    const std::string& word = args[i];
    const bool hasValue = i + 1 < args.size();
    if (IsEncodeOnlyOption(word) && o.encodeOnlyOption.empty()) o.encodeOnlyOption = word;
    if (IsConvertOnlyOption(word) && o.convertOnlyOption.empty()) o.convertOnlyOption = word;
    if (const auto it = NumberOptions().find(word); it != NumberOptions().end()) {
        long value = 0;
        if (!hasValue || !ParseNumber(args[i + 1], it->second.low, it->second.high, value)) {
            return word + " needs a number from " + std::to_string(it->second.low) + " to " +
                   std::to_string(it->second.high);
        }
        it->second.store(o, value);
        ++i;
        return {};
    }
    if (word == "--bit-order") {
        const std::string value = hasValue ? args[++i] : "";
        if (value == "auto") o.detection.BitOrder = kBitOrderAuto;
        else if (value == "msb") o.detection.BitOrder = kMsbFirst;
        else if (value == "lsb") o.detection.BitOrder = kLsbFirst;
        else return "--bit-order takes auto, msb or lsb";
        o.bitOrder = o.detection.BitOrder == kLsbFirst ? kLsbFirst : kMsbFirst;
        o.bitOrderAuto = o.detection.BitOrder == kBitOrderAuto;
        return {};
    }
    if (word == "--to") {
        o.to = hasValue ? args[++i] : "";
        return o.to == "pdf" || o.to == "tiff" ? "" : "--to takes pdf or tiff";
    }
    if (word == "--aspect") {
        const std::string value = hasValue ? args[++i] : "";
        if (value != "keep" && value != "square") return "--aspect takes keep or square";
        o.squareAspect = value == "square";
        return {};
    }
    if (word == "--rotate") {
        const std::string value = hasValue ? args[++i] : "";
        if (value != "90" && value != "180" && value != "270") return "--rotate takes 90, 180 or 270";
        o.rotation = std::stoi(value);
        return {};
    }
    if (word == "--format") {
        if (!hasValue) return "--format needs a kind";
        o.format = args[++i];
        return {};
    }
    if (word == "--coding") {
        o.coding = hasValue ? CodingFromName(args[++i]) : -1;
        return o.coding < 0 ? "--coding takes mh, mhw, g3, g32d or g4" : "";
    }
    if (word == "--resolution") {
        if (!hasValue || !ParseResolution(args[++i], o.xResolution, o.yResolution)) {
            return "--resolution takes XxY in dpi, each from 1 to 65535 (204x196)";
        }
        return {};
    }
    if (word == "-o" || word == "--output") {
        if (!hasValue) return word + " needs a path";
        o.output = args[++i];
        return {};
    }
    if (word == "--all") o.all = true;
    else if (word == "--json") o.json = true;
    else if (word == "--split") o.split = true;
    else if (word == "--merge") o.merge = true;
    else if (word == "--g4") o.groupFour = true;
    else if (word == "--align-eol") o.alignEol = true;
    else if (word == "--standard-widths-only") o.detection.NonStandardWidth = 0;
    else if (word == "--g4-no-flags") o.detection.RawFaxFile = 1;
    else if (word == "--") {
        o.files.insert(o.files.end(), args.begin() + static_cast<std::ptrdiff_t>(i + 1), args.end());
        i = args.size();
    } else if (word.size() > 1 && word[0] == '-') return "unknown option " + word;
    else o.files.push_back(word);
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
    if (output == EncodeOutput::kRawG4) return coding == kCodingG4;
    if (output == EncodeOutput::kRawG3) return coding != kCodingG4;
    return true;
}

// encode's choices that hang together, and the coding its output implies
// when none was given.
std::string CheckEncode(Options& o) {
    if (o.files.size() != 1 || o.output.empty()) return "encode takes one IN.pbm or IN.png and -o OUT";
    o.encodeOutput = EncodeOutputOf(o.output);
    if (o.encodeOutput == EncodeOutput::kUnknown) {
        return "encode writes OUT.tif, OUT.tiff, OUT.g3 or OUT.g4, not " + o.output;
    }
    if (o.coding < 0) o.coding = o.encodeOutput == EncodeOutput::kRawG3 ? kCodingG3OneD : kCodingG4;
    if (!CodingFitsOutput(o.coding, o.encodeOutput)) {
        return std::string(OutputName(o.encodeOutput)) + " takes " +
               (o.encodeOutput == EncodeOutput::kRawG4 ? "--coding g4 only" : "--coding mh, mhw, g3 or g32d");
    }
    if (o.k > 0 && o.coding != kCodingG3TwoD) return "--k goes with --coding g32d only";
    if (o.alignEol && o.coding != kCodingG3OneD && o.coding != kCodingG3TwoD) {
        return "--align-eol goes with --coding g3 or g32d only";
    }
    if (o.bitOrderAuto) return "encode takes --bit-order msb or lsb";
    return {};
}

// Whether convert's outputs go into a folder: several files not merged,
// or an output that is a folder or ends in "/".
bool OutputIsFolder(const Options& o) {
    std::error_code error;
    if (!o.output.empty() && o.output.back() == '/') return true;
    return std::filesystem::is_directory(o.output, error) || (o.files.size() > 1 && !o.merge);
}

// convert's choices that hang together, and the kind of output they make.
std::string CheckConvert(Options& o) {
    if (o.files.empty()) return "convert needs a FILE";
    if (o.output.empty()) return "convert needs -o OUT";
    o.intoFolder = OutputIsFolder(o);
    if (o.merge && o.intoFolder) return "--merge writes one file: -o OUT.tif or OUT.pdf, not a folder";
    if (o.merge && o.split) return "--merge and --split do not go together";
    if (!o.to.empty() && !o.intoFolder) {
        return "--to goes with an output folder (-o DIR/); a file's kind comes from its extension";
    }
    if (o.intoFolder) {
        o.convertOutput = o.to == "pdf" ? ConvertOutput::kPdf : ConvertOutput::kTiff;
    } else {
        o.convertOutput = ConvertOutputOf(o.output);
    }
    if (o.groupFour && o.convertOutput != ConvertOutput::kPdf) {
        return "--g4 goes with PDF output only (OUT.pdf, or --to pdf into a folder)";
    }
    return {};
}

std::string CheckCommand(Options& o) {
    if (o.command != Command::kEncode && !o.encodeOnlyOption.empty()) {
        return o.encodeOnlyOption + " is an option of encode only";
    }
    if (o.command != Command::kConvert && !o.convertOnlyOption.empty()) {
        return o.convertOnlyOption + " is an option of convert only";
    }
    switch (o.command) {
        case Command::kInfo:
            return o.files.size() == 1 ? "" : "info takes one FILE";
        case Command::kRender:
            if (o.files.size() != 1) return "render takes one FILE";
            return o.output.empty() ? "render needs -o OUT" : "";
        case Command::kConvert: return CheckConvert(o);
        case Command::kDecode:
            if (o.files.size() != 1 || o.output.empty()) return "decode takes one FILE and -o OUT";
            if (o.coding < 0 || o.width <= 0) return "decode needs --coding and --width";
            return {};
        case Command::kEncode: return CheckEncode(o);
        default: return {};
    }
}

}  // namespace

EncodeOutput EncodeOutputOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return EncodeOutput::kUnknown;
    std::string extension;
    for (char c : path.substr(dot + 1)) extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "tif" || extension == "tiff") return EncodeOutput::kTiff;
    if (extension == "g3") return EncodeOutput::kRawG3;
    if (extension == "g4") return EncodeOutput::kRawG4;
    return EncodeOutput::kUnknown;
}

namespace {

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension;
    for (char c : path.substr(dot + 1)) extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

ConvertOutput ConvertOutputOf(const std::string& path) {
    return LowerExtension(path) == "pdf" ? ConvertOutput::kPdf : ConvertOutput::kTiff;
}

bool HasConvertExtension(const std::string& path) {
    const std::string extension = LowerExtension(path);
    return extension == "pdf" || extension == "tif" || extension == "tiff";
}

std::string ParseOptions(const std::vector<std::string>& arguments, Options& o) {
    if (arguments.empty()) return "no command given";
    o.command = CommandFromName(arguments[0]);
    if (o.command == Command::kNone) return "unknown command " + arguments[0];
    if (o.command == Command::kHelp) return {};
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--help" || arguments[i] == "-h") {
            o.command = Command::kHelp;
            return {};
        }
        std::string error = ParseWord(arguments, i, o);
        if (!error.empty()) return error;
    }
    if (o.split) o.detection.SplitPages = 1;
    return CheckCommand(o);
}

}  // namespace quillon::cli
