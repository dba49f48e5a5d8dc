// Raw fax streams made by Ghostscript and netpbm, opened as raw files
// through the fax document: the detected coding, bit order and width are
// the ones the streams were made with, the viewer pages hold the rows
// libtiff decodes from the same bytes, and our TIFF conversions read back
// by libtiff hold the viewer's rows.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "codec/BitReversal.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

void Append(PixelRows& to, const PixelRows& rows) { to.insert(to.end(), rows.begin(), rows.end()); }

// Every page of a bilevel TIFF file as libtiff decodes it, one after the
// other, 1 = black.
PixelRows LibtiffRows(const std::string& path) {
    PixelRows rows;
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return rows;
    do {
        uint32_t width = 0, length = 0;
        uint16_t photometric = 0;
        TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &length);
        TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
        std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tiff.get())));
        for (uint32_t y = 0; y < length; ++y) {
            if (TIFFReadScanline(tiff.get(), line.data(), y) < 0) break;
            PixelRow row(width);
            for (uint32_t x = 0; x < width; ++x) {
                const int bit = (line[x / 8] >> (7 - x % 8)) & 1;
                row[x] = static_cast<uint8_t>(photometric == PHOTOMETRIC_MINISWHITE ? bit : bit ^ 1);
            }
            rows.push_back(std::move(row));
        }
    } while (TIFFReadDirectory(tiff.get()));
    return rows;
}

// How a raw stream is coded, as far as libtiff needs to know.
struct RawLayout {
    int coding = kCodingG3OneD;
    int bitOrder = kMsbFirst;
    uint32_t width = 1728;
    uint32_t rows = 0;
};

// libtiff's decoding of a raw stream, wrapped as the single strip of a
// TIFF file of the rows the stream was made with. (fax2tiff would read
// the raw file itself, but it stops once its input is used up, while the
// last Group 4 rows still sit in the decoder: it loses them.)
PixelRows LibtiffDecodeRaw(const std::vector<uint8_t>& raw, const RawLayout& layout, const std::string& path) {
    {
        LibtiffHandle tiff(TIFFOpen(path.c_str(), "w"));
        if (!tiff) return {};
        TIFF* t = tiff.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, layout.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, layout.rows);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, layout.rows);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        const int fillOrder = layout.bitOrder == kLsbFirst ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB;
        TIFFSetField(t, TIFFTAG_FILLORDER, fillOrder);
        if (layout.coding == kCodingG4) {
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        } else {
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
            TIFFSetField(t, TIFFTAG_GROUP3OPTIONS,
                         uint32_t{layout.coding == kCodingG3TwoD ? GROUP3OPT_2DENCODING : 0u});
        }
        std::vector<uint8_t> copy = raw;
        TIFFWriteRawStrip(t, 0, copy.data(), static_cast<tmsize_t>(copy.size()));
    }
    return LibtiffRows(path);
}

// The coded bytes of every strip of a TIFF file's first page, end to end.
std::vector<uint8_t> RawStrips(const std::string& path) {
    std::vector<uint8_t> bytes;
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return bytes;
    uint64_t* byteCounts = nullptr;
    TIFFGetField(tiff.get(), TIFFTAG_STRIPBYTECOUNTS, &byteCounts);
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tiff.get()); ++s) {
        const size_t at = bytes.size();
        bytes.resize(at + static_cast<size_t>(byteCounts[s]));
        TIFFReadRawStrip(tiff.get(), s, bytes.data() + at, static_cast<tmsize_t>(byteCounts[s]));
    }
    return bytes;
}

// 100 random bytes in front, and two stretches of 40 overwritten inside.
std::vector<uint8_t> WithJunkAndDamage(const std::vector<uint8_t>& clean) {
    std::mt19937 random(20261218);
    auto noise = [&random] { return static_cast<uint8_t>(random() & 0xFF); };
    std::vector<uint8_t> bytes(100 + clean.size());
    for (size_t i = 0; i < 100; ++i) bytes[i] = noise();
    std::copy(clean.begin(), clean.end(), bytes.begin() + 100);
    for (size_t at : {100 + clean.size() / 5, 100 + clean.size() * 3 / 5}) {
        for (size_t i = 0; i < 40 && at + i < bytes.size(); ++i) bytes[at + i] = noise();
    }
    return bytes;
}

