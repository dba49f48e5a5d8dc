// Raw fax streams from producers of their own (Ghostscript's fax devices,
// netpbm's pbmtog3, libtiff's tiffcp, the test encoder), opened as raw
// files through the fax document and held against the producer's own
// rendering of every page (Ghostscript's pbmraw of the same drawing at
// the same size): the coding, width and bit order detected; the pages and
// every row of each; each page's vertical resolution; and the TIFF
// conversion, whose pages libtiff must read as the viewer's pages without
// a complaint.
//
// Many of these cases describe what raw detection, page seams and
// conversion should do rather than what they do yet; a failing case says
// why in one line and stops there.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "codec/BitReversal.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "tests/judges/JudgeTools.h"

namespace quillon::testing {
namespace {

// ---------------------------------------------------------------------------
// Pages and their sizes

enum class Drawing {
    kJudgePage,  // tests/fixtures/judge-page.ps
    kHatching,   // the drawings of tests/fixtures/raw-drawings.ps
    kDiagonals,
    kNearlyBlank,
    kBands,
    kCoverSheet,
    kForm,
    kLeftFrame,
    kNumbered,       // the judge page with its page number drawn large
    kNumberedHeader  // the same with a black header bar along the top edge
};

const char* DrawingName(Drawing d) {
    switch (d) {
        case Drawing::kJudgePage: return "judge";
        case Drawing::kHatching: return "hatching";
        case Drawing::kDiagonals: return "diagonals";
        case Drawing::kNearlyBlank: return "nearly-blank";
        case Drawing::kBands: return "bands";
        case Drawing::kCoverSheet: return "cover-sheet";
        case Drawing::kForm: return "form";
        case Drawing::kLeftFrame: return "left-frame";
        case Drawing::kNumbered: return "numbered";
        case Drawing::kNumberedHeader: return "numbered-header";
    }
    return "";
}

// The paper a fax width is scanned from, as T.4 pairs them (and A4 for
// the widths it does not list).
enum class Paper { kA4, kB4, kA3 };

Paper PaperOf(int width) {
    switch (width) {
        case 2048:
        case 3072:
        case 4096: return Paper::kB4;
        case 2432:
        case 3648:
        case 4864: return Paper::kA3;
        default: return Paper::kA4;
    }
}

// Ghostscript's horizontal resolution for a width: 8, 12 or 16 dots/mm.
int XDpi(int width) {
    switch (width) {
        case 2592:
        case 3072:
        case 3648: return 306;
        case 3456:
        case 4096:
        case 4864: return 408;
        default: return 204;
    }
}

// Rows of a page at 3.85 (normal) or 7.7 (fine) lines/mm, as Ghostscript
// draws them at 98 or 196 dpi: A4 297 mm gives 1146 / 2292 rows, B4
// 354 mm 1366 / 2732, A3 420 mm 1620 / 3241. All are a little over the
// viewer's table (1144, 1363, 1617 at 100 dpi; 2288, 2726, 3234 at 200)
// and must keep its resolution.
int PageRows(int width, bool fine) {
    const double mm = PaperOf(width) == Paper::kA4 ? 297 : PaperOf(width) == Paper::kB4 ? 354 : 420;
    return static_cast<int>(mm / 25.4 * (fine ? 196 : 98) + 0.5);
}

// ---------------------------------------------------------------------------
// Pages as packed bits

// Rows of packed pixels, leftmost in the most significant bit, 1 = black,
// the bits past the width 0. The wide pages of these tables are compared a
// byte at a time; a pixel a byte would make the judges slower than the
// decoding they judge.
struct Bitmap {
    int width = 0;
    std::vector<std::vector<uint8_t>> rows;
};

// A whole file in one read (the byte-by-byte reader of the test support
// takes longer over a large PBM file than the decoding being judged).
std::vector<uint8_t> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return in ? bytes : std::vector<uint8_t>{};
}

std::vector<uint8_t> PackedRow(const uint8_t* bits, int width, bool inverted) {
    std::vector<uint8_t> row(bits, bits + (width + 7) / 8);
    if (inverted) {
        for (uint8_t& b : row) b = static_cast<uint8_t>(~b);
    }
    if (width % 8 != 0) row.back() &= static_cast<uint8_t>(0xFF << (8 - width % 8));
    return row;
}

// A P4 file, as Ghostscript's pbmraw device writes it.
bool ReadPbmBitmap(const std::string& path, Bitmap& out) {
    const std::vector<uint8_t> bytes = ReadWhole(path);
    size_t at = 0;
    std::vector<std::string> header;
    while (header.size() < 3 && at < bytes.size()) {
        if (std::isspace(bytes[at])) {
            ++at;
        } else if (bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n') ++at;
        } else {
            std::string token;
            while (at < bytes.size() && !std::isspace(bytes[at])) token += static_cast<char>(bytes[at++]);
            header.push_back(token);
        }
    }
    ++at;  // the one whitespace byte before the raster
    if (header.size() != 3 || header[0] != "P4") return false;
    out.width = std::atoi(header[1].c_str());
    const int height = std::atoi(header[2].c_str());
    const size_t stride = (static_cast<size_t>(out.width) + 7) / 8;
    if (out.width <= 0 || height <= 0 || bytes.size() < at + stride * static_cast<size_t>(height)) return false;
    out.rows.clear();
    for (int y = 0; y < height; ++y)
        out.rows.push_back(PackedRow(&bytes[at + stride * static_cast<size_t>(y)], out.width, false));
    return true;
}

Bitmap BitmapOf(const BilevelPage& page) {
    Bitmap out;
    out.width = page.width;
    for (int32_t y = 0; y < page.height; ++y) {
        out.rows.push_back(PackedRow(page.Row(y), page.width, page.pixelSense == kWhiteIsOne));
    }
    return out;
}

// One pixel a byte, for the test encoder.
PixelRows PixelsOf(const Bitmap& bitmap) {
    PixelRows pixels;
    for (const auto& row : bitmap.rows) {
        PixelRow pixel(static_cast<size_t>(bitmap.width));
        for (size_t x = 0; x < pixel.size(); ++x) pixel[x] = static_cast<uint8_t>((row[x / 8] >> (7 - x % 8)) & 1);
        pixels.push_back(std::move(pixel));
    }
    return pixels;
}

struct TiffPage {
    Bitmap bitmap;
    int yResolution = 0;
};

// Every page of a bilevel TIFF file as libtiff decodes it; the pages up
// to one libtiff cannot read.
std::vector<TiffPage> ReadTiffPages(const std::string& path) {
    std::vector<TiffPage> pages;
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return pages;
    do {
        TIFF* t = tiff.get();
        uint32_t width = 0, length = 0;
        uint16_t photometric = PHOTOMETRIC_MINISWHITE;
        float y = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
        TiffPage page;
        if (TIFFGetField(t, TIFFTAG_YRESOLUTION, &y) == 1) page.yResolution = static_cast<int>(y + 0.5f);
        page.bitmap.width = static_cast<int>(width);
        std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(t)) + 1);
        for (uint32_t row = 0; row < length; ++row) {
            if (TIFFReadScanline(t, line.data(), row) < 0) return pages;
            page.bitmap.rows.push_back(
                PackedRow(line.data(), page.bitmap.width, photometric != PHOTOMETRIC_MINISWHITE));
        }
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tiff.get()));
    return pages;
}

