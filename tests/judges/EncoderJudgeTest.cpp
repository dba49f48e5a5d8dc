// Our encoder judged by decoders that are not ours. Ghostscript draws
// pages (text, hatching, halftone, blank, all black) at every standard
// width and at odd ones, normal and fine; each page is coded in every
// coding and both bit orders, put in a TIFF file by our writer (whole,
// and in strips) and read back by libtiff, and Group 3 1D streams are
// read by netpbm's g3topbm. Every row must be the source's. libtiff's own
// encoder, given the same rows, must write the same bytes: both follow
// the mode rules of T.4 and T.6.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "codec/FaxEncoder.h"
#include "container/TiffWriter.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

struct Content {
    const char* name;
    const char* postscript;  // empty: the judge page
};

// Each drawing fills whatever page the device has.
constexpr Content kText = {"text", ""};
constexpr Content kHatching = {
    "hatching",
    "%!\nclippath pathbbox /t exch def /r exch def pop pop 0.4 setlinewidth\n"
    "0 6 r t add { /d exch def d 0 moveto d t sub t lineto stroke d 0 moveto d t add t lineto stroke } for\n"
    "0 3 t { /y exch def 0 y moveto r y lineto stroke } for showpage\n"};
constexpr Content kHalftone = {
    "halftone",
    "%!\nclippath pathbbox /t exch def /r exch def pop pop\n"
    "0 1 9 { /i exch def i 10 div setgray 0 i t mul 10 div r t 10 div rectfill } for showpage\n"};
constexpr Content kBlank = {"blank", "%!\nshowpage\n"};
constexpr Content kBlack = {"black", "%!\nclippath fill showpage\n"};

struct PageCase {
    Content content;
    int width;
};

std::string Name(const PageCase& c) { return std::string(c.content.name) + "_" + std::to_string(c.width); }
void PrintTo(const PageCase& c, std::ostream* os) { *os << Name(c); }

struct CodingCase {
    const char* name;
    uint8_t coding;
    bool alignEol;
};

// Word-aligned Modified Huffman (TIFF compression 32771) is left to the
// unit tests: libtiff's reader and writer of it disagree with each other
// (a page libtiff writes does not read back in libtiff), so it cannot judge.
const CodingCase kCodings[] = {
    {"mh", kCodingMhByteAligned, false}, {"g3", kCodingG3OneD, false},          {"g3-aligned", kCodingG3OneD, true},
    {"g32d", kCodingG3TwoD, false},      {"g32d-aligned", kCodingG3TwoD, true}, {"g4", kCodingG4, false},
};

struct Source {
    PixelRows rows;
    int xResolution = 0;
    int yResolution = 0;
};

// The page Ghostscript draws, normal (half the vertical resolution) or
// fine. Heights stay below 1600 rows to keep the wide pages quick.
bool Render(const PageCase& c, bool fine, TempDir& dir, Source& out) {
    const int x = c.width <= 2432 ? 204 : c.width <= 3648 ? 300 : 400;
    out.xResolution = x;
    out.yResolution = fine ? x : x / 2;
    const int height = std::min(1600, std::max(3, c.width * 1414 / 1000 * out.yResolution / x));
    std::string input = FixturePath("judge-page.ps");
    if (*c.content.postscript != 0) {
        input = dir.File(std::string(c.content.name) + ".ps");
        const std::string text = c.content.postscript;
        WriteFileBytes(input, std::vector<uint8_t>(text.begin(), text.end()));
    }
    const std::string pbm = dir.File("source.pbm");
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r" + std::to_string(x) + "x" +
                                std::to_string(out.yResolution) + " -g" + std::to_string(c.width) + "x" +
                                std::to_string(height) + " -sOutputFile=" + pbm + " " + input;
    return RunCommand(command) && ReadPbm(pbm, out.rows);
}

