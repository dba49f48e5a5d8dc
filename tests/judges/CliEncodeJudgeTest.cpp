// quillon-cli encode judged by others: libtiff reads its TIFF files back
// and, where libtiff's encoder writes the same coding (Modified Huffman,
// Group 4), writes the same bytes for the same rows; netpbm's g3topbm and
// libtiff decode its raw data; ImageMagick makes its PNG inputs of every
// colour type, depth and interlace.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

// Runs the encode command on generated pages and lets outside decoders say whether the output is
// right. Each test makes a page as a PBM, PPM or PNG file in a temporary folder, keeps its
// expected rows in memory with 1 for black, encodes the file and compares what comes back with
// those rows. TIFF output goes through ReadWithLibtiff, which gathers tags, coded bytes and, on
// request, pixels. Raw output has no header, so it goes to g3topbm or is first given one by
// WrapInTiff. For codings that libtiff writes the same way, LibtiffCoding supplies bytes to
// compare with the coded strip.
const std::string kCli = QUILLON_CLI_PATH;
const char* const kConvert = "convert-im6.q16";

// The arguments are pasted into the command line as they stand, so options and paths must not need
// quoting.
bool Encode(const std::string& arguments) { return RunCommand(kCli + " encode " + arguments); }

// A page of the judge page made by Ghostscript, as a PBM file.
PixelRows GhostscriptPage(const std::string& pbm, int width, int height, const char* resolution) {
    // The checks are EXPECT_ rather than ASSERT_ because a fatal assertion can't be used in a
    // function that returns a value.
    PixelRows rows;
    EXPECT_TRUE(RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r" + std::string(resolution) + " -g" +
                           std::to_string(width) + "x" + std::to_string(height) + " -sOutputFile=" + pbm + " " +
                           FixturePath("judge-page.ps")));
    EXPECT_TRUE(ReadPbm(pbm, rows));
    return rows;
}

// What libtiff makes of the first page of a TIFF file.
struct LibtiffPage {
    bool opened = false;
    uint32_t width = 0;
    uint32_t length = 0;
    uint16_t compression = 0;
    // Neither of the values the tests deal with: min-is-white is 0, so a start value of 0 would
    // let a file without the tag pass as min-is-white.
    uint16_t photometric = 99;
    uint16_t fillOrder = 0;
    uint16_t unit = 0;
    // Both option words stay 0 unless the file has the matching Group 3 or Group 4 compression,
    // which is why the Modified Huffman cases expect 0.
    uint32_t t4Options = 0;
    uint32_t t6Options = 0;
    float xResolution = 0;
    float yResolution = 0;
    std::vector<uint8_t> strip;  // the first strip's coded bytes
    PixelRows rows;              // 1 = black; read only when asked
};

// On a file that does not open, returns with opened false and the other fields at their start
// values. Without decode the rows stay empty, which suits callers that want only tags or coded
// bytes.
LibtiffPage ReadWithLibtiff(const std::string& path, bool decode) {
    LibtiffPage p;
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return p;
    p.opened = true;
    TIFF* t = tiff.get();
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &p.length);
    TIFFGetField(t, TIFFTAG_COMPRESSION, &p.compression);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &p.photometric);
    // The defaulted getter gives most-significant-bit-first when the file leaves the tag out, as
    // the TIFF default has it; the plain getter could not be relied on for that.
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &p.fillOrder);
    TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &p.unit);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &p.xResolution);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &p.yResolution);
    // The option tags belong to the codec of their own compression, so each is asked for only
    // after the compression is known.
    if (p.compression == COMPRESSION_CCITTFAX3) TIFFGetField(t, TIFFTAG_GROUP3OPTIONS, &p.t4Options);
    if (p.compression == COMPRESSION_CCITTFAX4) TIFFGetField(t, TIFFTAG_GROUP4OPTIONS, &p.t6Options);
    uint64_t* byteCounts = nullptr;
    // The array belongs to the open TIFF handle: it must not be freed here, nor used once the
    // handle is closed.
    if (TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &byteCounts) && byteCounts != nullptr) {
        p.strip.resize(static_cast<size_t>(byteCounts[0]));
        // The raw read hands over the bytes as stored, without decoding, so the bit order of the
        // file shows in them. A failed read empties the buffer so that its zeros are not taken for
        // coded data.
        if (TIFFReadRawStrip(t, 0, p.strip.data(), static_cast<tmsize_t>(p.strip.size())) < 0) p.strip.clear();
    }
    if (!decode) return p;
    // At one bit per pixel a row takes its width rounded up to whole bytes: 2601 pixels need 326
    // bytes.
    std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(t)));
    for (uint32_t y = 0; y < p.length; ++y) {
        // A row that can't be read ends the loop and leaves fewer rows than the file's length, so
        // the damage shows in the comparison of rows.
        if (TIFFReadScanline(t, line.data(), y) < 0) break;
        PixelRow row(p.width);
        for (uint32_t x = 0; x < p.width; ++x) {
            // Decoded rows have the leftmost pixel in the highest bit whatever the fill order of
            // the coded data. Pixel 10, for instance, is in byte 1, shifted right by 5.
            const int bit = (line[x / 8] >> (7 - x % 8)) & 1;
            // Brings both photometric meanings to 1 for black: a min-is-white bit is taken as it
            // is, the other kind is flipped.
            row[x] = static_cast<uint8_t>(p.photometric == PHOTOMETRIC_MINISWHITE ? bit : bit ^ 1);
        }
        p.rows.push_back(std::move(row));
    }
    return p;
}