// ---------------------------------------------------------------------------
// Running the producers

// Every tool is run with a cap on the files it writes: a tool fed a
// wrong guess or damaged data could otherwise fill the disk.
bool RunCapped(const std::string& command) { return RunCommand("ulimit -f 200000; " + command); }

// The EndPage procedure that draws each page's number (from `first`)
// large over the page, and with `header` a black bar along its top edge,
// as a sending machine's header line would be.
std::string NumberingPrologue(int first, bool header) {
    std::string draw = "gsave initgraphics 0 setgray ";
    if (header) draw += "currentpagedevice /PageSize get aload pop 6 sub exch 72 sub 36 3 1 roll 6 rectfill ";
    draw += "/Helvetica-Bold findfont 200 scalefont setfont 200 300 moveto first add 4 string cvs show grestore true";
    return "/first " + std::to_string(first) + " def << /EndPage { 2 ne { " + draw +
           " } { pop false } ifelse } >> setpagedevice";
}

struct Geometry {
    int width = 1728;
    bool fine = false;
    int rows() const { return PageRows(width, fine); }
};

// Ghostscript's drawing of `pages` pages of `drawing` on `device` into
// `out` (for pbmraw a name with %d, one file a page), numbered from
// `first` where the drawing has numbers.
bool Gs(const std::string& device, Drawing drawing, const Geometry& g, int pages, const std::string& out,
        int first = 1) {
    std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -dAdjustWidth=0 -sDEVICE=" + device + " -r" +
                          std::to_string(XDpi(g.width)) + "x" + (g.fine ? "196" : "98") + " -g" +
                          std::to_string(g.width) + "x" + std::to_string(g.rows()) + " -sOutputFile=" + out;
    std::string file = FixturePath("judge-page.ps");
    if (drawing == Drawing::kNumbered || drawing == Drawing::kNumberedHeader) {
        command += " -c '" + NumberingPrologue(first, drawing == Drawing::kNumberedHeader) + "' -f";
    } else if (drawing != Drawing::kJudgePage) {
        command += std::string(" -sDrawing=") + DrawingName(drawing);
        file = FixturePath("raw-drawings.ps");
    }
    for (int i = 0; i < pages; ++i) command += " " + file;
    return RunCapped(command + " </dev/null >/dev/null 2>&1");
}

// The producer's rendering: Ghostscript's pbmraw pages, 1 = black.
bool GsPages(Drawing drawing, const Geometry& g, int pages, const TempDir& dir, std::vector<Bitmap>& out,
             int first = 1) {
    if (!Gs("pbmraw", drawing, g, pages, dir.File("drawn%d.pbm"), first)) return false;
    out.assign(static_cast<size_t>(pages), {});
    for (int i = 0; i < pages; ++i) {
        if (!ReadPbmBitmap(dir.File("drawn" + std::to_string(i + 1) + ".pbm"), out[static_cast<size_t>(i)])) {
            return false;
        }
    }
    return true;
}

// libtiff's messages while one is in scope, instead of on stderr: a
// warning about the data is a failure of the data's writer.
class LibtiffMessages {
public:
    LibtiffMessages() {
        Messages().clear();
        warning_ = TIFFSetWarningHandler(&Collect);
        error_ = TIFFSetErrorHandler(&Collect);
    }
    ~LibtiffMessages() {
        TIFFSetWarningHandler(warning_);
        TIFFSetErrorHandler(error_);
    }
    LibtiffMessages(const LibtiffMessages&) = delete;
    LibtiffMessages& operator=(const LibtiffMessages&) = delete;

    // "" or the first message and how many there were.
    static std::string Summary() {
        const auto& m = Messages();
        if (m.empty()) return {};
        return m.front() + (m.size() > 1 ? " (and " + std::to_string(m.size() - 1) + " more)" : "");
    }

private:
    static std::vector<std::string>& Messages() {
        static std::vector<std::string> messages;
        return messages;
    }
    static void Collect(const char* module, const char* format, va_list args) {
        if (Messages().size() >= 1000) return;
        char text[400];
        std::vsnprintf(text, sizeof text, format, args);
        Messages().push_back(std::string(module != nullptr ? module : "libtiff") + ": " + text);
    }

    TIFFErrorHandler warning_;
    TIFFErrorHandler error_;
};

// The coded bytes of every strip of every page of a TIFF file, end to end.
std::vector<uint8_t> AllRawStrips(const std::string& path) {
    LibtiffMessages quiet;
    std::vector<uint8_t> bytes;
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return bytes;
    do {
        uint64_t* counts = nullptr;
        if (TIFFGetField(tiff.get(), TIFFTAG_STRIPBYTECOUNTS, &counts) != 1) return {};
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(tiff.get()); ++s) {
            const size_t at = bytes.size();
            bytes.resize(at + static_cast<size_t>(counts[s]));
            TIFFReadRawStrip(tiff.get(), s, bytes.data() + at, static_cast<tmsize_t>(counts[s]));
        }
    } while (TIFFReadDirectory(tiff.get()));
    return bytes;
}

// libtiff's decoding of raw bytes, wrapped as the single strip of a
// one-page TIFF file of `rows` rows.
Bitmap LibtiffDecodeRaw(const std::vector<uint8_t>& raw, int coding, int width, int rows, const std::string& path) {
    LibtiffMessages quiet;
    {
        LibtiffHandle tiff(TIFFOpen(path.c_str(), "w"));
        if (!tiff) return {};
        TIFF* t = tiff.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(rows));
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rows));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        if (coding == kCodingG4) {
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        } else {
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
            TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, uint32_t{coding == kCodingG3TwoD ? GROUP3OPT_2DENCODING : 0u});
        }
        std::vector<uint8_t> copy = raw;
        TIFFWriteRawStrip(t, 0, copy.data(), static_cast<tmsize_t>(copy.size()));
    }
    auto pages = ReadTiffPages(path);
    return pages.empty() ? Bitmap{} : std::move(pages.front().bitmap);
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// ---------------------------------------------------------------------------
// The cases

enum class Producer {
    // Ghostscript's raw devices: pages back to back, each padded to a
    // byte, with no RTC or EOFB (the devices ignore EndOfBlock); the
    // Group 4 pages carry no flag runs.
    kGsFaxG3,
    kGsFaxG32d,
    kGsFaxG4,
    // The test encoder, each page closed by RTC (Group 3) or EOFB.
    kEncoderG3,
    kEncoderG32d,
    kEncoderG4,
    // EOFB pages, each after a flag run of four 0xFF bytes.
    kEncoderG4Flags,
    // A Group 3 2D page whose first line is tagged 2D and coded against
    // an imaginary white line, the way libtiff decodes such a line.
    kEncoderG32dFirstLine2d,
    // pbmtog3 pages (an EOL before every line, RTC at the end), joined.
    kPbmtog3,
    kPbmtog3Reversebits,
    kPbmtog3Align8,
    kPbmtog3Align16,
    // The strips of every page of a tiffcp conversion of Ghostscript TIFF
    // pages, end to end. tiffcp ends no Group 3 page with RTC; its
    // Group 4 strips (one a page here) end with EOFB.
    kTiffcpG3,
    kTiffcpG32d,
    kTiffcpG3Fill,
    kTiffcpG4,
};