enum class Source {
    kFaxG3,  // Ghostscript's raw devices
    kFaxG32d,
    kFaxG4,
    kFaxG4TopEdge,  // faxg4 with the drawing moved up: no white lines on top
    kPbmtog3,
    kPbmtog3Reversebits,
    kTiffG3Strips,    // the strips of a tiffg3 page
    kTiffG32dStrips,  // the strips of a tiffg32d page: 2D lines with byte-aligned EOLs
};

enum class Change {
    kAsMade,
    kReversed,  // every byte bit-reversed
    kDamaged,   // junk in front and damaged stretches inside
};

using enum Source;
using enum Change;

struct RawCase {
    const char* name;
    Source source;
    bool fine;  // 204x196 and 2200 lines a page, else 204x98 and 1100
    int pages;
    Change change;
    int bitOrder;  // what detection must find, with the source's coding
    int width = 1728;
    uint8_t bitOrderSetting = kBitOrderAuto;
    uint8_t rawFaxFile = 0;
    // Damaged streams: the most reference rows that may be missing, and
    // whether those may only be white ones.
    int maxMissing = 0;
    bool onlyWhiteMissing = false;
};

void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }

bool UsesNetpbm(const RawCase& c) { return c.source == kPbmtog3 || c.source == kPbmtog3Reversebits; }

struct Fixture {
    std::vector<uint8_t> stream;
    PixelRows reference;  // libtiff's rows of the stream before any change
    std::string path;     // the raw file
};

// Ghostscript draws the judge page `pages` times into `out`. Many cases
// share a drawing, so each is made once per run and copied after that.
bool Gs(const std::string& device, bool fine, int width, int pages, const std::string& out,
        const std::string& prologue = "") {
    std::string options = " -sDEVICE=" + device + (fine ? " -r204x196 -g" : " -r204x98 -g") + std::to_string(width) +
                          "x" + (fine ? "2200" : "1100");
    if (!prologue.empty()) options += " -c '" + prologue + "' -f";
    for (int i = 0; i < pages; ++i) options += " " + FixturePath("judge-page.ps");
    static std::map<std::string, std::vector<uint8_t>> made;
    auto it = made.find(options);
    if (it == made.end()) {
        if (!RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -dAdjustWidth=0 -sOutputFile=" + out + options)) {
            return false;
        }
        it = made.emplace(options, ReadFileBytes(out)).first;
    }
    return WriteFileBytes(out, it->second);
}

uint32_t PageRows(const RawCase& c) { return c.fine ? 2200 : 1100; }

int CodingOf(Source s) {
    switch (s) {
        case kFaxG32d:
        case kTiffG32dStrips: return kCodingG3TwoD;
        case kFaxG4:
        case kFaxG4TopEdge: return kCodingG4;
        default: return kCodingG3OneD;
    }
}

const char* FaxDevice(Source s) {
    switch (s) {
        case kFaxG3: return "faxg3";
        case kFaxG32d: return "faxg32d";
        default: return "faxg4";
    }
}

// A Ghostscript raw device: the stream as asked, and libtiff's rows of
// one page of it, once per page (every page is the same drawing).
bool MakeFromFaxDevice(const RawCase& c, const TempDir& dir, Fixture& made) {
    const std::string prologue = c.source == kFaxG4TopEdge ? "0 14 translate" : "";
    const std::string one = dir.File("one.raw");
    const std::string all = dir.File("all.raw");
    if (!Gs(FaxDevice(c.source), c.fine, c.width, 1, one, prologue) ||
        !Gs(FaxDevice(c.source), c.fine, c.width, c.pages, all, prologue)) {
        return false;
    }
    const RawLayout layout{CodingOf(c.source), kMsbFirst, static_cast<uint32_t>(c.width), PageRows(c)};
    const PixelRows page = LibtiffDecodeRaw(ReadFileBytes(one), layout, dir.File("one.tif"));
    if (page.size() != layout.rows) return false;
    for (int i = 0; i < c.pages; ++i) Append(made.reference, page);
    made.stream = ReadFileBytes(all);
    return true;
}