// libtiff's own coding of `rows`: the first strip of a one-strip,
// min-is-white TIFF file it writes at `path`.
std::vector<uint8_t> LibtiffCoding(const PixelRows& rows, uint16_t compression, uint16_t fillOrder,
                                   const std::string& path) {
    // The first row gives the width, so there must be at least one row, and the others must be as
    // long.
    const auto width = static_cast<uint32_t>(rows[0].size());
    const auto length = static_cast<uint32_t>(rows.size());
    {
        // The handle lives in an inner block so that the file is finished and closed before it is
        // opened again for reading below.
        LibtiffHandle tiff(TIFFOpen(path.c_str(), "w"));
        if (!tiff) return {};
        TIFF* t = tiff.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, length);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_FILLORDER, fillOrder);
        // One strip for the whole page: ReadWithLibtiff returns the first strip alone, and
        // two-dimensional coding starts afresh in each strip, so a split page would give other
        // bytes.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, length);
        std::vector<uint8_t> line((width + 7) / 8);
        for (uint32_t y = 0; y < length; ++y) {
            // The loop below only sets bits, so black pixels of the previous row would remain
            // without this.
            std::fill(line.begin(), line.end(), 0);
            for (uint32_t x = 0; x < width; ++x) {
                // Packs the leftmost pixel into the highest bit: pixel 10 sets 0x20 in byte 1.
                if (rows[y][x]) line[x / 8] = static_cast<uint8_t>(line[x / 8] | (0x80 >> (x % 8)));
            }
            if (TIFFWriteScanline(t, line.data(), y, 0) < 0) return {};
        }
    }
    return ReadWithLibtiff(path, false).strip;
}

// Raw coded data in a TIFF file of its own, for libtiff to decode.
bool WrapInTiff(const std::vector<uint8_t>& data, uint32_t width, uint32_t length, uint16_t compression,
                uint32_t t4Options, uint16_t fillOrder, const std::string& path) {
    // Nothing is coded here: the tags must describe data that is already coded, since libtiff will
    // decode by them. The result is true only if the whole strip was written.
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "w"));
    if (!tiff) return false;
    TIFF* t = tiff.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, t4Options);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // States how the bits already lie in the data; the raw write below does not reorder them.
    TIFFSetField(t, TIFFTAG_FILLORDER, fillOrder);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, length);
    // libtiff's raw write takes a pointer to non-const data, hence the cast.
    auto* bytes = const_cast<uint8_t*>(data.data());
    return TIFFWriteRawStrip(t, 0, bytes, static_cast<tmsize_t>(data.size())) == static_cast<tmsize_t>(data.size());
}