int CodingOf(Producer p) {
    switch (p) {
        case Producer::kGsFaxG32d:
        case Producer::kEncoderG32d:
        case Producer::kEncoderG32dFirstLine2d:
        case Producer::kTiffcpG32d: return kCodingG3TwoD;
        case Producer::kGsFaxG4:
        case Producer::kEncoderG4:
        case Producer::kEncoderG4Flags:
        case Producer::kTiffcpG4: return kCodingG4;
        default: return kCodingG3OneD;
    }
}

// Streams in which a page's end can be found: RTC or EOFB after it, or,
// in Ghostscript's Group 4 pages, a first line coded against a white line
// where the line before it was not white. The others join Group 3 pages
// with nothing between them: such a stream carries no seam, so its pages
// can only be cut by length, and only the rows, all of them in order, are
// judged (and not the resolution, which goes with the length guessed).
bool MarksPageEnds(Producer p) {
    switch (p) {
        case Producer::kGsFaxG3:
        case Producer::kGsFaxG32d:
        case Producer::kTiffcpG3:
        case Producer::kTiffcpG32d:
        case Producer::kTiffcpG3Fill: return false;
        default: return true;
    }
}

enum class Change { kAsMade, kReversed };

struct PagesCase {
    std::string name;
    Producer producer;
    Drawing drawing;
    Geometry geometry;
    int pages = 1;
    Change change = Change::kAsMade;
    uint8_t rawFaxFile = 0;  // the setting: Group 4 data with no flag runs
    // The setting a user gives for a width no standard covers: for Group 3
    // lines must be wider than it, for Group 4 it is the width to try
    // (Group 4 lines carry no width of their own).
    int16_t minWidth = 1728;
};

int16_t MinWidthFor(Producer producer, int width) {
    if (IsStandardWidth(width)) return 1728;
    if (producer == Producer::kGsFaxG4) return static_cast<int16_t>(width);
    return static_cast<int16_t>(std::min(width - 1, 1728));
}

void PrintTo(const PagesCase& c, std::ostream* os) { *os << c.name; }

int BitOrderOf(const PagesCase& c) {
    const bool reversed = (c.change == Change::kReversed) != (c.producer == Producer::kPbmtog3Reversebits);
    return reversed ? kLsbFirst : kMsbFirst;
}

struct Made {
    std::vector<uint8_t> stream;
    std::vector<Bitmap> pages;  // the producer's rendering of each page
};

const char* GsDevice(Producer p) {
    switch (p) {
        case Producer::kGsFaxG3: return "faxg3";
        case Producer::kGsFaxG32d: return "faxg32d";
        default: return "faxg4";
    }
}

bool MakeWithGs(const PagesCase& c, const TempDir& dir, Made& made) {
    const std::string out = dir.File("stream.raw");
    if (!Gs(GsDevice(c.producer), c.drawing, c.geometry, c.pages, out)) return false;
    made.stream = ReadWhole(out);
    return GsPages(c.drawing, c.geometry, c.pages, dir, made.pages);
}

// The first line EOL-tagged 2D and coded against a white line; then a 1D
// line every k lines, and RTC.
std::vector<uint8_t> EncodeFirstLineTwoDimensional(const PixelRows& rows, int k) {
    BitWriter out;
    PixelRow reference(rows.front().size(), 0);
    for (size_t y = 0; y < rows.size(); ++y) {
        const bool oneD = y > 0 && y % static_cast<size_t>(k) == 0;
        out.PutEol();
        out.PutValue(oneD ? 1u : 0u, 1);
        if (oneD) {
            PutOneDimensionalRow(out, rows[y]);
        } else {
            PutTwoDimensionalRow(out, rows[y], reference);
        }
        reference = rows[y];
    }
    for (int i = 0; i < 6; ++i) {
        out.PutEol();
        out.PutValue(1, 1);
    }
    out.PadToByte();
    return out.Bytes(kMsbFirst);
}

bool MakeWithEncoder(const PagesCase& c, const TempDir& dir, Made& made) {
    if (!GsPages(c.drawing, c.geometry, c.pages, dir, made.pages)) return false;
    EncodeOptions options;
    options.k = c.geometry.fine ? 4 : 2;
    switch (c.producer) {
        case Producer::kEncoderG3: options.scheme = Scheme::kG3OneD; break;
        case Producer::kEncoderG32d: options.scheme = Scheme::kG3TwoD; break;
        default: options.scheme = Scheme::kG4; break;
    }
    for (const Bitmap& page : made.pages) {
        if (c.producer == Producer::kEncoderG4Flags) made.stream.insert(made.stream.end(), 4, 0xFF);
        const PixelRows pixels = PixelsOf(page);
        Append(made.stream, c.producer == Producer::kEncoderG32dFirstLine2d
                                ? EncodeFirstLineTwoDimensional(pixels, options.k)
                                : Encode(pixels, options));
    }
    if (c.producer == Producer::kEncoderG32dFirstLine2d) {
        // The page as libtiff reads it is the reference; reading the first
        // line against white, it gives back the drawing.
        Bitmap read = LibtiffDecodeRaw(made.stream, kCodingG3TwoD, c.geometry.width, c.geometry.rows(),
                                       dir.File("first-line.tif"));
        if (read.rows != made.pages.front().rows) return false;
        made.pages = {std::move(read)};
    }
    return true;
}

bool MakeWithPbmtog3(const PagesCase& c, const TempDir& dir, Made& made) {
    if (!GsPages(c.drawing, c.geometry, c.pages, dir, made.pages)) return false;
    const char* option = c.producer == Producer::kPbmtog3Reversebits ? " -reversebits"
                         : c.producer == Producer::kPbmtog3Align8    ? " -align8"
                         : c.producer == Producer::kPbmtog3Align16   ? " -align16"
                                                                     : "";
    for (int i = 1; i <= c.pages; ++i) {
        const std::string g3 = dir.File("page.g3");
        if (!RunCapped(std::string("pbmtog3") + option + " " + dir.File("drawn" + std::to_string(i) + ".pbm") + " > " +
                       g3 + " 2>/dev/null")) {
            return false;
        }
        Append(made.stream, ReadWhole(g3));
    }
    return !made.stream.empty();
}

bool MakeWithTiffcp(const PagesCase& c, const TempDir& dir, Made& made) {
    const std::string drawn = dir.File("drawn.tif");
    const std::string coded = dir.File("coded.tif");
    const char* scheme = c.producer == Producer::kTiffcpG3       ? "g3"
                         : c.producer == Producer::kTiffcpG32d   ? "g3:2d"
                         : c.producer == Producer::kTiffcpG3Fill ? "g3:fill"
                                                                 : "g4";
    // Group 3 pages in strips of 256 rows: the joins inside a page are
    // only fill. A Group 4 strip ends with EOFB, so one strip a page.
    const int rowsPerStrip = c.producer == Producer::kTiffcpG4 ? c.geometry.rows() : 256;
    if (!Gs("tiffg4", c.drawing, c.geometry, c.pages, drawn) ||
        !RunCapped(std::string("tiffcp -c ") + scheme + " -r " + std::to_string(rowsPerStrip) + " " + drawn + " " +
                   coded + " >/dev/null 2>&1")) {
        return false;
    }
    made.stream = AllRawStrips(coded);
    LibtiffMessages quiet;
    for (TiffPage& page : ReadTiffPages(coded)) made.pages.push_back(std::move(page.bitmap));
    return !made.stream.empty() && made.pages.size() == static_cast<size_t>(c.pages);
}