bool MakeFromPbmtog3(const RawCase& c, const TempDir& dir, Fixture& made) {
    const bool reversebits = c.source == kPbmtog3Reversebits;
    const std::string pbm = dir.File("page.pbm");
    const std::string g3 = dir.File("page.g3");
    if (!Gs("pbmraw", c.fine, 1728, 1, pbm) ||
        !RunCommand(std::string("pbmtog3 ") + (reversebits ? "-reversebits " : "") + pbm + " > " + g3 +
                    " 2>/dev/null")) {
        return false;
    }
    made.stream = ReadFileBytes(g3);
    const RawLayout layout{kCodingG3OneD, reversebits ? kLsbFirst : kMsbFirst, 1728, PageRows(c)};
    made.reference = LibtiffDecodeRaw(made.stream, layout, dir.File("page.tif"));
    return made.reference.size() == layout.rows;
}

// The coded strips of a Ghostscript TIFF page, and libtiff's reading of
// that page.
bool MakeFromTiffStrips(const RawCase& c, const TempDir& dir, Fixture& made) {
    const std::string tif = dir.File("page.tif");
    if (!Gs(c.source == kTiffG32dStrips ? "tiffg32d" : "tiffg3", c.fine, c.width, 1, tif)) return false;
    made.stream = RawStrips(tif);
    made.reference = LibtiffRows(tif);
    return !made.stream.empty() && made.reference.size() == PageRows(c);
}

bool MakeFixture(const RawCase& c, const TempDir& dir, Fixture& fixture) {
    bool made = false;
    switch (c.source) {
        case kPbmtog3:
        case kPbmtog3Reversebits: made = MakeFromPbmtog3(c, dir, fixture); break;
        case kTiffG3Strips:
        case kTiffG32dStrips: made = MakeFromTiffStrips(c, dir, fixture); break;
        default: made = MakeFromFaxDevice(c, dir, fixture); break;
    }
    if (!made) return false;
    if (c.change == kReversed) fixture.stream = ReversedBits(fixture.stream);
    if (c.change == kDamaged) fixture.stream = WithJunkAndDamage(fixture.stream);
    fixture.path = dir.File("fax.raw");
    return WriteFileBytes(fixture.path, fixture.stream);
}

// A raw file open in a document of its own.
class RawDocument {
public:
    RawDocument(const std::string& path, uint8_t bitOrder = kBitOrderAuto, uint8_t rawFaxFile = 0) {
        doc.SetScratchFolder(scratch_);
        DetectionSettings settings;
        settings.BitOrder = bitOrder;
        settings.RawFaxFile = rawFaxFile;
        doc.SetDetectionSettings(settings);
        opened = doc.Open(path, kKindRaw);
    }

    // All viewer pages, one after the other.
    PixelRows ViewerRows() {
        PixelRows rows;
        for (int i = 0; i < doc.pageCount; ++i) {
            doc.LoadPage(kKindRaw, i);
            Append(rows, RowsOf(doc.page));
        }
        return rows;
    }

private:
    ScratchFolder scratch_;  // before the document, which writes into it

public:
    FaxDocument doc;
    int opened = -1;
};

void ExpectDetected(const RawCase& c, const RawDocument& raw) {
    ASSERT_EQ(raw.opened, 0);
    ASSERT_TRUE(raw.doc.HasImage()) << "nothing detected";
    EXPECT_EQ(raw.doc.page.coding, CodingOf(c.source));
    EXPECT_EQ(raw.doc.page.bitOrder, c.bitOrder);
    EXPECT_EQ(raw.doc.page.width, c.width);
}

class RawStreamJudge : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawStreamJudge, DetectsTheCodingAndDecodesLikeLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    const RawCase& c = GetParam();
    if (UsesNetpbm(c)) QUILLON_REQUIRE_TOOL("pbmtog3");
    TempDir dir;
    Fixture fixture;
    ASSERT_TRUE(MakeFixture(c, dir, fixture));
    RawDocument raw(fixture.path, c.bitOrderSetting, c.rawFaxFile);
    ASSERT_NO_FATAL_FAILURE(ExpectDetected(c, raw));
    EXPECT_EQ(FirstDifference(fixture.reference, raw.ViewerRows()), "");
}

