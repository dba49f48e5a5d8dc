// quillon-cli info: what a fax file holds, as text or JSON.
//
// JSON strings follow Json.h: text that is not UTF-8 becomes U+FFFD, and a
// "path" so changed comes with "pathBytes". A "path" without "pathBytes"
// is the name itself.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include "cli/Commands.h"
#include "cli/DamageNotes.h"
#include "cli/Json.h"
#include "cli/Messages.h"
#include "cli/OpenedFile.h"
#include "cli/Streams.h"
#include "codec/BilevelPage.h"
#include "document/PdfTiffInfo.h"
#include "document/Reasons.h"

namespace quillon::cli {

namespace {

// Text from a file shown on a terminal: control characters, which could
// move the cursor or recolour it, become '?'.
std::string Printable(std::string text) {
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = '?';
    }
    return text;
}

// --- a page in words ---

// The paper a standard row width is for (ITU-T T.4: A4, B4 and A3 at 8,
// 12 and 16 dots per millimetre, in that order); empty for other widths.
std::string PaperName(int32_t width) {
    static constexpr const char* kPapers[] = {"A4", "B4", "A3"};
    const auto at = std::find(StandardWidths.begin(), StandardWidths.end(), width);
    if (at == StandardWidths.end()) return {};
    return kPapers[(at - StandardWidths.begin()) % 3];
}

// The vertical resolution in lines per inch, where the unit allows it.
std::optional<double> LinesPerInch(const BilevelPage& p) {
    if (p.yResolution == 0) return std::nullopt;
    if (p.resolutionUnit == 2) return static_cast<double>(p.yResolution);
    if (p.resolutionUnit == 3) return p.yResolution * 2.54;
    return std::nullopt;
}

// The name fax users give the vertical resolution: normal is 3.85 lines
// per millimetre (about 98 per inch), fine twice and superfine four times
// that; producers round them to 100, 200 and 400, within 5 %.
std::string VerticalResolutionName(const BilevelPage& p) {
    const std::optional<double> lpi = LinesPerInch(p);
    if (!lpi) return {};
    struct Named {
        double linesPerInch;
        const char* name;
    };
    static constexpr Named kNames[] = {{97.8, "normal"}, {195.6, "fine"}, {391.2, "superfine"}};
    for (const Named& n : kNames) {
        if (std::fabs(*lpi - n.linesPerInch) <= n.linesPerInch * 0.05) return n.name;
    }
    return {};
}

std::string UnitName(uint8_t unit) {
    switch (unit) {
        case 1: return "none";
        case 2: return "inch";
        case 3: return "centimetre";
        default: return "unknown";
    }
}

std::string ResolutionWords(const BilevelPage& p) {
    if (p.xResolution == 0 && p.yResolution == 0) return "no resolution given";
    const std::string numbers = std::to_string(p.xResolution) + " x " + std::to_string(p.yResolution);
    switch (p.resolutionUnit) {
        case 1: return numbers + " (no unit)";
        case 2: return numbers + " dots per inch";
        case 3: return numbers + " dots per centimetre";
        default: return numbers + " (unit " + std::to_string(int{p.resolutionUnit}) + ")";
    }
}

// The coding as users name it; PageCodingName is the properties sheet's.
std::string CodingWords(uint8_t coding) {
    switch (coding) {
        case kCodingUncompressed: return "uncompressed";
        case kCodingRle: return "run-length coded";
        case kCodingMhByteAligned: return "Modified Huffman, rows on byte boundaries";
        case kCodingMhWordAligned: return "Modified Huffman, rows on 16-bit boundaries";
        case kCodingG3OneD: return "Group 3 1D";
        case kCodingG3TwoD: return "Group 3 2D";
        case kCodingG4: return "Group 4";
        case kCodingPackBits: return "PackBits";
        default: return "unknown coding";
    }
}

// --- metadata ---

struct MetadataField {
    const char* name;
    std::string text;
    bool number;
};

std::vector<MetadataField> Fields(const TiffFaxMetadata& m) {
    std::vector<MetadataField> fields;
    const auto text = [&](const char* name, const std::string& value) {
        if (!value.empty()) fields.push_back({name, value, false});
    };
    const auto number = [&](const char* name, int64_t value) {
        if (value >= 0) fields.push_back({name, std::to_string(value), true});
    };
    text("ImageDescription", m.imageDescription);
    text("Make", m.make);
    text("Model", m.model);
    text("Software", m.software);
    text("DateTime", m.dateTime);
    text("Artist", m.artist);
    number("BadFaxLines", m.badFaxLines);
    number("CleanFaxData", m.cleanFaxData);
    number("ConsecutiveBadFaxLines", m.consecutiveBadFaxLines);
    return fields;
}

std::string CleanFaxDataWords(const std::string& value) {
    if (value == std::to_string(kFaxDataClean)) return value + " (no damaged lines)";
    if (value == std::to_string(kFaxDataRegenerated)) return value + " (damaged lines regenerated)";
    if (value == std::to_string(kFaxDataUnclean)) return value + " (damaged lines present, not regenerated)";
    return value;
}

std::string MetadataJson(const TiffFaxMetadata& m) {
    std::string out = "{";
    bool first = true;
    for (const MetadataField& f : Fields(m)) {
        out += (first ? "" : ", ") + JsonString(f.name) + ": " + (f.number ? f.text : JsonString(f.text));
        first = false;
    }
    return out + "}";
}

// One "Name: value" line per field, indented by `indent`, leaving out
// those equal in `shown` (what the lines above already said).
void PrintMetadata(const TiffFaxMetadata& m, const std::string& indent, const TiffFaxMetadata* shown) {
    std::vector<MetadataField> already;
    if (shown != nullptr) already = Fields(*shown);
    for (const MetadataField& f : Fields(m)) {
        const bool repeated = std::any_of(already.begin(), already.end(), [&](const MetadataField& a) {
            return std::string_view(a.name) == f.name && a.text == f.text;
        });
        if (repeated) continue;
        const std::string value = std::string_view(f.name) == "CleanFaxData" ? CleanFaxDataWords(f.text) : f.text;
        std::cout << indent << f.name << ": " << Printable(value) << "\n";
    }
}

struct PageFacts {
    int index;
    const BilevelPage* page;
    std::string problem;  // why the page gives none, when known
    TiffFaxMetadata metadata;
};

std::string JsonOrNull(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

std::string PageJson(const PageFacts& f) {
    const BilevelPage& p = *f.page;
    std::ostringstream out;
    out << "{\"index\": " << f.index << ", \"width\": " << p.width << ", \"height\": " << p.height
        << ", \"xres\": " << p.xResolution << ", \"yres\": " << p.yResolution << ", \"unit\": " << int{p.resolutionUnit}
        << ", \"coding\": " << int{p.coding}
        << ", \"codingName\": " << JsonString(std::string(PageCodingName(p.coding)))
        << ", \"bitOrder\": " << int{p.bitOrder} << ", \"paper\": " << JsonOrNull(PaperName(p.width))
        << ", \"verticalResolution\": " << JsonOrNull(VerticalResolutionName(p))
        << ", \"resolutionUnitName\": " << JsonString(UnitName(p.resolutionUnit))
        << ", \"codingText\": " << JsonString(CodingWords(p.coding))
        << ", \"bitOrderName\": " << JsonString(p.bitOrder == kLsbFirst ? "lsb-first" : "msb-first")
        << ", \"damagedLines\": " << p.damage.lines << ", \"longestDamagedRun\": " << p.damage.longestRun;
    if (p.damage.any()) out << ", \"firstDamagedRow\": " << p.damage.firstRow;
    if (!f.metadata.empty()) out << ", \"metadata\": " << MetadataJson(f.metadata);
    if (!f.problem.empty()) out << ", \"problem\": " << JsonString(f.problem);
    out << "}";
    return out.str();
}

void PrintJson(const std::string& path, FaxFileKind kind, int pages, const std::vector<PageFacts>& facts,
               const CodingGuess* guess, const TiffFaxMetadata& metadata) {
    std::ostringstream out;
    out << "{" << JsonPath(path) << ", \"kind\": " << kind
        << ", \"family\": " << JsonString(std::string(FaxFileKindName(kind))) << ", \"pages\": " << pages;
    if (guess != nullptr) {
        out << ", \"codingGuess\": {\"threshold\": " << guess->threshold
            << ", \"lowConfidence\": " << (guess->lowConfidence ? "true" : "false") << "}";
    }
    out << ", \"metadata\": " << MetadataJson(metadata);
    out << ", \"pageInfo\": [";
    for (size_t i = 0; i < facts.size(); ++i) out << (i ? ", " : "") << PageJson(facts[i]);
    out << "]}\n";
    std::cout << out.str();
}

// "1728 x 2200 pixels, A4, fine (196 lines per inch), 204 x 196 dots per
// inch, Group 4", then the bit order where it is the rarer one and the
// damage where there is some.
std::string PageWords(const BilevelPage& p) {
    std::string text = std::to_string(p.width) + " x " + std::to_string(p.height) + " pixels";
    const std::string paper = PaperName(p.width);
    if (!paper.empty()) text += ", " + paper;
    const std::string vertical = VerticalResolutionName(p);
    if (!vertical.empty()) {
        text += ", " + vertical + " (" + std::to_string(std::lround(*LinesPerInch(p))) + " lines per inch)";
    }
    text += ", " + ResolutionWords(p) + ", " + CodingWords(p.coding);
    if (p.bitOrder == kLsbFirst) text += ", bits least significant first";
    const std::string damage = DamageClause(p.damage);
    if (!damage.empty()) text += "; " + damage;
    return text;
}

void PrintText(const std::string& path, FaxFileKind kind, int pages, const PageFacts& f, const CodingGuess* guess,
               uint16_t threshold, const TiffFaxMetadata& metadata) {
    if (f.index == 0) {
        std::cout << Printable(path) << ": kind " << kind << " (" << FaxFileKindName(kind) << "), " << pages
                  << (pages == 1 ? " page\n" : " pages\n");
        if (guess != nullptr && guess->lowConfidence) {
            std::cout << "  the coding is a low-confidence guess: it held for " << guess->threshold
                      << " good lines in a row, not the " << threshold << " the threshold asks for\n";
        }
        PrintMetadata(metadata, "  ", nullptr);
    }
    if (!f.problem.empty()) {
        std::cout << "  page " << f.index + 1 << ": no page, it is " << Printable(f.problem) << "\n";
        return;
    }
    std::cout << "  page " << f.index + 1 << ": " << PageWords(*f.page) << "\n";
    // What a page's tags add to the file's (page 1's, shown above).
    PrintMetadata(f.metadata, "    ", &metadata);
}

// Sends what the block's printing puts on std::cout to a string, so that
// each file's block goes to standard output whole, through a write that
// reports a closed pipe or a full disk.
class CapturedOutput {
public:
    CapturedOutput() : previous_(std::cout.rdbuf(text_.rdbuf())) {}
    ~CapturedOutput() { std::cout.rdbuf(previous_); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* previous_;
};

// One file's block, as text or a line of JSON, into `out`; 0 or 1.
int DescribeFile(const std::string& path, const Options& options, std::string& out) {
    OpenedFile file(path, options);
    const std::string problem = file.Open();
    if (!problem.empty()) return Fail(path, problem);
    file.NoteWalkProblem();
    FaxDocument& doc = file.document();
    const int pages = doc.pageCount;
    const int listed = options.all ? std::max(pages, 1) : 1;
    std::vector<BilevelPage> kept;
    kept.reserve(static_cast<size_t>(listed));
    for (int i = 0; i < listed; ++i) {
        if (i > 0) doc.LoadPage(file.kind(), i);
        BilevelPage facts;
        ReadPageRecord(WritePageRecord(doc.page).data(), facts);
        facts.damage = doc.page.damage;
        kept.push_back(std::move(facts));
    }
    std::vector<PageFacts> facts;
    facts.reserve(static_cast<size_t>(listed));
    for (int i = 0; i < listed; ++i) {
        facts.push_back({i, &kept[static_cast<size_t>(i)], doc.PageProblem(i), doc.PageMetadata(i)});
    }
    const TiffFaxMetadata metadata = facts.empty() ? TiffFaxMetadata{} : facts[0].metadata;
    const CodingGuess* guess = doc.RawCodingGuess();
    const CapturedOutput captured;
    if (options.json) {
        PrintJson(path, file.kind(), pages, facts, guess, metadata);
    } else {
        for (const PageFacts& f : facts) {
            PrintText(path, file.kind(), pages, f, guess, options.detection.Threshold, metadata);
        }
    }
    out = captured.text();
    return 0;
}

}  // namespace

// Each FILE's block in order (for JSON one object a line); a file that
// fails is named on stderr and the others are still described.
int RunInfo(const Options& options) {
    int failures = 0;
    for (const std::string& path : options.files) {
        std::string block;
        failures += DescribeFile(path, options, block);
        const std::string why = WriteToStandardOutput(block);
        if (!why.empty()) return Fail(kStandardOutputName, why);
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace quillon::cli