bool MakeStream(const PagesCase& c, const TempDir& dir, Made& made) {
    bool ok = false;
    switch (c.producer) {
        case Producer::kGsFaxG3:
        case Producer::kGsFaxG32d:
        case Producer::kGsFaxG4: ok = MakeWithGs(c, dir, made); break;
        case Producer::kEncoderG3:
        case Producer::kEncoderG32d:
        case Producer::kEncoderG4:
        case Producer::kEncoderG4Flags:
        case Producer::kEncoderG32dFirstLine2d: ok = MakeWithEncoder(c, dir, made); break;
        case Producer::kPbmtog3:
        case Producer::kPbmtog3Reversebits:
        case Producer::kPbmtog3Align8:
        case Producer::kPbmtog3Align16: ok = MakeWithPbmtog3(c, dir, made); break;
        case Producer::kTiffcpG3:
        case Producer::kTiffcpG32d:
        case Producer::kTiffcpG3Fill:
        case Producer::kTiffcpG4: ok = MakeWithTiffcp(c, dir, made); break;
    }
    if (ok && c.change == Change::kReversed) made.stream = ReversedBits(made.stream);
    return ok && !made.stream.empty() && made.pages.size() == static_cast<size_t>(c.pages);
}

// ---------------------------------------------------------------------------
// What the viewer shows

struct ViewerPage {
    Bitmap bitmap;
    int yResolution = 0;
};

// A raw file open in a document of its own.
class RawDocument {
public:
    explicit RawDocument(const std::string& path, uint8_t rawFaxFile = 0, int16_t minWidth = 1728) {
        doc.SetScratchFolder(scratch_);
        DetectionSettings settings;
        settings.RawFaxFile = rawFaxFile;
        settings.MinWidth = minWidth;
        doc.SetDetectionSettings(settings);
        opened = doc.Open(path, kKindRaw);
        coding = doc.page.coding;
        bitOrder = doc.page.bitOrder;
        width = doc.page.width;
    }

    std::vector<ViewerPage> Pages() {
        std::vector<ViewerPage> pages;
        for (int i = 0; i < doc.pageCount; ++i) {
            doc.LoadPage(kKindRaw, i);
            pages.push_back({BitmapOf(doc.page), doc.page.yResolution});
        }
        return pages;
    }

private:
    ScratchFolder scratch_;  // before the document, which writes into it

public:
    FaxDocument doc;
    int opened = -1;
    int coding = 0;
    int bitOrder = 0;
    int width = 0;
};

std::string Detection(int coding, int width, int bitOrder) {
    const char* name = coding == kCodingG3OneD   ? "G3 1D"
                       : coding == kCodingG3TwoD ? "G3 2D"
                       : coding == kCodingG4     ? "G4"
                                                 : "coding";
    return std::string(name) + " (" + std::to_string(coding) + ") at " + std::to_string(width) + ", bit order " +
           std::to_string(bitOrder);
}

// Fails the test in one line unless the document found a page with this
// coding, width and bit order.
void ExpectDetected(RawDocument& raw, int coding, int width, int bitOrder) {
    if (raw.opened != 0) FAIL() << "the raw file did not open";
    if (!raw.doc.HasImage()) FAIL() << "no page; expected " << Detection(coding, width, bitOrder);
    if (raw.coding != coding || raw.width != width || raw.bitOrder != bitOrder) {
        FAIL() << "detected " << Detection(raw.coding, raw.width, raw.bitOrder) << "; expected "
               << Detection(coding, width, bitOrder);
    }
}

// "1 page of 1146 rows", "2 pages of 1144, 2 rows", "5 pages of 1144 (x4), 8 rows", "no pages".
template <class Pages, class BitmapFn>
std::string Layout(const Pages& pages, BitmapFn bitmapOf) {
    if (pages.empty()) return "no pages";
    std::string text = std::to_string(pages.size()) + (pages.size() == 1 ? " page of " : " pages of ");
    for (size_t i = 0; i < pages.size();) {
        size_t same = i + 1;
        while (same < pages.size() && bitmapOf(pages[same]).rows.size() == bitmapOf(pages[i]).rows.size()) ++same;
        if (i > 0) text += ", ";
        text += std::to_string(bitmapOf(pages[i]).rows.size());
        if (same - i > 1) text += " (x" + std::to_string(same - i) + ")";
        i = same;
    }
    return text + " rows";
}

std::string ExpectedLayout(const std::vector<Bitmap>& pages) {
    return Layout(pages, [](const Bitmap& p) -> const Bitmap& { return p; });
}
std::string ViewerLayout(const std::vector<ViewerPage>& pages) {
    return Layout(pages, [](const ViewerPage& p) -> const Bitmap& { return p.bitmap; });
}