// One coding to judge: the options that ask for it and the tags that must result. Each case in the
// table sets at least one of the two flags, so its coded data is judged by decoding, by comparing
// bytes, or by both.
struct CodingCase {
    const char* name;
    const char* options;
    uint16_t compression;
    uint32_t options4;  // T4Options of Group 3, T6Options of Group 4
    // libtiff 4.5 misreads rows of word-aligned Modified Huffman, its own
    // encoder's output of these pages included; that coding is judged by
    // libtiff's encoder alone.
    bool libtiffDecodes;
    // Set where the strip must equal LibtiffCoding's byte for byte; the Group 3 cases leave it
    // false and rest on decoding.
    bool libtiffWritesTheSame;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CodingCase; without it a failure would show the struct's raw bytes.
void PrintTo(const CodingCase& c, std::ostream* os) { *os << c.name; }

class EncodeTiffJudge : public ::testing::TestWithParam<CodingCase> {};

// Runs each coding over three inputs in both bit orders, and checks the tags even where libtiff
// does not decode the rows.
TEST_P(EncodeTiffJudge, LibtiffReadsThePagesPixelsAndFacts) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffinfo");
    const CodingCase& c = GetParam();
    TempDir dir;
    struct Input {
        std::string pbm;
        PixelRows rows;
        const char* resolution;  // option, or "" for the default
        float x;
        float y;
    };
    // The judge page at fine resolution, which a PBM does not state; a
    // width that is no whole number of bytes, with runs past the largest
    // make-up code.
    std::vector<Input> inputs;
    // A PBM file has no resolution, so x and y are what encode is expected to assume: 200 for this
    // page, 300 for the 2601-pixel one below.
    inputs.push_back({dir.File("gs.pbm"), GhostscriptPage(dir.File("gs.pbm"), 1728, 2200, "204x196"), "", 200, 200});
    // Uses the file made for the first input again, now with the resolution stated. The rows are
    // copied into the new element before the vector can move its contents.
    inputs.push_back({dir.File("gs.pbm"), inputs[0].rows, "--resolution 204x196", 204, 196});
    // 2601 is 325 whole bytes and one pixel, so the last byte of a row is mostly padding; it also
    // exceeds 2560, the longest run one make-up code can express.
    inputs.push_back({dir.File("odd.pbm"), PatternRows(2601, 80, 13), "", 300, 300});
    ASSERT_TRUE(WritePbm(inputs[2].pbm, inputs[2].rows));
    for (const Input& in : inputs) {
        for (const char* order : {"msb", "lsb"}) {
            // The string is built so that text is compared, not the addresses of two literals.
            const uint16_t fillOrder = std::string(order) == "lsb" ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB;
            const std::string out = dir.File("out.tif");
            const std::string what = in.pbm + " " + in.resolution + " " + order;
            ASSERT_TRUE(Encode(std::string(c.options) + " " + in.resolution + " --bit-order " + order + " " + in.pbm +
                               " -o " + out))
                << what;
            const LibtiffPage page = ReadWithLibtiff(out, c.libtiffDecodes);
            ASSERT_TRUE(page.opened) << what;
            EXPECT_EQ(page.width, in.rows[0].size()) << what;
            EXPECT_EQ(page.length, in.rows.size()) << what;
            EXPECT_EQ(page.compression, c.compression) << what;
            EXPECT_EQ(page.photometric, PHOTOMETRIC_MINISWHITE) << what;
            EXPECT_EQ(page.fillOrder, fillOrder) << what;
            // Modified Huffman files fall to the t4Options side, where the untouched 0 matches the
            // 0 in their cases.
            EXPECT_EQ(page.compression == COMPRESSION_CCITTFAX4 ? page.t6Options : page.t4Options, c.options4) << what;
            EXPECT_EQ(page.unit, RESUNIT_INCH) << what;
            // Exact comparison of floats holds here because the expected resolutions are whole
            // numbers, which a float represents exactly.
            EXPECT_EQ(page.xResolution, in.x) << what;
            EXPECT_EQ(page.yResolution, in.y) << what;
            EXPECT_TRUE(TiffinfoIsQuiet(out, c.libtiffDecodes)) << what;
            if (c.libtiffDecodes) {
                EXPECT_EQ(FirstDifference(in.rows, page.rows), "") << what;
            }
            // Compares the entire first strip, padding at its end included, so a page that encode
            // split into several strips would fail too.
            if (c.libtiffWritesTheSame) {
                EXPECT_EQ(page.strip, LibtiffCoding(in.rows, c.compression, fillOrder, dir.File("libtiff.tif")))
                    << what;
            }
        }
    }
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores, and they must differ from one another. The last case passes no options and so pins
// Group 4 as the coding of a TIFF file by default.
INSTANTIATE_TEST_SUITE_P(
    EveryCoding, EncodeTiffJudge,
    ::testing::Values(CodingCase{"mh", "--coding mh", COMPRESSION_CCITTRLE, 0, true, true},
                      CodingCase{"mhw", "--coding mhw", COMPRESSION_CCITTRLEW, 0, false, true},
                      CodingCase{"g3", "--coding g3", COMPRESSION_CCITTFAX3, 0, true, false},
                      CodingCase{"g3_aligned_eols", "--coding g3 --align-eol", COMPRESSION_CCITTFAX3,
                                 GROUP3OPT_FILLBITS, true, false},
                      CodingCase{"g32d", "--coding g32d", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, true, false},
                      CodingCase{"g32d_k1_aligned_eols", "--coding g32d --k 1 --align-eol", COMPRESSION_CCITTFAX3,
                                 GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS, true, false},
                      CodingCase{"g32d_k9", "--coding g32d --k 9", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, true,
                                 false},
                      CodingCase{"g4", "--coding g4", COMPRESSION_CCITTFAX4, 0, true, true},
                      CodingCase{"g4_by_default", "", COMPRESSION_CCITTFAX4, 0, true, true}),
    [](const ::testing::TestParamInfo<CodingCase>& p) { return std::string(p.param.name); });

// Raw Group 3 data is what pbmtog3 writes: g3topbm decodes it to the input.
TEST(EncodeRawJudge, G3topbmDecodesRawGroup3) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("g3topbm");
    TempDir dir;
    const PixelRows page = GhostscriptPage(dir.File("gs.pbm"), 1728, 2200, "204x196");
    const PixelRows odd = PatternRows(2601, 80, 13);
    ASSERT_TRUE(WritePbm(dir.File("odd.pbm"), odd));
    struct Case {
        const char* options;
        // What g3topbm must be told to match the options: it is given -reversebits exactly where
        // encode writes the low bit first.
        const char* g3topbm;
    };
    for (const Case& c : {Case{"", ""}, Case{"--bit-order lsb", "-reversebits"}, Case{"--align-eol", ""},
                          Case{"--align-eol --bit-order lsb", "-reversebits"}}) {
        // The pairs point to the rows instead of copying them; both pages outlive the loop.
        for (const auto& [pbm, rows] : {std::pair{dir.File("gs.pbm"), &page}, std::pair{dir.File("odd.pbm"), &odd}}) {
            const std::string what = pbm + " " + c.options;
            ASSERT_TRUE(Encode(std::string(c.options) + " " + pbm + " -o " + dir.File("out.g3"))) << what;
            // g3topbm writes its picture to standard output, so the command redirects it to a
            // file.
            ASSERT_TRUE(RunCommand(std::string("g3topbm ") + c.g3topbm + " " + dir.File("out.g3") + " > " +
                                   dir.File("back.pbm")))
                << what;
            PixelRows back;
            ASSERT_TRUE(ReadPbm(dir.File("back.pbm"), back)) << what;
            EXPECT_EQ(FirstDifference(*rows, back), "") << what;
        }
    }
}