constexpr bool kFine = true;
constexpr bool kNormal = false;

INSTANTIATE_TEST_SUITE_P(
    RawStreams, RawStreamJudge,
    ::testing::Values(RawCase{"faxg3_normal", kFaxG3, kNormal, 1, kAsMade, kMsbFirst},
                      RawCase{"faxg3_normal_2pages", kFaxG3, kNormal, 2, kAsMade, kMsbFirst},
                      RawCase{"faxg3_fine_2pages", kFaxG3, kFine, 2, kAsMade, kMsbFirst},
                      RawCase{"faxg32d_normal_2pages", kFaxG32d, kNormal, 2, kAsMade, kMsbFirst},
                      RawCase{"faxg32d_fine_2pages", kFaxG32d, kFine, 2, kAsMade, kMsbFirst},
                      RawCase{"faxg4_normal", kFaxG4, kNormal, 1, kAsMade, kMsbFirst},
                      RawCase{"faxg4_fine", kFaxG4, kFine, 1, kAsMade, kMsbFirst},
                      RawCase{"pbmtog3", kPbmtog3, kNormal, 1, kAsMade, kMsbFirst},
                      RawCase{"pbmtog3_reversebits", kPbmtog3Reversebits, kFine, 1, kAsMade, kLsbFirst},
                      RawCase{"faxg3_2pages_reversed", kFaxG3, kNormal, 2, kReversed, kLsbFirst},
                      RawCase{"faxg32d_reversed", kFaxG32d, kFine, 1, kReversed, kLsbFirst},
                      RawCase{"faxg4_reversed", kFaxG4, kFine, 1, kReversed, kLsbFirst},
                      RawCase{"pbmtog3_reversed", kPbmtog3, kNormal, 1, kReversed, kLsbFirst},
                      RawCase{"tiffg3_1800", kTiffG3Strips, kNormal, 1, kAsMade, kMsbFirst, 1800},
                      RawCase{"tiffg3_1800_reversed", kTiffG3Strips, kNormal, 1, kReversed, kLsbFirst, 1800},
                      RawCase{"faxg32d_1800", kFaxG32d, kFine, 1, kAsMade, kMsbFirst, 1800},
                      // Blank 2D lines read as 1D repeat one made-up width: repeated lines
                      // must not make that width a detection.
                      RawCase{"tiffg32d_strips", kTiffG32dStrips, kNormal, 1, kAsMade, kMsbFirst},
                      RawCase{"tiffg32d_strips_1800", kTiffG32dStrips, kNormal, 1, kAsMade, kMsbFirst, 1800},
                      // With no white lines at the top the stream does not begin with a
                      // flag run, so the default (decode from the first flag run) finds
                      // nothing: such data needs RawFaxFile. In automatic bit order the
                      // least-significant-first Group 4 trials come first and, without
                      // flag runs, take any stretch of 1 bits for white lines at any
                      // width, so the order must be given too; the reversed copy needs
                      // no order, its own is the one tried first.
                      RawCase{"faxg4_top_edge_raw_fax_file", kFaxG4TopEdge, kNormal, 1, kAsMade, kMsbFirst, 1728,
                              kMsbFirst, 1},
                      RawCase{"faxg4_top_edge_reversed_raw_fax_file", kFaxG4TopEdge, kNormal, 1, kReversed, kLsbFirst,
                              1728, kBitOrderAuto, 1}),
    [](const ::testing::TestParamInfo<RawCase>& p) { return std::string(p.param.name); });

// The number of rows of `expected` left out when `actual` is found in it
// row by row in order (collected in `skipped`), or -1 when `actual` is no
// subsequence of `expected`.
int SkippedRows(const PixelRows& expected, const PixelRows& actual, PixelRows& skipped) {
    size_t next = 0;
    for (const PixelRow& row : actual) {
        size_t at = next;
        while (at < expected.size() && expected[at] != row) ++at;
        if (at == expected.size()) return -1;
        skipped.insert(skipped.end(), expected.begin() + static_cast<std::ptrdiff_t>(next),
                       expected.begin() + static_cast<std::ptrdiff_t>(at));
        next = at + 1;
    }
    skipped.insert(skipped.end(), expected.begin() + static_cast<std::ptrdiff_t>(next), expected.end());
    return static_cast<int>(skipped.size());
}