int Pixel(const std::vector<uint8_t>& row, size_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

// "" or where two pictures first differ: "row R pixel X: 1, expected 0".
std::string RowDifference(const Bitmap& expected, const Bitmap& actual) {
    if (expected.width != actual.width) {
        return std::to_string(actual.width) + " pixels wide, expected " + std::to_string(expected.width);
    }
    const size_t rows = std::min(expected.rows.size(), actual.rows.size());
    for (size_t y = 0; y < rows; ++y) {
        const auto& want = expected.rows[y];
        const auto& got = actual.rows[y];
        if (want == got) continue;
        size_t x = 0;
        while (Pixel(want, x) == Pixel(got, x)) ++x;
        return "row " + std::to_string(y) + " pixel " + std::to_string(x) + ": " + std::to_string(Pixel(got, x)) +
               ", expected " + std::to_string(Pixel(want, x));
    }
    if (expected.rows.size() != actual.rows.size()) {
        return std::to_string(actual.rows.size()) + " rows, expected " + std::to_string(expected.rows.size());
    }
    return {};
}

Bitmap Joined(const std::vector<Bitmap>& pages) {
    Bitmap all;
    for (const Bitmap& p : pages) {
        all.width = p.width;
        all.rows.insert(all.rows.end(), p.rows.begin(), p.rows.end());
    }
    return all;
}

Bitmap Joined(const std::vector<ViewerPage>& pages) {
    Bitmap all;
    for (const ViewerPage& p : pages) {
        all.width = p.bitmap.width;
        all.rows.insert(all.rows.end(), p.bitmap.rows.begin(), p.bitmap.rows.end());
    }
    return all;
}

// The viewer's pages are the producer's, row for row; or, for a stream
// with no seams, all its rows in order however they are cut.
void ExpectPages(const std::vector<Bitmap>& expected, const std::vector<ViewerPage>& shown, bool seams) {
    if (!seams) {
        const std::string difference = RowDifference(Joined(expected), Joined(shown));
        if (!difference.empty()) {
            ADD_FAILURE() << "all rows in order: " << difference << " (shown as " << ViewerLayout(shown) << ")";
        }
        return;
    }
    if (ViewerLayout(shown) != ExpectedLayout(expected)) {
        const std::string difference = RowDifference(Joined(expected), Joined(shown));
        ADD_FAILURE() << "pages: " << ViewerLayout(shown) << ", expected " << ExpectedLayout(expected) << "; "
                      << (difference.empty() ? "every row is there, cut elsewhere" : "all rows joined: " + difference);
        return;
    }
    for (size_t p = 0; p < expected.size(); ++p) {
        const std::string difference = RowDifference(expected[p], shown[p].bitmap);
        if (!difference.empty()) {
            ADD_FAILURE() << "page " << p + 1 << " " << difference;
            return;
        }
    }
}

// Normal pages at 100 dpi, fine at 200, whatever few rows past the
// viewer's table they run.
void ExpectResolution(const std::vector<ViewerPage>& shown, bool fine) {
    const int expected = fine ? 200 : 100;
    std::string wrong;
    for (size_t p = 0; p < shown.size(); ++p) {
        if (shown[p].yResolution == expected) continue;
        wrong += (wrong.empty() ? "" : ", ") + std::string("page ") + std::to_string(p + 1) + " " +
                 std::to_string(shown[p].yResolution);
    }
    if (!wrong.empty()) ADD_FAILURE() << "vertical resolution " << wrong << " dpi; expected " << expected;
}

// ---------------------------------------------------------------------------
// The conversion

// With T4Options bit 2 every EOL of the page must end on a byte boundary:
// "" or where one does not.
std::string MisalignedEol(TIFF* tiff) {
    uint16_t compression = 0;
    uint32_t options = 0;
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_CCITTFAX3 || TIFFGetField(tiff, TIFFTAG_GROUP3OPTIONS, &options) != 1 ||
        (options & GROUP3OPT_FILLBITS) == 0) {
        return {};
    }
    TIFFGetField(tiff, TIFFTAG_FILLORDER, &fillOrder);
    uint64_t* counts = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) != 1) return "no strip byte counts";
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tiff); ++s) {
        std::vector<uint8_t> bytes(static_cast<size_t>(counts[s]));
        TIFFReadRawStrip(tiff, s, bytes.data(), static_cast<tmsize_t>(bytes.size()));
        if (fillOrder == FILLORDER_LSB2MSB) bytes = ReversedBits(bytes);
        int zeros = 0;
        for (size_t bit = 0; bit < bytes.size() * 8; ++bit) {
            if (((bytes[bit / 8] >> (7 - bit % 8)) & 1) == 0) {
                ++zeros;
                continue;
            }
            if (zeros >= 11 && bit % 8 != 7) {
                return "T4Options has fill bits, but the EOL ending at bit " + std::to_string(bit) + " of strip " +
                       std::to_string(s) + " is not byte-aligned";
            }
            zeros = 0;
        }
    }
    return {};
}

// ConvertToTiff writes one TIFF page for each viewer page, which libtiff
// reads without a complaint as the viewer's rows at the viewer's
// resolution; and T4Options claims fill bits only where EOLs are aligned.
void ExpectConversionReadsLikeTheViewer(RawDocument& raw, const std::vector<ViewerPage>& shown, const TempDir& dir) {
    const std::string out = dir.File("converted.tif");
    const int converted = raw.doc.ConvertToTiff(out, kKindRaw);
    if (converted != 0) FAIL() << "conversion: ConvertToTiff gives " << converted;
    LibtiffMessages messages;
    const std::vector<TiffPage> pages = ReadTiffPages(out);
    const std::string complaint = LibtiffMessages::Summary();
    if (!complaint.empty()) ADD_FAILURE() << "conversion: libtiff says " << complaint;
    const auto layout = Layout(pages, [](const TiffPage& p) -> const Bitmap& { return p.bitmap; });
    if (layout != ViewerLayout(shown)) {
        ADD_FAILURE() << "conversion: TIFF " << layout << ", viewer " << ViewerLayout(shown);
    } else {
        for (size_t p = 0; p < pages.size(); ++p) {
            const std::string difference = RowDifference(shown[p].bitmap, pages[p].bitmap);
            if (!difference.empty()) {
                ADD_FAILURE() << "conversion: TIFF page " << p + 1 << " " << difference << " (against the viewer)";
                break;
            }
            if (pages[p].yResolution != shown[p].yResolution) {
                ADD_FAILURE() << "conversion: TIFF page " << p + 1 << " at " << pages[p].yResolution << " dpi, viewer "
                              << shown[p].yResolution;
                break;
            }
        }
    }
    LibtiffHandle tiff(TIFFOpen(out.c_str(), "r"));
    ASSERT_TRUE(tiff) << "conversion: libtiff cannot open it";
    int page = 1;
    do {
        const std::string misaligned = MisalignedEol(tiff.get());
        if (!misaligned.empty()) {
            ADD_FAILURE() << "conversion: TIFF page " << page << ": " << misaligned;
            break;
        }
        ++page;
    } while (TIFFReadDirectory(tiff.get()));
}

// ---------------------------------------------------------------------------
// The producer's pages, shown and converted

class RawPagesJudge : public ::testing::TestWithParam<PagesCase> {};

void RequireTools(const PagesCase& c) {
    QUILLON_REQUIRE_TOOL("gs");
    switch (c.producer) {
        case Producer::kPbmtog3:
        case Producer::kPbmtog3Reversebits:
        case Producer::kPbmtog3Align8:
        case Producer::kPbmtog3Align16: QUILLON_REQUIRE_TOOL("pbmtog3"); break;
        case Producer::kTiffcpG3:
        case Producer::kTiffcpG32d:
        case Producer::kTiffcpG3Fill:
        case Producer::kTiffcpG4: QUILLON_REQUIRE_TOOL("tiffcp"); break;
        default: break;
    }
}

TEST_P(RawPagesJudge, ShowsAndConvertsTheProducersPages) {
    const PagesCase& c = GetParam();
    RequireTools(c);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    TempDir dir;
    Made made;
    ASSERT_TRUE(MakeStream(c, dir, made)) << "the producer failed";
    const std::string path = dir.File("fax.raw");
    ASSERT_TRUE(WriteFileBytes(path, made.stream));

    RawDocument raw(path, c.rawFaxFile, c.minWidth);
    ExpectDetected(raw, CodingOf(c.producer), c.geometry.width, BitOrderOf(c));
    if (HasFatalFailure()) return;
    const std::vector<ViewerPage> shown = raw.Pages();
    const bool seams = MarksPageEnds(c.producer) || c.pages == 1;
    ExpectPages(made.pages, shown, seams);
    if (seams) ExpectResolution(shown, c.geometry.fine);
    ExpectConversionReadsLikeTheViewer(raw, shown, dir);
}