// Raw two-dimensional data, Group 3 and Group 4, in either bit order,
// decodes in libtiff once put in a TIFF file, and in our decode command.
TEST(EncodeRawJudge, LibtiffDecodesRawTwoDimensionalData) {
    TempDir dir;
    const PixelRows rows = PatternRows(1728, 300, 21);
    ASSERT_TRUE(WritePbm(dir.File("page.pbm"), rows));
    struct Case {
        const char* options;
        // The extension matters: the first two cases name no coding, yet out.g4 must hold Group 4,
        // just as out.g3 holds Group 3 in the test above.
        const char* output;
        uint16_t compression;
        uint32_t t4Options;
        const char* coding;
    };
    const Case cases[] = {
        {"", "out.g4", COMPRESSION_CCITTFAX4, 0, "g4"},
        {"--bit-order lsb", "out.g4", COMPRESSION_CCITTFAX4, 0, "g4"},
        {"--coding g32d --resolution 204x98", "out.g3", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, "g32d"},
        {"--coding g32d --align-eol --bit-order lsb", "out.g3", COMPRESSION_CCITTFAX3,
         GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS, "g32d"},
    };
    for (const Case& c : cases) {
        // Taken from the options themselves, so the fill order in the wrapper and the decode
        // command's bit order can't drift from what encode was asked for.
        const bool lsb = std::strstr(c.options, "lsb") != nullptr;
        const std::string raw = dir.File(c.output);
        ASSERT_TRUE(Encode(std::string(c.options) + " " + dir.File("page.pbm") + " -o " + raw)) << c.options;
        // Raw data does not state its page size, so the 1728 by 300 of the pattern is repeated
        // here, and the width again for the decode command.
        ASSERT_TRUE(WrapInTiff(ReadFileBytes(raw), 1728, 300, c.compression, c.t4Options,
                               lsb ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB, dir.File("wrapped.tif")));
        EXPECT_EQ(FirstDifference(rows, ReadWithLibtiff(dir.File("wrapped.tif"), true).rows), "") << c.options;
        // The decode command is not told about aligned end-of-line codes; it has to cope with the
        // fill bits of the last case by itself.
        ASSERT_TRUE(RunCommand(kCli + " decode --coding " + c.coding + " --width 1728 --bit-order " +
                               (lsb ? "lsb " : "msb ") + raw + " -o " + dir.File("back.pbm")));
        PixelRows back;
        ASSERT_TRUE(ReadPbm(dir.File("back.pbm"), back));
        EXPECT_EQ(FirstDifference(rows, back), "") << c.options;
    }
}