bool IsWhite(const PixelRow& row) {
    for (uint8_t pixel : row) {
        if (pixel != 0) return false;
    }
    return true;
}

class RawDamagedStreamJudge : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawDamagedStreamJudge, KeepsOnlyRowsOfTheReferenceInOrder) {
    QUILLON_REQUIRE_TOOL("gs");
    const RawCase& c = GetParam();
    TempDir dir;
    Fixture fixture;
    ASSERT_TRUE(MakeFixture(c, dir, fixture));
    RawDocument raw(fixture.path, c.bitOrderSetting, c.rawFaxFile);
    ASSERT_NO_FATAL_FAILURE(ExpectDetected(c, raw));
    const PixelRows ours = raw.ViewerRows();
    PixelRows skipped;
    const int missing = SkippedRows(fixture.reference, ours, skipped);
    ASSERT_GE(missing, 0) << "a decoded row is not in the reference, or out of its order";
    EXPECT_LE(missing, c.maxMissing);
    if (c.onlyWhiteMissing) {
        for (const PixelRow& row : skipped) EXPECT_TRUE(IsWhite(row)) << "a row with black pixels was lost";
    }
}

INSTANTIATE_TEST_SUITE_P(
    RawDamage, RawDamagedStreamJudge,
    ::testing::Values(
        // A 40-byte stretch spans up to about 11 short lines; a 2D stream
        // loses those up to its next 1D line as well.
        RawCase{"faxg3_junk_and_damage", kFaxG3, kNormal, 2, kDamaged, kMsbFirst, 1728, 0, 0, 32},
        RawCase{"faxg32d_junk_and_damage", kFaxG32d, kNormal, 2, kDamaged, kMsbFirst, 1728, 0, 0, 32},
        // faxg4 ends a page with no end-of-block and pads it to a byte, so
        // the next page's first bits read as an invalid code. The flag
        // search then resumes after page 2's white top lines (16 of them
        // at this size); RawFaxFile resumes right after the bad code, which
        // took four of them. Only white rows may be lost either way.
        RawCase{"faxg4_2pages_seam", kFaxG4, kNormal, 2, kAsMade, kMsbFirst, 1728, 0, 0, 16, true},
        RawCase{"faxg4_2pages_seam_raw_fax_file", kFaxG4, kNormal, 2, kAsMade, kMsbFirst, 1728, 0, 1, 16, true}),
    [](const ::testing::TestParamInfo<RawCase>& p) { return std::string(p.param.name); });

// Conversion cuts the stream's own coded bits at segment boundaries;
// libtiff must decode exactly the rows the viewer shows, without a
// complaint about the data (tiffinfo -D decodes every strip).
void ExpectConversionReadsLikeTheViewer(RawDocument& raw, const TempDir& dir) {
    const std::string out = dir.File("converted.tif");
    ASSERT_EQ(raw.doc.ConvertToTiff(out, kKindRaw), 0);
    EXPECT_TRUE(RunCommand("tiffinfo -D " + out + " 2>&1 >/dev/null | grep . >&2 && exit 1 || exit 0"))
        << "libtiff complains about " << out;
    EXPECT_EQ(FirstDifference(raw.ViewerRows(), LibtiffRows(out)), "");
}

class RawConversionJudge : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawConversionJudge, TiffPagesHoldTheViewerRows) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffinfo");
    const RawCase& c = GetParam();
    if (UsesNetpbm(c)) QUILLON_REQUIRE_TOOL("pbmtog3");
    TempDir dir;
    Fixture fixture;
    ASSERT_TRUE(MakeFixture(c, dir, fixture));
    RawDocument raw(fixture.path, c.bitOrderSetting, c.rawFaxFile);
    ASSERT_NO_FATAL_FAILURE(ExpectDetected(c, raw));
    ExpectConversionReadsLikeTheViewer(raw, dir);
}