BilevelPage PageOf(const PixelRows& rows) {
    BilevelPage page;
    page.width = static_cast<int32_t>(rows[0].size());
    page.height = static_cast<int32_t>(rows.size());
    page.stride = (page.width + 7) / 8;
    page.pixelSense = kBlackIsOne;
    const std::vector<uint8_t> packed = PackRows(rows, kBlackIsOne);
    page.pixels = PixelBuffer::Allocate(packed.size());
    std::copy(packed.begin(), packed.end(), page.pixels.data());
    return page;
}

quillon::EncodeOptions OptionsFor(const CodingCase& c, int bitOrder, const Source& source) {
    quillon::EncodeOptions options;
    options.coding = c.coding;
    options.alignEol = c.alignEol;
    options.bitOrder = static_cast<uint8_t>(bitOrder);
    // libtiff's choice, which T.4 asks for: K = 4 above 150 lines per inch.
    options.k = source.yResolution > 150 ? 4 : 2;
    return options;
}

uint16_t CompressionOf(uint8_t coding) {
    switch (coding) {
        case kCodingMhByteAligned: return COMPRESSION_CCITTRLE;
        case kCodingG4: return COMPRESSION_CCITTFAX4;
        default: return COMPRESSION_CCITTFAX3;
    }
}

uint32_t T4OptionsOf(const CodingCase& c) {
    return (c.coding == kCodingG3TwoD ? GROUP3OPT_2DENCODING : 0) | (c.alignEol ? GROUP3OPT_FILLBITS : 0);
}

// Our page in a TIFF file of our writer: one strip, or strips of
// `rowsPerStrip` rows.
bool WriteOurTiff(const std::string& path, const Source& source, const CodingCase& c, int bitOrder, int rowsPerStrip) {
    std::vector<uint8_t> coded;
    std::vector<uint32_t> strips;
    if (EncodePage(PageOf(source.rows), OptionsFor(c, bitOrder, source), rowsPerStrip, coded, &strips) != kEncodeOk) {
        return false;
    }
    TiffWriter writer;
    if (!writer.Create(path, kByteOrderIntel)) return false;
    writer.WriteHeader();
    writer.SetFixedEntries();
    writer.SetSourceCompression(CompressionOf(c.coding), T4OptionsOf(c), 0);
    writer.SetFillOrder(bitOrder == kLsbFirst ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB);
    if (rowsPerStrip > 0) {
        writer.SetStrips(static_cast<uint16_t>(strips.size()), static_cast<uint16_t>(rowsPerStrip), strips.data());
    }
    writer.SetSize(static_cast<uint32_t>(source.rows[0].size()), static_cast<uint32_t>(source.rows.size()));
    writer.SetPageNumber(0, 1);
    const auto length = static_cast<uint32_t>(coded.size());
    const auto x = static_cast<uint32_t>(source.xResolution), y = static_cast<uint32_t>(source.yResolution);
    writer.WriteDirectory(rowsPerStrip > 0 ? writer.AppendPageStrips(coded.data(), length, x, y, 2)
                                           : writer.AppendPage(coded.data(), length, x, y, 2));
    writer.Close();
    return writer.ok();
}

// The coded strip libtiff writes for the same rows (MSB first).
std::vector<uint8_t> LibtiffEncoding(const std::string& path, const Source& source, const CodingCase& c) {
    const auto width = static_cast<uint32_t>(source.rows[0].size());
    const auto height = static_cast<uint32_t>(source.rows.size());
    {
        LibtiffHandle tiff(TIFFOpen(path.c_str(), "w"));
        if (!tiff) return {};
        TIFF* t = tiff.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(source.xResolution));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(source.yResolution));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_COMPRESSION, CompressionOf(c.coding));
        if (c.coding == kCodingG3OneD || c.coding == kCodingG3TwoD) {
            TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, T4OptionsOf(c));
        }
        std::vector<uint8_t> packed = PackRows(source.rows, kBlackIsOne);
        if (TIFFWriteEncodedStrip(t, 0, packed.data(), static_cast<tmsize_t>(packed.size())) < 0) return {};
    }
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return {};
    std::vector<uint8_t> raw(static_cast<size_t>(TIFFRawStripSize(tiff.get(), 0)));
    if (TIFFReadRawStrip(tiff.get(), 0, raw.data(), static_cast<tmsize_t>(raw.size())) < 0) return {};
    return raw;
}