// The PNG header's bit depth, colour type and interlace method.
struct PngKind {
    int depth;
    int colourType;
    int interlace;
    bool operator==(const PngKind&) const = default;
};

// Lets a failed comparison print the three numbers by name.
std::ostream& operator<<(std::ostream& os, const PngKind& k) {
    return os << "depth " << k.depth << " colour type " << k.colourType << " interlace " << k.interlace;
}

PngKind KindOf(const std::string& png) {
    const auto bytes = ReadFileBytes(png);
    // The signature, the chunk's length and its type take 16 bytes, width and height 8 more, so
    // depth is at 24, colour type at 25 and interlace at 28. A shorter file gives -1 for each,
    // which matches no expected kind.
    if (bytes.size() < 29) return {-1, -1, -1};
    return {bytes[24], bytes[25], bytes[28]};
}

// PNG pages of every kind ImageMagick writes give the page they show: 1-bit
// grey exactly, the others made grey and cut at half intensity, alpha laid
// over white, interlaced or not; pHYs gives the resolution.
TEST(EncodePngJudge, EveryKindOfPngGivesThePageItShows) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL(kConvert);
    TempDir dir;
    const PixelRows page = GhostscriptPage(dir.File("gs.pbm"), 1728, 1100, "204x98");
    struct Case {
        const char* name;
        const char* convert;  // options, then the output with its format prefix
        // An ImageMagick format prefix, joined directly to the output path, that forces a kind of
        // PNG; when empty, the extension and the options decide.
        const char* prefix;
        PngKind kind;
        float x;
        float y;
    };
    const Case cases[] = {
        {"grey 1-bit", "", "", {1, 0, 0}, 200, 200},
        {"grey 8-bit", "-define png:bit-depth=8 -define png:color-type=0", "", {8, 0, 0}, 200, 200},
        {"grey 16-bit, pHYs",
         "-define png:bit-depth=16 -define png:color-type=0 -units PixelsPerInch -density 300",
         "",
         {16, 0, 0},
         300,
         300},
        {"palette", "", "PNG8:", {8, 3, 0}, 200, 200},
        {"RGB", "", "PNG24:", {8, 2, 0}, 200, 200},
        {"RGB 16-bit", "", "PNG48:", {16, 2, 0}, 200, 200},
        // Every pixel black; the ink opaque and the paper transparent.
        {"RGBA, black under transparency", "-negate -background black -alpha shape", "PNG32:", {8, 6, 0}, 200, 200},
        {"grey interlaced", "-interlace PNG", "", {1, 0, 1}, 200, 200},
        {"RGBA interlaced", "-interlace PNG", "PNG32:", {8, 6, 1}, 200, 200},
        {"pHYs in dots per inch", "-units PixelsPerInch -density 204x98", "", {1, 0, 0}, 204, 98},
    };
    for (const Case& c : cases) {
        const std::string png = dir.File("page.png");
        const std::string tif = dir.File("page.tif");
        ASSERT_TRUE(
            RunCommand(std::string(kConvert) + " " + dir.File("gs.pbm") + " " + c.convert + " " + c.prefix + png))
            << c.name;
        // Checked before encoding, because ImageMagick may choose another depth or colour type
        // than intended and the case would then test the wrong kind of file.
        ASSERT_EQ(KindOf(png), c.kind) << c.name;
        ASSERT_TRUE(Encode(png + " -o " + tif)) << c.name;
        const LibtiffPage back = ReadWithLibtiff(tif, true);
        EXPECT_EQ(FirstDifference(page, back.rows), "") << c.name;
        // pHYs counts whole pixels per metre, so 300 per inch is stored as 11811, which is
        // 299.9994 per inch; the exact match expects encode to round to a whole number.
        EXPECT_EQ(back.xResolution, c.x) << c.name;
        EXPECT_EQ(back.yResolution, c.y) << c.name;
    }
}