std::string CaseName(const ::testing::TestParamInfo<PagesCase>& p) {
    std::string name = p.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

constexpr bool kFine = true;
constexpr bool kNormal = false;

const char* ProducerName(Producer p) {
    switch (p) {
        case Producer::kGsFaxG3: return "faxg3";
        case Producer::kGsFaxG32d: return "faxg32d";
        case Producer::kGsFaxG4: return "faxg4";
        default: return "other";
    }
}

PagesCase SinglePage(Producer producer, Drawing drawing, int width, bool fine, Change change = Change::kAsMade,
                     uint8_t rawFaxFile = 0) {
    std::string name = std::string(ProducerName(producer)) + "_" + DrawingName(drawing) + "_" + std::to_string(width) +
                       (fine ? "_fine" : "_normal");
    if (change == Change::kReversed) name += "_reversed";
    if (rawFaxFile != 0) name += "_raw_fax_file";
    return PagesCase{name, producer, drawing,    Geometry{width, fine},
                     1,    change,   rawFaxFile, MinWidthFor(producer, width)};
}

constexpr Producer kGsDevices[] = {Producer::kGsFaxG3, Producer::kGsFaxG32d, Producer::kGsFaxG4};

// A Ghostscript page on each device, and with `noFlagsToo` the Group 4
// page a second time with the setting that says it has no flag runs.
void AddOnEveryDevice(std::vector<PagesCase>& cases, Drawing drawing, int width, bool fine,
                      Change change = Change::kAsMade, bool noFlagsToo = true) {
    for (Producer device : kGsDevices) {
        cases.push_back(SinglePage(device, drawing, width, fine, change));
        if (device == Producer::kGsFaxG4 && noFlagsToo) {
            cases.push_back(SinglePage(device, drawing, width, fine, change, 1));
        }
    }
}

// The judge page at every width the viewer should find: the nine of T.4,
// one pixel past the A4 one, and a narrow 1000, each normal and fine; with
// the no-flags setting at every width normal, and fine at 1728 only (the
// setting changes where detection and decoding start, not the page
// length; Group 4 detection without flags is also what makes the slowest
// cases, and bench/raw_survey.py covers every width both ways).
// The other drawings test what a page's content does to detection, which
// the width hardly changes: A4 normal and fine, the widest A3 line (runs
// past 2560 need the extended make-up codes), the width one past A4 and
// the narrow one. About 200 cases, each two runs of Ghostscript and the
// page decoded and converted: the whole file takes half a minute on two
// cores, a minute and a half under the sanitizers.
std::vector<PagesCase> SinglePageCases() {
    std::vector<PagesCase> cases;
    for (int width : {1728, 2048, 2432, 2592, 3072, 3456, 3648, 4096, 4864, 1729, 1000}) {
        AddOnEveryDevice(cases, Drawing::kJudgePage, width, kNormal);
        AddOnEveryDevice(cases, Drawing::kJudgePage, width, kFine, Change::kAsMade, width == 1728);
    }
    for (Drawing drawing : {Drawing::kHatching, Drawing::kDiagonals, Drawing::kNearlyBlank, Drawing::kBands}) {
        AddOnEveryDevice(cases, drawing, 1728, kNormal);
        AddOnEveryDevice(cases, drawing, 1728, kFine);
        AddOnEveryDevice(cases, drawing, 1729, kNormal);
        AddOnEveryDevice(cases, drawing, 1000, kFine);
        // A Group 4 line carries no width: a page whose ink stays within
        // the narrowest width codes to the same bits at every wider one,
        // and is shown at the narrowest. The nearly blank page's one line
        // of text is such a page at 4864; Group 3 lines say their width.
        if (drawing == Drawing::kNearlyBlank) {
            cases.push_back(SinglePage(Producer::kGsFaxG3, drawing, 4864, kFine));
            cases.push_back(SinglePage(Producer::kGsFaxG32d, drawing, 4864, kFine));
        } else {
            AddOnEveryDevice(cases, drawing, 4864, kFine);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SinglePages, RawPagesJudge, ::testing::ValuesIn(SinglePageCases()), CaseName);

// Every byte bit-reversed, as many modems deliver their data: bit order 2.
std::vector<PagesCase> ReversedCases() {
    std::vector<PagesCase> cases;
    AddOnEveryDevice(cases, Drawing::kJudgePage, 1728, kNormal, Change::kReversed);
    AddOnEveryDevice(cases, Drawing::kJudgePage, 3456, kFine, Change::kReversed);
    AddOnEveryDevice(cases, Drawing::kJudgePage, 1729, kFine, Change::kReversed);
    AddOnEveryDevice(cases, Drawing::kJudgePage, 1000, kNormal, Change::kReversed);
    AddOnEveryDevice(cases, Drawing::kHatching, 1728, kFine, Change::kReversed);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ReversedPages, RawPagesJudge, ::testing::ValuesIn(ReversedCases()), CaseName);

const Geometry kA4Normal{1728, kNormal};
const Geometry kA4Fine{1728, kFine};

PagesCase Several(const char* name, Producer producer, Geometry geometry, int pages,
                  Drawing drawing = Drawing::kNumbered, uint8_t rawFaxFile = 0) {
    return PagesCase{name, producer, drawing, geometry, pages, Change::kAsMade, rawFaxFile};
}

// Four different pages in one stream. Ghostscript's Group 4 pages end
// with no EOFB and the next begins against the last line of the one
// before; the encoder's end with RTC or EOFB. Ghostscript's Group 3
// pages join with nothing between them (see MarksPageEnds).
INSTANTIATE_TEST_SUITE_P(
    MultiPage, RawPagesJudge,
    ::testing::Values(Several("faxg4_4pages_fine", Producer::kGsFaxG4, kA4Fine, 4),
                      Several("faxg4_4pages_normal", Producer::kGsFaxG4, kA4Normal, 4),
                      Several("faxg4_4pages_normal_raw_fax_file", Producer::kGsFaxG4, kA4Normal, 4, Drawing::kNumbered,
                              1),
                      Several("encoder_g4_eofb_4pages_fine", Producer::kEncoderG4, kA4Fine, 4),
                      Several("encoder_g4_eofb_4pages_normal", Producer::kEncoderG4, kA4Normal, 4),
                      Several("encoder_g3_rtc_4pages_fine", Producer::kEncoderG3, kA4Fine, 4),
                      Several("encoder_g3_rtc_4pages_normal", Producer::kEncoderG3, kA4Normal, 4),
                      Several("encoder_g32d_rtc_4pages_fine", Producer::kEncoderG32d, kA4Fine, 4),
                      Several("encoder_g32d_rtc_4pages_normal", Producer::kEncoderG32d, kA4Normal, 4),
                      Several("faxg3_4pages_normal_no_seams", Producer::kGsFaxG3, kA4Normal, 4),
                      Several("faxg3_4pages_fine_no_seams", Producer::kGsFaxG3, kA4Fine, 4),
                      Several("faxg32d_4pages_normal_no_seams", Producer::kGsFaxG32d, kA4Normal, 4)),
    CaseName);

// pbmtog3 writes 1728-pixel lines, an EOL before each, RTC at the end.
INSTANTIATE_TEST_SUITE_P(
    Pbmtog3, RawPagesJudge,
    ::testing::Values(Several("pbmtog3_normal", Producer::kPbmtog3, kA4Normal, 1, Drawing::kJudgePage),
                      Several("pbmtog3_3pages_fine", Producer::kPbmtog3, kA4Fine, 3),
                      Several("pbmtog3_reversebits_fine", Producer::kPbmtog3Reversebits, kA4Fine, 1,
                              Drawing::kJudgePage),
                      Several("pbmtog3_reversebits_3pages_normal", Producer::kPbmtog3Reversebits, kA4Normal, 3),
                      Several("pbmtog3_align8_normal", Producer::kPbmtog3Align8, kA4Normal, 1, Drawing::kJudgePage),
                      Several("pbmtog3_align8_3pages_fine", Producer::kPbmtog3Align8, kA4Fine, 3),
                      Several("pbmtog3_align16_fine", Producer::kPbmtog3Align16, kA4Fine, 1, Drawing::kJudgePage),
                      Several("pbmtog3_align16_3pages_normal", Producer::kPbmtog3Align16, kA4Normal, 3)),
    CaseName);

// libtiff's coding of three Ghostscript pages, strips joined.
INSTANTIATE_TEST_SUITE_P(
    TiffStrips, RawPagesJudge,
    ::testing::Values(Several("tiffcp_g3_3pages_normal_no_seams", Producer::kTiffcpG3, kA4Normal, 3),
                      Several("tiffcp_g32d_3pages_fine_no_seams", Producer::kTiffcpG32d, kA4Fine, 3),
                      Several("tiffcp_g3_fill_3pages_normal_no_seams", Producer::kTiffcpG3Fill, kA4Normal, 3),
                      Several("tiffcp_g3_fill_fine", Producer::kTiffcpG3Fill, kA4Fine, 1, Drawing::kJudgePage),
                      Several("tiffcp_g4_3pages_normal", Producer::kTiffcpG4, kA4Normal, 3),
                      Several("tiffcp_g4_3pages_fine", Producer::kTiffcpG4, kA4Fine, 3)),
    CaseName);

// Pages with little ink give few lines that say their width: they must
// still open with the default settings. (The nearly blank Group 4 pages
// at 1728 are among the SinglePages.)
INSTANTIATE_TEST_SUITE_P(SparsePages, RawPagesJudge,
                         ::testing::Values(SinglePage(Producer::kGsFaxG3, Drawing::kCoverSheet, 1729, kNormal),
                                           SinglePage(Producer::kGsFaxG32d, Drawing::kCoverSheet, 1729, kFine),
                                           SinglePage(Producer::kGsFaxG3, Drawing::kCoverSheet, 1000, kFine),
                                           SinglePage(Producer::kGsFaxG32d, Drawing::kCoverSheet, 1000, kNormal),
                                           SinglePage(Producer::kGsFaxG3, Drawing::kForm, 1729, kFine),
                                           SinglePage(Producer::kGsFaxG32d, Drawing::kForm, 1729, kNormal),
                                           SinglePage(Producer::kGsFaxG3, Drawing::kForm, 1000, kNormal),
                                           SinglePage(Producer::kGsFaxG32d, Drawing::kForm, 1000, kFine)),
                         CaseName);

// A hairline frame one pixel in from the left edge: a white run of 1,
// then a black run of 1, opens nearly every line of the page.
INSTANTIATE_TEST_SUITE_P(LeftFrame, RawPagesJudge,
                         ::testing::Values(SinglePage(Producer::kGsFaxG32d, Drawing::kLeftFrame, 1728, kNormal),
                                           SinglePage(Producer::kGsFaxG32d, Drawing::kLeftFrame, 1728, kFine),
                                           SinglePage(Producer::kGsFaxG3, Drawing::kLeftFrame, 1728, kNormal)),
                         CaseName);

// Flag runs (0xFF bytes) before every page of EOFB-closed Group 4 pages
// are no rows: the pages begin with the header bar, so a white row read
// from a flag byte would show.
INSTANTIATE_TEST_SUITE_P(FlagRuns, RawPagesJudge,
                         ::testing::Values(Several("encoder_g4_flags_4pages_normal", Producer::kEncoderG4Flags,
                                                   kA4Normal, 4, Drawing::kNumberedHeader),
                                           Several("encoder_g4_flags_4pages_fine", Producer::kEncoderG4Flags, kA4Fine,
                                                   4, Drawing::kNumberedHeader)),
                         CaseName);

// A first line tagged 2D is decoded against a white line, as libtiff
// does, not dropped until the first 1D line.
INSTANTIATE_TEST_SUITE_P(FirstLine2d, RawPagesJudge,
                         ::testing::Values(Several("g32d_first_line_2d_normal", Producer::kEncoderG32dFirstLine2d,
                                                   kA4Normal, 1, Drawing::kNumberedHeader),
                                           Several("g32d_first_line_2d_fine", Producer::kEncoderG32dFirstLine2d,
                                                   kA4Fine, 1, Drawing::kNumberedHeader)),
                         CaseName);

// ---------------------------------------------------------------------------
// Damage

// `count` distinct bits of `bytes` flipped, chosen by `seed`.
std::vector<uint8_t> WithFlippedBits(std::vector<uint8_t> bytes, int count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> anyBit(0, bytes.size() * 8 - 1);
    std::set<size_t> flipped;
    while (flipped.size() < static_cast<size_t>(count)) flipped.insert(anyBit(random));
    for (size_t bit : flipped) bytes[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
    return bytes;
}

struct HeavyDamageCase {
    const char* name;
    Geometry geometry;
    uint32_t seed;
};

void PrintTo(const HeavyDamageCase& c, std::ostream* os) { *os << c.name; }

// How many of the reference's rows appear among `shown`'s in order: the
// longest common run of rows, row for row (the rows it drops leave no gap).
size_t RowsInOrder(const Bitmap& reference, const Bitmap& shown) {
    const auto& a = reference.rows;
    const auto& b = shown.rows;
    std::vector<size_t> previous(b.size() + 1, 0), current(b.size() + 1, 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            current[j] = a[i - 1] == b[j - 1] ? previous[j - 1] + 1 : std::max(previous[j], current[j - 1]);
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

class RawHeavyDamageJudge : public ::testing::TestWithParam<HeavyDamageCase> {};

// A hundred flipped bits in a Group 3 1D page: detection still finds the
// page, the viewer shows at least as many of the page's rows, in order, as
// fax2tiff gets out of the same bytes (it also keeps damaged lines, which
// do not count), and the command line calls the coding a guess exactly
// when detection had to lower its threshold.
TEST_P(RawHeavyDamageJudge, StillDetectedAndKeepsWhatFax2tiffRecovers) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("fax2tiff");
    const HeavyDamageCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("damaged.raw");
    std::vector<Bitmap> reference;
    ASSERT_TRUE(GsPages(Drawing::kJudgePage, c.geometry, 1, dir, reference));
    ASSERT_TRUE(Gs("faxg3", Drawing::kJudgePage, c.geometry, 1, path));
    ASSERT_TRUE(WriteFileBytes(path, WithFlippedBits(ReadWhole(path), 100, c.seed)));

    const std::string recovered = dir.File("fax2tiff.tif");
    ASSERT_TRUE(RunCapped("fax2tiff -M -1 -X " + std::to_string(c.geometry.width) + " -o " + recovered + " " + path +
                          " >/dev/null 2>&1"));
    size_t fax2tiffRows = 0;
    {
        LibtiffMessages quiet;
        const auto pages = ReadTiffPages(recovered);
        if (pages.size() != 1) FAIL() << "fax2tiff wrote no page";
        fax2tiffRows = RowsInOrder(reference.front(), pages.front().bitmap);
    }

    RawDocument raw(path);
    ExpectDetected(raw, kCodingG3OneD, c.geometry.width, kMsbFirst);
    if (HasFatalFailure()) return;
    const std::vector<ViewerPage> shown = raw.Pages();
    const size_t ours = RowsInOrder(reference.front(), Joined(shown));
    if (ours < fax2tiffRows) {
        ADD_FAILURE() << ours << " of the page's rows shown in order (" << ViewerLayout(shown) << "), fax2tiff "
                      << fax2tiffRows;
    }

    const std::string said = dir.File("info.txt");
    RunCapped(std::string(QUILLON_CLI_PATH) + " info " + path + " 2>&1 | head -c 4000 > " + said);
    const std::vector<uint8_t> text = ReadWhole(said);
    const bool callsItAGuess = std::string(text.begin(), text.end()).find("guess") != std::string::npos;
    const CodingGuess* guess = raw.doc.RawCodingGuess();
    ASSERT_NE(guess, nullptr);
    EXPECT_EQ(callsItAGuess, guess->lowConfidence) << std::string(text.begin(), text.end());

    ExpectConversionReadsLikeTheViewer(raw, shown, dir);
}

INSTANTIATE_TEST_SUITE_P(HeavyDamage, RawHeavyDamageJudge,
                         ::testing::Values(HeavyDamageCase{"faxg3_judge_1728_normal", kA4Normal, 1146},
                                           HeavyDamageCase{"faxg3_judge_1728_fine", kA4Fine, 2292}),
                         [](const ::testing::TestParamInfo<HeavyDamageCase>& p) { return std::string(p.param.name); });

struct SeamDamageCase {
    const char* name;
    Geometry geometry;
    uint8_t rawFaxFile;
    int damagedPage;       // 1-based
    int damagedFifth = 2;  // the flipped bit lies this many fifths into the page
};

void PrintTo(const SeamDamageCase& c, std::ostream* os) { *os << c.name; }

class RawSeamDamageJudge : public ::testing::TestWithParam<SeamDamageCase> {};

// One flipped bit inside one page of four flagless Ghostscript Group 4
// pages. Group 4 lines code against the line before, so the rest of that
// page is lost or wrong; but the damage ends where the next page begins
// (against a white line again): the viewer may show no more rows than the
// clean stream's and the damaged stretch's, the pages before stay whole,
// and the pages after are the last rows shown. Damage in page 1 lies in
// the stretch detection judges: a wider width, which reads on through the
// damage a little, must not win by that.
TEST_P(RawSeamDamageJudge, DamageEndsWhereTheNextPageBegins) {
    QUILLON_REQUIRE_TOOL("gs");
    const SeamDamageCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("fax.raw");
    std::vector<Bitmap> pages;
    ASSERT_TRUE(Gs("faxg4", Drawing::kNumbered, c.geometry, 4, path));
    ASSERT_TRUE(GsPages(Drawing::kNumbered, c.geometry, 4, dir, pages));
    std::vector<uint8_t> stream = ReadWhole(path);

    // Where the damaged page lies in the stream: Ghostscript writes the
    // pages back to back, so the pages drawn alone are its bytes in turn.
    const std::string alone = dir.File("alone.raw");
    size_t offset = 0;
    std::vector<uint8_t> page;
    for (int p = 1; p <= c.damagedPage; ++p) {
        offset += page.size();
        ASSERT_TRUE(Gs("faxg4", Drawing::kNumbered, c.geometry, 1, alone, p));
        page = ReadWhole(alone);
        ASSERT_TRUE(stream.size() > offset + page.size() &&
                    std::equal(page.begin(), page.end(), stream.begin() + static_cast<std::ptrdiff_t>(offset)))
            << "Ghostscript's pages are not back to back";
    }

    const size_t damagedBit = offset * 8 + page.size() * 8 * static_cast<size_t>(c.damagedFifth) / 5 + 3;
    stream[damagedBit / 8] ^= static_cast<uint8_t>(0x80 >> (damagedBit % 8));
    page[damagedBit / 8 - offset] ^= static_cast<uint8_t>(0x80 >> (damagedBit % 8));
    ASSERT_TRUE(WriteFileBytes(path, stream));
    // The damaged row: the first where libtiff's reading of the damaged
    // page leaves the drawing.
    const int rows = c.geometry.rows();
    const size_t index = static_cast<size_t>(c.damagedPage - 1);
    const Bitmap damaged = LibtiffDecodeRaw(page, kCodingG4, c.geometry.width, rows, dir.File("page.tif"));
    const auto& drawn = pages[index].rows;
    size_t damagedRow = 0;
    while (damagedRow < damaged.rows.size() && damagedRow < drawn.size() &&
           damaged.rows[damagedRow] == drawn[damagedRow]) {
        ++damagedRow;
    }
    ASSERT_LT(damagedRow, drawn.size()) << "the flipped bit changes nothing";

    RawDocument raw(path, c.rawFaxFile);
    ExpectDetected(raw, kCodingG4, c.geometry.width, kMsbFirst);
    if (HasFatalFailure()) return;
    const std::vector<ViewerPage> shown = raw.Pages();
    const Bitmap all = Joined(shown);
    const size_t bound = 4 * static_cast<size_t>(rows) + (drawn.size() - damagedRow);
    if (all.rows.size() > bound) {
        ADD_FAILURE() << all.rows.size() << " rows shown (" << ViewerLayout(shown) << "), at most " << bound
                      << ": 4 pages of " << rows << " and the damaged rows of page " << c.damagedPage << " from row "
                      << damagedRow;
    }
    const std::vector<Bitmap> before(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(index));
    const Bitmap whole = before.empty() ? pages[0] : Joined(before);
    Bitmap head = all;
    head.rows.resize(std::min(all.rows.size(), before.empty() ? damagedRow : whole.rows.size()));
    Bitmap expectedHead = whole;
    expectedHead.rows.resize(head.rows.size());
    const std::string headDifference = RowDifference(expectedHead, head);
    if (!headDifference.empty()) ADD_FAILURE() << "the rows before the damage are not shown whole: " << headDifference;
    const std::vector<Bitmap> after(pages.begin() + static_cast<std::ptrdiff_t>(index) + 1, pages.end());
    const Bitmap tail = Joined(after);
    Bitmap last = all;
    const size_t from = all.rows.size() > tail.rows.size() ? all.rows.size() - tail.rows.size() : 0;
    last.rows.erase(last.rows.begin(), last.rows.begin() + static_cast<std::ptrdiff_t>(from));
    const std::string tailDifference = RowDifference(tail, last);
    if (!tailDifference.empty()) ADD_FAILURE() << "the pages after are not the last rows shown: " << tailDifference;
    ExpectConversionReadsLikeTheViewer(raw, shown, dir);
}

INSTANTIATE_TEST_SUITE_P(SeamDamage, RawSeamDamageJudge,
                         ::testing::Values(SeamDamageCase{"faxg4_4pages_normal", kA4Normal, 0, 2},
                                           SeamDamageCase{"faxg4_4pages_normal_raw_fax_file", kA4Normal, 1, 2},
                                           SeamDamageCase{"faxg4_4pages_fine", kA4Fine, 0, 2},
                                           SeamDamageCase{"faxg4_4pages_fine_page_1", kA4Fine, 1, 1, 1},
                                           SeamDamageCase{"faxg4_4pages_fine_page_1_later", kA4Fine, 1, 1, 3},
                                           SeamDamageCase{"faxg4_4pages_normal_page_1", kA4Normal, 1, 1, 1},
                                           SeamDamageCase{"faxg4_4pages_normal_page_1_later", kA4Normal, 1, 1, 3}),
                         [](const ::testing::TestParamInfo<SeamDamageCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quillon::testing