std::vector<uint8_t> OurBytes(const Source& source, const quillon::EncodeOptions& options) {
    std::vector<uint8_t> coded;
    EncodePage(PageOf(source.rows), options, 0, coded);
    return coded;
}

class EncoderJudge : public ::testing::TestWithParam<PageCase> {};

TEST_P(EncoderJudge, LibtiffReadsEveryCodingAndBitOrderAsTheSourceAndWritesTheSameBytes) {
    QUILLON_REQUIRE_TOOL("gs");
    TempDir dir;
    for (bool fine : {false, true}) {
        Source source;
        ASSERT_TRUE(Render(GetParam(), fine, dir, source));
        const std::string where = std::string(fine ? "fine" : "normal") + " ";
        for (const CodingCase& c : kCodings) {
            for (int bitOrder : {1, 2}) {
                for (int rowsPerStrip : {0, 128}) {
                    const std::string path = dir.File("ours.tif");
                    ASSERT_TRUE(WriteOurTiff(path, source, c, bitOrder, rowsPerStrip));
                    const std::vector<LibtiffPage> pages = LibtiffPages(path);
                    ASSERT_EQ(pages.size(), 1u) << where << c.name;
                    EXPECT_EQ("", FirstDifference(source.rows, pages[0].rows))
                        << where << c.name << " bit order " << bitOrder << " strips of " << rowsPerStrip;
                    EXPECT_EQ(pages[0].xResolution, source.xResolution);
                    EXPECT_EQ(pages[0].yResolution, source.yResolution);
                }
            }
            // libtiff ends no Group 3 strip with RTC; it ends Group 4 ones
            // with EOFB, as we do.
            quillon::EncodeOptions options = OptionsFor(c, 1, source);
            options.endOfPage = c.coding == kCodingG4;
            EXPECT_EQ(LibtiffEncoding(dir.File("libtiff.tif"), source, c), OurBytes(source, options))
                << where << c.name;
        }
    }
}

TEST_P(EncoderJudge, G3topbmReadsOurGroupThreeStreamsAsTheSource) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("g3topbm");
    TempDir dir;
    Source source;
    ASSERT_TRUE(Render(GetParam(), true, dir, source));
    for (bool aligned : {false, true}) {
        for (int bitOrder : {1, 2}) {
            const CodingCase c = {"g3", kCodingG3OneD, aligned};
            const std::string raw = dir.File("page.g3"), pbm = dir.File("back.pbm");
            ASSERT_TRUE(WriteFileBytes(raw, OurBytes(source, OptionsFor(c, bitOrder, source))));
            const std::string command = std::string("g3topbm -quiet -stop_error ") +
                                        (bitOrder == kLsbFirst ? "-reversebits " : "") + raw + " > " + pbm;
            ASSERT_TRUE(RunCommand(command)) << command;
            PixelRows back;
            ASSERT_TRUE(ReadPbm(pbm, back));
            EXPECT_EQ("", FirstDifference(source.rows, back))
                << (aligned ? "aligned EOLs, " : "") << "bit order " << bitOrder;
        }
    }
}

std::vector<PageCase> Cases() {
    std::vector<PageCase> cases;
    for (int width : {1728, 2048, 2432, 2592, 3072, 3456, 3648, 4096, 4864, 1, 7, 1000, 1729}) {
        cases.push_back({kText, width});
    }
    for (const Content& content : {kHatching, kHalftone, kBlank, kBlack}) {
        for (int width : {1728, 2432, 4864, 1, 7, 1000, 1729}) cases.push_back({content, width});
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<PageCase>& param) { return Name(param.param); }

INSTANTIATE_TEST_SUITE_P(GhostscriptPages, EncoderJudge, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace quillon::testing
