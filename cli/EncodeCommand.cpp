// quillon-cli encode: a PBM or PNG image coded as a fax page, into a
// one-page TIFF file or the bare coded data.
#include <filesystem>
#include <iostream>
#include <limits>
#include <vector>

#include "cli/Commands.h"
#include "cli/ImageReaders.h"
#include "cli/Messages.h"
#include "cli/SafeOutput.h"
#include "codec/FaxEncoder.h"
#include "container/TiffWriter.h"

namespace quillon::cli {

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kCompressionMh = 2;
constexpr uint16_t kCompressionG3 = 3;
constexpr uint16_t kCompressionG4 = 4;
constexpr uint16_t kCompressionMhWord = 32771;
constexpr uint32_t kT4TwoDimensional = 1;
constexpr uint32_t kT4FillBeforeEol = 4;
constexpr uint16_t kUnitInch = 2;

uint16_t CompressionOf(int coding) {
    switch (coding) {
        case kCodingMhByteAligned: return kCompressionMh;
        case kCodingMhWordAligned: return kCompressionMhWord;
        case kCodingG4: return kCompressionG4;
        default: return kCompressionG3;
    }
}

struct CodedPage {
    uint32_t width;
    uint32_t height;
    int xResolution;
    int yResolution;
    const EncodeOptions* options;
    const std::vector<uint8_t>* bytes;
};

// The page as a TIFF file of its own at `path`: min-is-white, one strip,
// the compression and T4Options the coding has (fill bits before EOLs
// only where they were written).
std::string WriteTiff(const std::string& path, const CodedPage& page) {
    const std::vector<uint8_t>& bytes = *page.bytes;
    // The data, its trailer and the directory must lie within 32-bit offsets.
    if (bytes.size() > std::numeric_limits<uint32_t>::max() - (1u << 16)) {
        return "cannot be written: the coded page is larger than a TIFF file can hold";
    }
    TiffWriter writer;
    if (!writer.Create(path, kByteOrderIntel)) return "cannot be written";
    writer.WriteHeader();
    writer.SetFixedEntries();
    const EncodeOptions& o = *page.options;
    uint32_t t4Options = 0;
    if (o.coding == kCodingG3TwoD) t4Options |= kT4TwoDimensional;
    if (o.alignEol) t4Options |= kT4FillBeforeEol;
    writer.SetSourceCompression(CompressionOf(o.coding), t4Options, 0);
    writer.SetFillOrder(o.bitOrder == kLsbFirst ? 2 : 1);
    writer.SetSize(page.width, page.height);
    writer.SetPageNumber(0, 1);
    const uint32_t directory =
        writer.AppendPage(bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(page.xResolution),
                          static_cast<uint32_t>(page.yResolution), kUnitInch);
    writer.WriteDirectory(directory);
    const bool written = directory != 0 && writer.Close();
    // The writer's last bytes leave it buffered; the file's length tells
    // whether they reached it.
    std::error_code error;
    if (!written || fs::file_size(path, error) != uint64_t{directory} + kTiffDirectoryBytes) {
        return "cannot be written in full";
    }
    return {};
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::exists(a, error) && fs::exists(b, error) && fs::equivalent(a, b, error);
}

}  // namespace

int RunEncode(const Options& options) {
    const std::string& input = options.files[0];
    const std::string& output = options.output;
    std::error_code error;
    if (fs::is_directory(output, error)) return Fail(output, "is a folder");
    if (SameFile(input, output)) return Fail(output, "is the input file itself; write the output to another file");

    InputImage image;
    const std::string problem = ReadInputImage(ReadablePath(input, options), image);
    if (!problem.empty()) return Fail(input, problem);

    // A PBM file states no resolution and has square pixels: the width
    // gives the resolution a fax line of that width has, both ways.
    int x = options.xResolution;
    int y = options.yResolution;
    if (x == 0) {
        x = image.xResolution;
        y = image.yResolution;
    }
    if (x == 0) x = y = WidthToPaper(image.page.width).xResolution;

    EncodeOptions coding;
    coding.coding = static_cast<uint8_t>(options.coding);
    coding.bitOrder = static_cast<uint8_t>(options.bitOrder == kLsbFirst ? kLsbFirst : kMsbFirst);
    // T.4's K: a 1D line in every 2 at standard resolution, every 4 above.
    coding.k = options.k > 0 ? options.k : (y <= 150 ? 2 : 4);
    coding.alignEol = options.alignEol;
    coding.endOfPage = true;
    std::vector<uint8_t> bytes;
    const int status = EncodePage(image.page, coding, 0, bytes);
    if (status == kEncodeNoMemory) return Fail(input, "cannot be coded: not enough memory");
    if (status != kEncodeOk) return Fail(input, "cannot be coded");
    const CodedPage page{
        static_cast<uint32_t>(image.page.width), static_cast<uint32_t>(image.page.height), x, y, &coding, &bytes};
    ResetPage(image.page);

    SafeOutput out(output);
    std::string why = out.Begin();
    if (why.empty()) {
        why = options.encodeOutput == EncodeOutput::kTiff ? WriteTiff(out.temporaryPath(), page)
                                                          : out.WriteAll(bytes.data(), bytes.size());
    }
    if (why.empty()) why = out.Commit();
    return why.empty() ? 0 : Fail(output, why);
}

}  // namespace quillon::cli
