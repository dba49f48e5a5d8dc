/*
 * Runs external tools through the shell and reads TIFF files through libtiff, so tests can compare
 * coded bytes and pixels with an independent decoder. Shell work goes through RunCommand, which
 * reduces a command to whether it exited with 0. LibtiffPages walks a file's directories and
 * builds a page from the directory libtiff is currently at. MakeGhostscriptTiffPage joins both
 * halves: it renders with Ghostscript, then reads the result back as coded bytes and rows. The
 * complaint counter is shared by the whole process, because libtiff's handlers are global too.
 */
#include "tests/judges/JudgeTools.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codec/BitReversal.h"

namespace quillon::testing {

bool HaveTool(const std::string& name) { return RunCommand("command -v '" + name + "' >/dev/null 2>&1"); }

bool JudgesRequired() {
#ifdef QUILLON_REQUIRE_JUDGES
    return true;
#else
    return false;
#endif
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

namespace {

// Collects the strips still coded, in strip order. The byte count array belongs to libtiff and
// must not be freed here; without it the result is empty.
std::vector<uint8_t> ReadStrips(TIFF* tiff) {
    std::vector<uint8_t> strips;
    uint64_t* byteCounts = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &byteCounts) != 1 || byteCounts == nullptr) return strips;
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tiff); ++s) {
        const size_t at = strips.size();
        strips.resize(at + static_cast<size_t>(byteCounts[s]));
        TIFFReadRawStrip(tiff, s, strips.data() + at, static_cast<tmsize_t>(byteCounts[s]));
    }
    return strips;
}

LibtiffPage ReadPage(TIFF* tiff) {
    LibtiffPage page;
    // A field the file lacks leaves the member at its initial value, since TIFFGetField writes
    // nothing then.
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &page.length);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &page.compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &page.fillOrder);
    // Asking another codec for T4Options is an error in libtiff.
    if (page.compression == COMPRESSION_CCITTFAX3) TIFFGetField(tiff, TIFFTAG_GROUP3OPTIONS, &page.t4Options);
    TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &page.resolutionUnit);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &page.xResolution);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &page.yResolution);
    page.strips = ReadStrips(tiff);
    page.rows = LibtiffRows(tiff);
    return page;
}

int g_libtiffComplaints = 0;
void CountError(const char*, const char*, va_list) { ++g_libtiffComplaints; }
void CountWarning(const char*, const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    // The tag number may arrive through the arguments, so the text has to be formatted before it
    // can be searched.
    if (std::strstr(text, "tag 292") == nullptr) ++g_libtiffComplaints;
}

}  // namespace

PixelRows LibtiffRows(TIFF* tiff) {
    uint32_t width = 0, length = 0;
    uint16_t photometric = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    PixelRows rows;
    std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tiff)));
    for (uint32_t y = 0; y < length; ++y) {
        if (TIFFReadScanline(tiff, line.data(), y) < 0) break;
        PixelRow row(width);
        for (uint32_t x = 0; x < width; ++x) {
            // The leftmost pixel is the top bit: x = 10 is in byte 1, shifted down by 5.
            const int bit = (line[x / 8] >> (7 - x % 8)) & 1;
            // With MINISWHITE a set bit is already black; otherwise the bit is flipped to keep 1 =
            // black.
            row[x] = static_cast<uint8_t>(photometric == PHOTOMETRIC_MINISWHITE ? bit : bit ^ 1);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<LibtiffPage> LibtiffPages(const std::string& path) {
    std::vector<LibtiffPage> pages;
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return pages;
    // TIFFOpen has already loaded the first directory, so it is read before moving on.
    do {
        pages.push_back(ReadPage(tiff.get()));
    } while (TIFFReadDirectory(tiff.get()));
    return pages;
}

std::vector<LibtiffPage> LibtiffPagesCountingComplaints(const std::string& path, int& complaints) {
    g_libtiffComplaints = 0;
    // Installed before the file is opened, so complaints from opening it count too. The previous
    // handlers go back afterwards, or later tests would keep counting.
    const TIFFErrorHandler previousError = TIFFSetErrorHandler(CountError);
    const TIFFErrorHandler previousWarning = TIFFSetWarningHandler(CountWarning);
    std::vector<LibtiffPage> pages = LibtiffPages(path);
    TIFFSetErrorHandler(previousError);
    TIFFSetWarningHandler(previousWarning);
    complaints = g_libtiffComplaints;
    return pages;
}

std::vector<uint8_t> RawStrip(const std::string& path) {
    std::vector<uint8_t> bytes;
    // The "c" turns off libtiff's strip chopping, which could otherwise make one large
    // uncompressed strip look like several.
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "rc"));
    if (!tiff || TIFFNumberOfStrips(tiff.get()) != 1) return bytes;
    uint64_t* byteCounts = nullptr;
    if (TIFFGetField(tiff.get(), TIFFTAG_STRIPBYTECOUNTS, &byteCounts) != 1 || byteCounts == nullptr) return bytes;
    bytes.resize(static_cast<size_t>(byteCounts[0]));
    TIFFReadRawStrip(tiff.get(), 0, bytes.data(), static_cast<tmsize_t>(bytes.size()));
    return bytes;
}

bool TiffinfoIsQuiet(const std::string& path, bool decodeData) {
    // The redirections send stderr into the pipe and drop stdout. Any line left after the filter
    // makes the last grep succeed, and the command exits with 1.
    return RunCommand("tiffinfo " + std::string(decodeData ? "-D " : "") + path +
                      " 2>&1 >/dev/null | grep -v 'tag 292' | grep -q . && exit 1 || exit 0");
}

std::vector<uint8_t> ReversedBits(std::vector<uint8_t> bytes) {
    for (uint8_t& b : bytes) b = kBitReversal[b];
    return bytes;
}

bool MakeGhostscriptTiffPage(const TempDir& dir, const std::string& device, int width, int height, int yResolution,
                             GhostscriptTiffPage& page, const std::string& drawing) {
    const std::string tif = dir.File(device + std::to_string(width) + "-" + drawing + ".tif");
    // Only x is scaled: a width of 2592 gives "1.500000 1 scale". The closing -f makes Ghostscript
    // take the drawing as a file again.
    const std::string stretch = width > 1728 ? " -c '" + std::to_string(width / 1728.0) + " 1 scale' -f" : "";
    // MaxStripSize=0 puts the page in a single strip, which RawStrip needs, and AdjustWidth=0
    // keeps the requested width.
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -dAdjustWidth=0 -dMaxStripSize=0 -sDEVICE=" + device +
                                " -r204x" + std::to_string(yResolution) + " -g" + std::to_string(width) + "x" +
                                std::to_string(height) + " -sOutputFile=" + tif + stretch + " " + FixturePath(drawing);
    if (!RunCommand(command)) return false;
    page.coded = RawStrip(tif);
    const std::vector<LibtiffPage> pages = LibtiffPages(tif);
    if (pages.size() != 1 || page.coded.empty()) return false;
    page.rows = pages[0].rows;
    // Fewer rows than asked for means libtiff stopped early, so the page does not count as made.
    return page.rows.size() == static_cast<size_t>(height);
}

}  // namespace quillon::testing
