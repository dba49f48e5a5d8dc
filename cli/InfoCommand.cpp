// quillon-cli info: what a fax file holds, as text or JSON.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

#include "cli/Commands.h"
#include "cli/Messages.h"
#include "cli/OpenedFile.h"
#include "cli/Streams.h"
#include "codec/BilevelPage.h"
#include "document/Reasons.h"

namespace quillon::cli {

namespace {

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

struct PageFacts {
    int index;
    const BilevelPage* page;
    std::string problem;  // why the page gives none, when known
};

void PrintJson(const std::string& path, FaxFileKind kind, int pages, const std::vector<PageFacts>& facts,
               const CodingGuess* guess) {
    std::ostringstream out;
    out << "{\"path\": " << JsonString(path) << ", \"kind\": " << kind
        << ", \"family\": " << JsonString(std::string(FaxFileKindName(kind))) << ", \"pages\": " << pages;
    if (guess != nullptr) {
        out << ", \"codingGuess\": {\"threshold\": " << guess->threshold
            << ", \"lowConfidence\": " << (guess->lowConfidence ? "true" : "false") << "}";
    }
    out << ", \"pageInfo\": [";
    for (size_t i = 0; i < facts.size(); ++i) {
        const BilevelPage& p = *facts[i].page;
        out << (i ? ", " : "") << "{\"index\": " << facts[i].index << ", \"width\": " << p.width
            << ", \"height\": " << p.height << ", \"xres\": " << p.xResolution << ", \"yres\": " << p.yResolution
            << ", \"unit\": " << int{p.resolutionUnit} << ", \"coding\": " << int{p.coding}
            << ", \"codingName\": " << JsonString(std::string(PageCodingName(p.coding)))
            << ", \"bitOrder\": " << int{p.bitOrder};
        if (!facts[i].problem.empty()) out << ", \"problem\": " << JsonString(facts[i].problem);
        out << "}";
    }
    out << "]}\n";
    std::cout << out.str();
}

void PrintText(const std::string& path, FaxFileKind kind, int pages, const PageFacts& f, const CodingGuess* guess,
               uint16_t threshold) {
    const BilevelPage& p = *f.page;
    if (f.index == 0) {
        std::cout << path << ": kind " << kind << " (" << FaxFileKindName(kind) << "), " << pages
                  << (pages == 1 ? " page\n" : " pages\n");
        if (guess != nullptr && guess->lowConfidence) {
            std::cout << "  the coding is a low-confidence guess: it held for " << guess->threshold
                      << " good lines in a row, not the " << threshold << " the threshold asks for\n";
        }
    }
    if (!f.problem.empty()) {
        std::cout << "  page " << f.index + 1 << ": no page, it is " << f.problem << "\n";
        return;
    }
    std::cout << "  page " << f.index + 1 << ": " << p.width << " x " << p.height << " pixels, " << p.xResolution
              << " x " << p.yResolution << " (unit " << int{p.resolutionUnit} << "), coding " << int{p.coding}
              << " " << PageCodingName(p.coding) << ", bit order " << int{p.bitOrder} << "\n";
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
    std::vector<BilevelPage> kept;
    const int listed = options.all ? std::max(pages, 1) : 1;
    for (int i = 0; i < listed; ++i) {
        if (i > 0) doc.LoadPage(file.kind(), i);
        BilevelPage facts;
        ReadPageRecord(WritePageRecord(doc.page).data(), facts);
        kept.push_back(std::move(facts));
    }
    std::vector<PageFacts> facts;
    for (int i = 0; i < listed; ++i) {
        facts.push_back({i, &kept[static_cast<size_t>(i)], doc.PageProblem(i)});
    }
    const CodingGuess* guess = doc.RawCodingGuess();
    const CapturedOutput captured;
    if (options.json) {
        PrintJson(path, file.kind(), pages, facts, guess);
    } else {
        for (const PageFacts& f : facts) PrintText(path, file.kind(), pages, f, guess, options.detection.Threshold);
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