// Grey levels turn black below 128 and white from 128 on, grey or colour;
// colours by their luma, whatever gamma the file states.
TEST(EncodePngJudge, GreyAndColourAreCutAtHalfIntensity) {
    QUILLON_REQUIRE_TOOL(kConvert);
    TempDir dir;
    struct Colour {
        int r, g, b;
        bool black;
    };
    // The pure colours fall clearly on one side of the cut: with the Rec. 601 weights red has a
    // luma of about 76, green 150, blue 29 and magenta 105, so of these only green turns white.
    const Colour colours[] = {{255, 0, 0, true},    {0, 255, 0, false},  {0, 0, 255, true},  {255, 255, 0, false},
                              {0, 255, 255, false}, {255, 0, 255, true}, {60, 60, 60, true}, {200, 200, 200, false}};
    // Row 0: every grey level from 0 to 255; row 1: the colours.
    std::string ppm = "P3\n256 2\n255\n";
    PixelRows expected(2, PixelRow(256, 0));
    for (int v = 0; v < 256; ++v) {
        ppm += std::to_string(v) + " " + std::to_string(v) + " " + std::to_string(v) + "\n";
        // The edge itself is tested: 127 must be black and 128 white.
        expected[0][static_cast<size_t>(v)] = v < 128;
    }
    for (int x = 0; x < 256; ++x) {
        // The eight colours repeat 32 times to fill the 256 pixels, so the second row is as wide
        // as the first.
        const Colour& c = colours[static_cast<size_t>(x) % std::size(colours)];
        ppm += std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + "\n";
        expected[1][static_cast<size_t>(x)] = c.black;
    }
    WriteFileBytes(dir.File("levels.ppm"), std::vector<uint8_t>(ppm.begin(), ppm.end()));
    // The same levels as 8-bit RGB, 16-bit RGB and 8-bit RGBA. Scaled to 16 bits by 257, 127
    // becomes 32639 and 128 becomes 32896, so the cut must still fall between them.
    for (const char* prefix : {"PNG24:", "PNG48:", "PNG32:"}) {
        const std::string png = dir.File("levels.png");
        ASSERT_TRUE(RunCommand(std::string(kConvert) + " " + dir.File("levels.ppm") + " " + prefix + png));
        ASSERT_TRUE(Encode(png + " -o " + dir.File("levels.tif"))) << prefix;
        EXPECT_EQ(FirstDifference(expected, ReadWithLibtiff(dir.File("levels.tif"), true).rows), "") << prefix;
    }
    // The grey row alone as an 8-bit grey PNG.
    ASSERT_TRUE(RunCommand(std::string(kConvert) + " " + dir.File("levels.ppm") +
                           " -crop 256x1+0+0 -define png:bit-depth=8 -define png:color-type=0 " +
                           dir.File("grey.png")));
    // The parentheses keep the macro from taking the commas inside the braces as separators of its
    // own arguments.
    ASSERT_EQ(KindOf(dir.File("grey.png")), (PngKind{8, 0, 0}));
    ASSERT_TRUE(Encode(dir.File("grey.png") + " -o " + dir.File("grey.tif")));
    // The crop keeps only the first row, so the expected page is a single row of 256 grey levels.
    EXPECT_EQ(FirstDifference(PixelRows{expected[0]}, ReadWithLibtiff(dir.File("grey.tif"), true).rows), "");
}

}  // namespace
}  // namespace quillon::testing