INSTANTIATE_TEST_SUITE_P(RawConversions, RawConversionJudge,
                         ::testing::Values(RawCase{"faxg3_normal_2pages", kFaxG3, kNormal, 2, kAsMade, kMsbFirst},
                                           RawCase{"pbmtog3_ends_with_rtc", kPbmtog3, kNormal, 1, kAsMade, kMsbFirst},
                                           RawCase{"pbmtog3_reversed", kPbmtog3, kFine, 1, kReversed, kLsbFirst},
                                           RawCase{"tiffg3_1800", kTiffG3Strips, kNormal, 1, kAsMade, kMsbFirst, 1800},
                                           RawCase{"faxg3_junk_and_damage", kFaxG3, kNormal, 2, kDamaged, kMsbFirst},
                                           RawCase{"faxg32d_normal_2pages", kFaxG32d, kNormal, 2, kAsMade, kMsbFirst},
                                           RawCase{"faxg32d_1800", kFaxG32d, kFine, 1, kAsMade, kMsbFirst, 1800},
                                           RawCase{"faxg4_fine", kFaxG4, kFine, 1, kAsMade, kMsbFirst},
                                           RawCase{"faxg4_reversed", kFaxG4, kNormal, 1, kReversed, kLsbFirst},
                                           RawCase{"faxg4_2pages_seam", kFaxG4, kNormal, 2, kAsMade, kMsbFirst}),
                         [](const ::testing::TestParamInfo<RawCase>& p) { return std::string(p.param.name); });

// Group 4 data without an end-of-block whose last line ends on the last
// bit of the file, as one such stream in eight does: the last segment
// ends exactly at the end of the data.
std::vector<uint8_t> Group4EndingOnAByteBoundary(PixelRows& rows) {
    EncodeOptions options;
    options.scheme = Scheme::kG4;
    options.eofb = false;
    rows = PatternRows(1728, 300, 7);
    rows.push_back(PixelRow(1728, 0));
    // Each further white line is one 1 bit (V0 against a white line); the
    // data ends in that bit when no fill follows it.
    for (int extra = 0; extra < 8; ++extra) {
        rows.push_back(PixelRow(1728, 0));
        std::vector<uint8_t> bytes = Encode(rows, options);
        if ((bytes.back() & 1) != 0) return bytes;
    }
    return {};
}

TEST(RawConversionEdges, Group4StreamEndingOnAByteBoundary) {
    QUILLON_REQUIRE_TOOL("tiffinfo");
    TempDir dir;
    PixelRows rows;
    const std::string path = dir.File("exact.g4");
    ASSERT_TRUE(WriteFileBytes(path, Group4EndingOnAByteBoundary(rows)));
    RawDocument raw(path, kBitOrderAuto, 1);
    ASSERT_TRUE(raw.doc.HasImage());
    EXPECT_EQ(FirstDifference(rows, raw.ViewerRows()), "");
    ExpectConversionReadsLikeTheViewer(raw, dir);
}

// The exit status of a shell command line.
int ExitStatus(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> RandomBytes(size_t count) {
    std::mt19937 random(1728);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() & 0xFF);
    return bytes;
}

std::vector<uint8_t> Text() {
    std::string text;
    for (int i = 0; i < 60; ++i) {
        text += "Line " + std::to_string(i) + ": nothing but words, in a file named .raw\n";
    }
    return {text.begin(), text.end()};
}

TEST(RawUndetectable, NoPageAndTheCommandLineNamesTheFile) {
    TempDir dir;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } files[] = {{"random.raw", RandomBytes(8192)}, {"notes.raw", Text()}};
    for (const auto& f : files) {
        const std::string path = dir.File(f.name);
        ASSERT_TRUE(WriteFileBytes(path, f.bytes));
        RawDocument raw(path);
        EXPECT_FALSE(raw.doc.HasImage()) << f.name;
        EXPECT_EQ(raw.doc.pageCount, 0) << f.name;

        const std::string errors = dir.File("errors.txt");
        EXPECT_EQ(ExitStatus(std::string(QUILLON_CLI_PATH) + " info " + path + " >/dev/null 2>" + errors), 1);
        const auto message = ReadFileBytes(errors);
        EXPECT_NE(std::string(message.begin(), message.end()).find(path), std::string::npos) << f.name;
    }
}

}  // namespace
}  // namespace quillon::testing
