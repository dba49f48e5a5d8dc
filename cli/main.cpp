// quillon-cli: batch work on fax files from the command line.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/PbmWriter.h"
#include "codec/FaxDecoder.h"

namespace {

constexpr const char* kUsage =
    "usage: quillon-cli decode --coding mh|mhw|g3|g32d|g4 --width N [--bit-order msb|lsb]\n"
    "                          [--max-rows N] FILE -o OUT.pbm\n"
    "\n"
    "  decode   decodes headerless CCITT data of a known coding and width into a PBM image\n"
    "           (mh: Modified Huffman, byte-aligned rows; mhw: word-aligned rows;\n"
    "            g3: Group 3 1D; g32d: Group 3 2D; g4: Group 4)\n";

int UsageError(const std::string& message) {
    if (!message.empty()) std::cerr << "quillon-cli: " << message << "\n";
    std::cerr << kUsage;
    return 2;
}

bool ParseCount(const std::string& text, int32_t& out) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    out = static_cast<int32_t>(std::stol(text));
    return true;
}

int CodingFromName(const std::string& name) {
    if (name == "mh") return quillon::kCodingMhByteAligned;
    if (name == "mhw") return quillon::kCodingMhWordAligned;
    if (name == "g3") return quillon::kCodingG3OneD;
    if (name == "g32d") return quillon::kCodingG3TwoD;
    if (name == "g4") return quillon::kCodingG4;
    return -1;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

struct DecodeArgs {
    int coding = -1;
    int32_t width = 0;
    int32_t maxRows = 65535;
    uint8_t bitOrder = quillon::kMsbFirst;
    std::string input;
    std::string output;
};

int Decode(const DecodeArgs& args) {
    std::vector<uint8_t> data;
    if (!ReadWholeFile(args.input, data)) {
        std::cerr << "quillon-cli: " << args.input << ": cannot be read\n";
        return 1;
    }
    if (data.size() > static_cast<size_t>(INT32_MAX)) {
        std::cerr << "quillon-cli: " << args.input << ": too large\n";
        return 1;
    }
    if (!quillon::IsAcceptablePageSize(args.width, args.maxRows)) {
        std::cerr << "quillon-cli: " << args.input << ": a page of " << args.width << " x "
                  << args.maxRows << " pixels is too large\n";
        return 1;
    }
    quillon::FaxDecoder decoder;
    quillon::BilevelPage page;
    const auto size = static_cast<int32_t>(data.size());
    int result;
    if (args.coding == quillon::kCodingG4) {
        decoder.InitG4(data.data(), size, args.bitOrder, 0, quillon::kBlackIsOne, 3);
        decoder.SetDimensions(args.width, args.maxRows);
        result = decoder.DecodeG4Page(page);
    } else {
        decoder.Init(data.data(), size, args.bitOrder, static_cast<uint8_t>(args.coding),
                     quillon::kBlackIsOne);
        decoder.SetDimensions(args.width, args.maxRows);
        result = decoder.DecodePage(page);
    }
    if (page.height <= 0) {
        std::cerr << "quillon-cli: " << args.input << ": no decodable rows (result " << result << ")\n";
        return 1;
    }
    if (!quillon::cli::WritePbm(page, args.output)) {
        std::cerr << "quillon-cli: " << args.output << ": cannot be written\n";
        return 1;
    }
    std::cout << args.input << ": " << page.width << " x " << page.height << " pixels, "
              << quillon::PageCodingName(page.coding) << "\n";
    return 0;
}

int RunDecode(const std::vector<std::string>& words) {
    DecodeArgs args;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        const bool hasValue = i + 1 < words.size();
        if (w == "--coding" && hasValue) {
            args.coding = CodingFromName(words[++i]);
            if (args.coding < 0) return UsageError("unknown coding " + words[i]);
        } else if (w == "--width" && hasValue) {
            if (!ParseCount(words[++i], args.width)) return UsageError("bad width " + words[i]);
        } else if (w == "--max-rows" && hasValue) {
            if (!ParseCount(words[++i], args.maxRows)) return UsageError("bad row count " + words[i]);
        } else if (w == "--bit-order" && hasValue) {
            const std::string& order = words[++i];
            if (order != "msb" && order != "lsb") return UsageError("bad bit order " + order);
            args.bitOrder = order == "msb" ? quillon::kMsbFirst : quillon::kLsbFirst;
        } else if (w == "-o" && hasValue) {
            args.output = words[++i];
        } else if (!w.empty() && w[0] == '-') {
            return UsageError("unknown option " + w);
        } else if (args.input.empty()) {
            args.input = w;
        } else {
            return UsageError("more than one input file");
        }
    }
    if (args.coding < 0 || args.width <= 0 || args.input.empty() || args.output.empty()) {
        return UsageError("decode needs --coding, --width, FILE and -o OUT");
    }
    return Decode(args);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) return UsageError("");
    if (words[0] == "--help" || words[0] == "-h") {
        std::cout << kUsage;
        return 0;
    }
    const std::string command = words[0];
    words.erase(words.begin());
    if (command == "decode") return RunDecode(words);
    return UsageError("unknown command " + command);
}
