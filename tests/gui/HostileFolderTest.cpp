// The thumbnail worker and the viewer over a folder of 500 hostile files:
// damaged samples of every family, headers with absurd sizes, loops in
// page chains, empty files, garbage, and files whose name says one family
// while their bytes are another's. Every file must end in a picture or the
// "invalid" look, the GUI thread must keep ticking while the worker works,
// memory must stay within what one page may take, and the viewer must
// open and page through every file.
//
// The folder is made at run time from a fixed seed, so a failure names a
// file that the next run makes again, byte for byte.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "codec/FaxDecoder.h"
#include "document/FaxFileKind.h"
#include "folderbar/FolderBar.h"
#include "folderbar/FolderListing.h"
#include "folderbar/ThumbnailList.h"
#include "folderbar/ThumbnailRules.h"
#include "formats/DcxReader.h"
#include "platform/QtSettingsStore.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/PageView.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/BitwareBuilder.h"
#include "tests/support/Files.h"
#include "tests/support/Ig4Builder.h"
#include "tests/support/KofaxDsBuilder.h"
#include "tests/support/TiffBuilder.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUILLON_HOSTILE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_HOSTILE_ASAN 1
#endif
#endif
#ifndef QUILLON_HOSTILE_ASAN
#define QUILLON_HOSTILE_ASAN 0
#endif

using namespace quillon;
using namespace quillon::folderbar;
using namespace quillon::shell;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr bool kSanitized = QUILLON_HOSTILE_ASAN != 0;
#ifdef NDEBUG
constexpr bool kOptimised = true;
#else
constexpr bool kOptimised = false;
#endif

constexpr int kListedFiles = 500;
constexpr int kPagesPerFile = 4;

// The GUI thread only takes finished pictures from the worker, so in an
// optimised build no gap between its ticks may reach 200 ms. Unoptimised
// and sanitized code runs the same work (list layout, icon conversion, the
// allocator under ASan's quarantine) several times slower, on a 2-core
// machine whose other core the worker keeps busy with code just as slow;
// there the bound is 500 ms, well above that overhead (some 25 ms) and
// still far below what a thread that waits on the worker would show.
constexpr qint64 kMaxGuiStallMs = kOptimised && !kSanitized ? 200 : 500;
// Wall time for all 500 pictures, and for one file in the viewer (open and
// page through), generous on a loaded 2-core machine.
constexpr qint64 kThumbnailBoundMs = kSanitized || !kOptimised ? 240000 : 60000;
constexpr qint64 kViewerFileBoundMs = kSanitized || !kOptimised ? 30000 : 5000;
// A page raster is at most kMaxPageRasterBytes, and the worker holds one
// page at a time (a page of one strip is decoded in place; only pages of
// several strips stack them into a raster of the whole image, and those
// strips are each decoded into their own share of rows). The viewer also
// keeps the bitmap of the page it shows until the next page is laid out.
// Past that and some slack for Qt and the allocator, a file made us hold
// more than its pages may.
constexpr int64_t kSlackBytes = int64_t{256} << 20;
constexpr int64_t kThumbnailMemoryBound = kMaxPageRasterBytes + kSlackBytes;
constexpr int64_t kViewerMemoryBound = 3 * kMaxPageRasterBytes + kSlackBytes;

// ---- memory figures -------------------------------------------------------

int64_t StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, n, field) == 0) return std::stoll(line.substr(n));
    }
    return -1;
}

struct Memory {
    int64_t rss = 0;  // bytes
    bool peakWasReset = false;
};

// Resets the kernel's peak-RSS mark (clear_refs 5, Linux 4.0 on) so that
// the peak read afterwards belongs to the phase about to run.
Memory MemoryBefore() {
    Memory m;
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5" << std::flush;
    m.peakWasReset = static_cast<bool>(clear);
    m.rss = StatusKiB("VmRSS:") * 1024;
    return m;
}

// The phase's peak above the resident size it started with. Without a
// reset the process's peak so far stands in, which can only overstate.
int64_t PeakGrowth(const Memory& before) { return StatusKiB("VmHWM:") * 1024 - before.rss; }

// ---- a deterministic folder -----------------------------------------------

// The raw output of mt19937 is fixed by the standard, its distributions are
// not; everything here is taken from the raw output.
class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    uint32_t Next() { return static_cast<uint32_t>(engine_()); }
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
    bool Chance(uint32_t percent) { return Below(100) < percent; }
    template <class T>
    const T& Pick(const std::vector<T>& items) {
        return items[Below(static_cast<uint32_t>(items.size()))];
    }
    Bytes Garbage(size_t n) {
        Bytes out(n);
        for (uint8_t& b : out) b = static_cast<uint8_t>(Next() >> 24);
        return out;
    }

private:
    std::mt19937 engine_;
};

void PutLe(Bytes& b, size_t at, uint32_t v, int size) {
    for (int i = 0; i < size && at + static_cast<size_t>(i) < b.size(); ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void PutBe(Bytes& b, size_t at, uint32_t v, int size) {
    for (int i = 0; i < size && at + static_cast<size_t>(i) < b.size(); ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * (size - 1 - i)));
}

// Damage to a real file. `keep` leading bytes stay as they are (a g3f
// file is only listed while its head names its family).
Bytes Damage(Bytes bytes, Random& r, size_t keep, std::string& how) {
    if (bytes.size() <= keep + 1) return bytes;
    const auto Where = [&](size_t limit) {
        return keep + r.Below(static_cast<uint32_t>(std::min(limit, bytes.size()) - keep));
    };
    const uint32_t kind = r.Below(6);
    if (kind == 0 || kind == 3) {
        // Bytes flipped, most of them near the head where the sizes are.
        const uint32_t flips = 1 + r.Below(48);
        for (uint32_t i = 0; i < flips; ++i) {
            const size_t at = r.Chance(60) ? Where(1024) : Where(bytes.size());
            bytes[at] ^= static_cast<uint8_t>(1 + r.Below(255));
        }
        how = "flipped";
    }
    if (kind == 1 || kind == 3) {
        bytes.resize(Where(bytes.size()));
        how += "cut";
    }
    if (kind == 2) {
        // A header field overwritten with an absurd value.
        static const uint32_t values[] = {0, 0xFF, 0xFFFF, 0x7FFF, 0x8000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        const int stomps = 1 + static_cast<int>(r.Below(4));
        for (int i = 0; i < stomps; ++i) {
            const size_t at = Where(512);
            const uint32_t v = values[r.Below(8)];
            const int size = r.Chance(50) ? 2 : 4;
            r.Chance(50) ? PutLe(bytes, at, v, size) : PutBe(bytes, at, v, size);
        }
        how = "stomped";
    }
    if (kind == 4) {
        // A stretch of the file copied over another: offsets that point
        // at headers, headers inside page data.
        const size_t from = Where(bytes.size());
        const size_t to = Where(bytes.size());
        const size_t n = std::min<size_t>({1 + r.Below(4096), bytes.size() - from, bytes.size() - to});
        Bytes chunk(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                    bytes.begin() + static_cast<std::ptrdiff_t>(from + n));
        std::copy(chunk.begin(), chunk.end(), bytes.begin() + static_cast<std::ptrdiff_t>(to));
        how = "spliced";
    }
    if (kind == 5) {
        const size_t from = Where(bytes.size());
        const size_t n = std::min<size_t>(1 + r.Below(8192), bytes.size() - from);
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), n, r.Chance(50) ? 0x00 : 0xFF);
        how = "blanked";
    }
    return bytes;
}

// ---- hostile structures ----------------------------------------------------

testing::TiffPageLayout SmallG4Page(int width = 1728, int height = 64, uint32_t seed = 1) {
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    return testing::FaxPage(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 4,
                            static_cast<uint32_t>(height),
                            {testing::Encode(testing::PatternRows(width, height, seed), o)});
}

void SetField(testing::TiffPageLayout& page, uint16_t tag, uint16_t type, std::vector<uint32_t> values) {
    for (auto& f : page.fields) {
        if (f.tag == tag) {
            f.type = type;
            f.values = std::move(values);
            return;
        }
    }
    page.fields.push_back({tag, type, std::move(values)});
}

// Group 4 rows that are all white, one bit each (V0 against a white
// reference line), then the end of the block: a page of any size from a
// few kilobytes.
Bytes WhiteG4(int rows) {
    testing::BitWriter w;
    for (int i = 0; i < rows; ++i) w.Put("1");
    w.Put("000000000001000000000001");
    return w.Bytes();
}

Bytes Tiff(const std::vector<testing::TiffPageLayout>& pages, bool bigEndian = false, int loopTo = -1,
           uint16_t mark = 0) {
    testing::TiffBuilder b(bigEndian, mark);
    for (const auto& p : pages) b.AddPage(p);
    return b.Build(loopTo);
}

struct Case {
    const char* name;
    const char* extension;
    std::function<Bytes()> make;
};

// TIFF structures that lie about themselves. Most are also written under
// the big-endian mark (see MakeFolder).
std::vector<Case> TiffCases() {
    using testing::TiffPageLayout;
    return {
        {"huge-length", "tif",
         [] {
             TiffPageLayout p = SmallG4Page();
             SetField(p, 256, 4, {65535});
             SetField(p, 257, 4, {0x7FFFFFFF});
             SetField(p, 278, 4, {0x7FFFFFFF});
             return Tiff({p});
         }},
        {"max-raster-white", "tif",
         [] {
             TiffPageLayout p = testing::FaxPage(65535, 65535, 4, 65535, {WhiteG4(65535)});
             return Tiff({p});
         }},
        {"max-raster-uncompressed", "g3n",
         [] {
             TiffPageLayout p = testing::FaxPage(65535, 65535, 1, 65535, {Bytes(4096, 0x55)});
             return Tiff({p});
         }},
        {"width-past-limit", "tif",
         [] {
             TiffPageLayout p = SmallG4Page();
             SetField(p, 256, 4, {65536});
             return Tiff({p});
         }},
        {"width-zero", "tif",
         [] {
             TiffPageLayout p = SmallG4Page();
             SetField(p, 256, 3, {0});
             return Tiff({p});
         }},
        {"strip-count-huge", "tif",
         [] {
             TiffPageLayout p = SmallG4Page();
             p.omitStrips = true;
             p.fields.push_back({273, 4, {8}});
             p.fields.push_back({279, 4, {64}});
             Bytes b = Tiff({p});
             // Both strip tables claim 2^30 entries at offset 8.
             for (size_t at = 8; at + 12 <= b.size(); at += 2) {
                 const uint16_t tag = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
                 if ((tag == 273 || tag == 279) && b[at + 2] == 4 && b[at + 3] == 0) PutLe(b, at + 4, 1u << 30, 4);
             }
             return b;
         }},
        {"strip-bytes-huge", "tif",
         [] {
             TiffPageLayout p = SmallG4Page();
             p.stripTableType = 4;
             Bytes b = Tiff({p});
             for (size_t at = 8; at + 12 <= b.size(); at += 2) {
                 const uint16_t tag = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
                 if (tag == 279 && b[at + 2] == 4 && b[at + 4] == 1) PutLe(b, at + 8, 0xFFFFFFFF, 4);
             }
             return b;
         }},
        {"strip-past-end", "tif",
         [] {
             TiffPageLayout p = SmallG4Page();
             p.omitStrips = true;
             p.fields.push_back({273, 4, {0x7FFFFFF0}});
             p.fields.push_back({279, 4, {4096}});
             return Tiff({p});
         }},
        {"many-tiny-strips", "tif",
         [] {
             // 60000 strips of one row, offsets and counts all pointing
             // at the same few bytes.
             TiffPageLayout p = testing::FaxPage(1728, 60000, 4, 1, {});
             p.omitStrips = true;
             p.fields.push_back({273, 4, std::vector<uint32_t>(60000, 8)});
             p.fields.push_back({279, 4, std::vector<uint32_t>(60000, 6)});
             return Tiff({p});
         }},
        {"ifd-loops-to-itself", "tif", [] { return Tiff({SmallG4Page()}, false, 0); }},
        {"chain-points-backward", "tif",
         [] {
             return Tiff({SmallG4Page(1728, 64, 1), SmallG4Page(1728, 64, 2), SmallG4Page(1728, 64, 3)}, false, 1);
         }},
        {"two-thousand-pages", "tif",
         [] {
             std::vector<testing::TiffPageLayout> pages(2000, SmallG4Page(64, 8));
             return Tiff(pages);
         }},
        {"entry-count-huge", "tif",
         [] {
             Bytes b = Tiff({SmallG4Page()});
             const uint32_t ifd = static_cast<uint32_t>(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24);
             PutLe(b, ifd, 0xFFFF, 2);
             return b;
         }},
        {"first-ifd-past-end", "tif",
         [] {
             Bytes b = Tiff({SmallG4Page()});
             PutLe(b, 4, 0xFFFFFFF0, 4);
             return b;
         }},
        {"first-ifd-in-header", "tif",
         [] {
             Bytes b = Tiff({SmallG4Page()});
             PutLe(b, 4, 1, 4);
             return b;
         }},
        {"eight-bit-jpeg", "tif",
         [] {
             TiffPageLayout p = SmallG4Page();
             SetField(p, 258, 3, {8});
             SetField(p, 259, 3, {7});
             return Tiff({p});
         }},
        {"unknown-compression", "tif",
         [] {
             TiffPageLayout p = SmallG4Page();
             SetField(p, 259, 3, {0xFFFF});
             return Tiff({p});
         }},
        {"g4-data-called-g3-2d", "fmf",
         [] {
             TiffPageLayout p = SmallG4Page();
             SetField(p, 259, 3, {3});
             SetField(p, 292, 4, {1});
             SetField(p, 266, 3, {2});
             return Tiff({p}, false, -1, 0x4646);
         }},
        {"packbits-garbage", "tif",
         [] {
             Random r(77);
             TiffPageLayout p = testing::FaxPage(1728, 2000, 32773, 2000, {r.Garbage(3000)});
             return Tiff({p});
         }},
        {"resolution-one-dpi", "tif",
         [] {
             TiffPageLayout p = SmallG4Page(1728, 1100);
             SetField(p, 282, 5, {1, 1});
             SetField(p, 283, 5, {1, 1});
             return Tiff({p});
         }},
        {"resolution-per-cm-one", "tif",
         [] {
             TiffPageLayout p = SmallG4Page(1728, 1100);
             SetField(p, 282, 5, {1, 1});
             SetField(p, 283, 5, {1, 1});
             SetField(p, 296, 3, {3});
             return Tiff({p});
         }},
        {"resolution-zero-and-huge", "tif",
         [] {
             TiffPageLayout p = SmallG4Page();
             SetField(p, 282, 5, {0, 0});
             SetField(p, 283, 5, {0xFFFFFFFF, 1});
             return Tiff({p});
         }},
        {"resolution-past-end", "tif",
         [] {
             TiffPageLayout p = SmallG4Page();
             Bytes b = Tiff({p});
             for (size_t at = 8; at + 12 <= b.size(); at += 2) {
                 const uint16_t tag = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
                 if ((tag == 282 || tag == 283) && b[at + 2] == 5 && b[at + 3] == 0) PutLe(b, at + 8, 0xFFFFFFF8, 4);
             }
             return b;
         }},
        {"rows-per-strip-zero", "g3f",
         [] {
             TiffPageLayout p = SmallG4Page();
             SetField(p, 278, 4, {0});
             return Tiff({p});
         }},
        {"no-strips", "tiff",
         [] {
             TiffPageLayout p = SmallG4Page();
             p.omitStrips = true;
             return Tiff({p});
         }},
        {"directory-only", "tif",
         [] {
             TiffPageLayout p;
             return Tiff({p, p, p});
         }},
    };
}

// A PCX page header for DCX files: window, resolution, planes, bytes per
// line, then `data` as its run-length rows.
Bytes Pcx(int xMax, int yMax, int bitsPerPixel, int planes, int bytesPerLine, const Bytes& data) {
    Bytes h(128, 0);
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = 1;
    h[3] = static_cast<uint8_t>(bitsPerPixel);
    PutLe(h, 8, static_cast<uint32_t>(xMax), 2);
    PutLe(h, 10, static_cast<uint32_t>(yMax), 2);
    PutLe(h, 12, 204, 2);
    PutLe(h, 14, 196, 2);
    h[65] = static_cast<uint8_t>(planes);
    PutLe(h, 66, static_cast<uint32_t>(bytesPerLine), 2);
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

Bytes Dcx(const std::vector<uint32_t>& offsets, const std::vector<Bytes>& pages) {
    Bytes b(4 + 4 * (offsets.size() + 1), 0);
    PutLe(b, 0, kDcxMagic, 4);
    for (size_t i = 0; i < offsets.size(); ++i) PutLe(b, 4 + 4 * i, offsets[i], 4);
    for (const Bytes& p : pages) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// A DCX file whose offset table is filled in from where the pages land.
Bytes DcxOf(const std::vector<Bytes>& pages) {
    std::vector<uint32_t> offsets;
    uint32_t at = static_cast<uint32_t>(4 + 4 * (pages.size() + 1));
    for (const Bytes& p : pages) {
        offsets.push_back(at);
        at += static_cast<uint32_t>(p.size());
    }
    return Dcx(offsets, pages);
}

Bytes Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t rowsOffset, int32_t perMetre,
          size_t rowBytes, uint32_t infoSize = 40) {
    Bytes b(62, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLe(b, 2, static_cast<uint32_t>(62 + rowBytes), 4);
    PutLe(b, 10, rowsOffset, 4);
    PutLe(b, 14, infoSize, 4);
    PutLe(b, 18, static_cast<uint32_t>(width), 4);
    PutLe(b, 22, static_cast<uint32_t>(height), 4);
    PutLe(b, 26, 1, 2);
    PutLe(b, 28, bits, 2);
    PutLe(b, 30, compression, 4);
    PutLe(b, 38, static_cast<uint32_t>(perMetre), 4);
    PutLe(b, 42, static_cast<uint32_t>(perMetre), 4);
    PutLe(b, 58, 0xFFFFFF, 4);  // colour 1 white
    Bytes rows(rowBytes, 0x0F);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

std::vector<Case> OtherFamilyCases() {
    return {
        {"dcx-page-at-zero", "dcx",
         [] {
             return Dcx({0, 8}, {Pcx(1727, 99, 1, 1, 216, Bytes(300, 0xC1))});
         }},
        {"dcx-offsets-backward", "dcx",
         [] {
             Bytes page = Pcx(1727, 99, 1, 1, 216, Bytes(500, 0xFF));
             return Dcx({12, 12 + 400, 12}, {page});
         }},
        {"dcx-offset-past-end", "dcx", [] { return Dcx({0x7FFFFFFF}, {Pcx(1727, 99, 1, 1, 216, {})}); }},
        {"dcx-offset-in-table", "dcx",
         [] {
             return Dcx({4, 8}, {Pcx(1727, 99, 1, 1, 216, Bytes(64, 0))});
         }},
        {"dcx-full-table", "dcx",
         [] {
             Bytes page = Pcx(1727, 9, 1, 1, 216, Bytes(40, 0xFF));
             return DcxOf(std::vector<Bytes>(1100, page));
         }},
        {"dcx-window-huge", "dcx", [] { return DcxOf({Pcx(0x7FFF, 0x7FFF, 1, 1, 0x7FFF, Bytes(4096, 0xFF))}); }},
        {"dcx-window-negative", "dcx", [] { return DcxOf({Pcx(-2, -5, 1, 1, 216, Bytes(64, 0xFF))}); }},
        {"dcx-line-bytes-negative", "dcx", [] { return DcxOf({Pcx(1727, 99, 1, 1, 0x8000, Bytes(64, 0xFF))}); }},
        {"dcx-planes-and-depth", "dcx", [] { return DcxOf({Pcx(1727, 99, 8, 4, 1728, Bytes(64, 0xFF))}); }},
        {"dcx-runs-past-rows", "dcx",
         [] {
             // Every code a maximal run: the rows overflow at once.
             return DcxOf({Pcx(1727, 2047, 1, 1, 216, Bytes(200000, 0xFF))});
         }},
        {"dcx-header-only", "dcx", [] { return DcxOf({Bytes(40, 0x0A)}); }},
        {"bmp-max-raster", "bmp", [] { return Bmp(65535, 65535, 1, 0, 62, 7874, 64); }},
        {"bmp-max-raster-low-dpi", "bmp", [] { return Bmp(65535, 65535, 1, 0, 62, 1000, 64); }},
        {"bmp-one-dot-per-metre", "bmp", [] { return Bmp(1728, 1100, 1, 0, 62, 100, 4096); }},
        {"bmp-height-min", "bmp", [] { return Bmp(1728, INT32_MIN, 1, 0, 62, 7874, 64); }},
        {"bmp-height-max", "bmp", [] { return Bmp(1728, 0x7FFFFFFF, 1, 0, 62, 7874, 64); }},
        {"bmp-top-down-cut", "bmp", [] { return Bmp(1728, -60000, 1, 0, 62, 7874, 3000); }},
        {"bmp-width-negative", "bmp", [] { return Bmp(-1728, 100, 1, 0, 62, 7874, 64); }},
        {"bmp-compressed", "bmp", [] { return Bmp(1728, 100, 1, 1, 62, 7874, 64); }},
        {"bmp-rows-past-end", "bmp", [] { return Bmp(1728, 100, 1, 0, 0xFFFFFFF0, 7874, 64); }},
        {"bmp-info-size-huge", "bmp", [] { return Bmp(1728, 100, 1, 0, 62, 7874, 64, 0xFFFFFFFF); }},
        {"bmp-four-bits", "bmp", [] { return Bmp(1728, 100, 4, 0, 62, 7874, 64); }},
        {"bfx-count-huge", "bfx",
         [] {
             Bytes b = testing::BuildBitwareFile({{1728, 64, Bytes(100, 0xFF)}});
             testing::SetBitwarePageCount(b, 0xFFFF);
             return b;
         }},
        {"bfx-records-absurd", "bfx",
         [] {
             Bytes b = testing::BuildBitwareFile({{1728, 64, Bytes(100, 0xFF)}, {1728, 64, Bytes(100, 0)}});
             testing::SetBitwareRecord(b, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
             testing::SetBitwareRecord(b, 1, 0xFFFF, 0xFFFF, 16, 0);
             return b;
         }},
        {"bfx-page-is-header", "bfx",
         [] {
             Bytes b = testing::BuildBitwareFile({{1728, 2000, Bytes(10, 0)}});
             testing::SetBitwareRecord(b, 0, 1728, 2000, 2048, 0);
             return b;
         }},
        {"ig4-max-raster", "ig4",
         [] {
             testing::Ig4Layout s;
             s.width = 65535;
             s.height = 65535;
             s.rowsPerStrip = 1;
             s.strips = {WhiteG4(64), Bytes(3, 0xFF)};
             return testing::BuildIg4(s).bytes;
         }},
        {"ig4-no-strips", "ig4",
         [] {
             testing::Ig4Layout s;
             s.width = 1728;
             s.height = 1100;
             s.rowsPerStrip = 0;
             return testing::BuildIg4(s).bytes;
         }},
        {"ig4-trailer-points-out", "ig4",
         [] {
             testing::Ig4Layout s;
             s.width = 1728;
             s.height = 64;
             s.rowsPerStrip = 64;
             s.strips = {WhiteG4(64)};
             testing::Ig4File f = testing::BuildIg4(s);
             PutLe(f.bytes, f.trailer + 40, 0xFFFFFF00, 4);
             PutLe(f.bytes, f.trailer + 56, f.trailer, 4);
             return f.bytes;
         }},
        {"ds-looping-tiffs", "ds",
         [] {
             testing::KofaxDsLayout s;
             s.pages = {{Tiff({SmallG4Page()}, false, 0), {}, "PAGE"},
                        {Tiff({SmallG4Page(), SmallG4Page()}, true, 0), {}, "PAGE"}};
             return testing::BuildKofaxDs(s);
         }},
        {"ds-huge-tiff", "ds",
         [] {
             testing::KofaxDsLayout s;
             testing::TiffPageLayout p = SmallG4Page();
             SetField(p, 256, 4, {65535});
             SetField(p, 257, 4, {0x7FFFFFFF});
             s.pages = {{Tiff({p}), Bytes(7, 0xEE), "PAGE"}};
             return testing::BuildKofaxDs(s);
         }},
        {"ds-payload-lies", "ds",
         [] {
             testing::KofaxDsLayout s;
             s.pages = {{Tiff({SmallG4Page()}), {}, "PAGE"}};
             Bytes b = testing::BuildKofaxDs(s);
             // The first record's payload length, as far as it goes.
             PutLe(b, testing::kKofaxDsHeaderBytes + 47, 0xFFFFFFF0, 4);
             return b;
         }},
    };
}

struct Sample {
    std::string name;
    std::string extension;
    Bytes bytes;
};

std::vector<Sample> LoadSamples() {
    std::vector<Sample> samples;
    QDir dir(QUILLON_SAMPLE_DIR);
    for (const QFileInfo& info : dir.entryInfoList({"test-page-*"}, QDir::Files, QDir::Name)) {
        samples.push_back({info.completeBaseName().toStdString(), info.suffix().toStdString(),
                           testing::ReadFileBytes(info.filePath().toStdString())});
    }
    return samples;
}

bool IsListedKind(FaxFileKind kind) { return kind != kKindRaw && kind != kKindNeverFax; }

// The folder: 500 files the folder bar lists, and raw files beside them
// that it leaves out but the viewer opens when asked.
struct HostileFolder {
    std::vector<std::string> listed;
    std::vector<std::string> raw;
};

void Write(const QString& folder, const std::string& name, const Bytes& bytes) {
    QVERIFY2(testing::WriteFileBytes((folder + "/" + QString::fromStdString(name)).toStdString(), bytes), name.c_str());
}

void MakeFolder(const QString& folder, HostileFolder& out) {
    Random r(20240611);
    const std::vector<Sample> samples = LoadSamples();
    QVERIFY2(samples.size() >= 15, QUILLON_SAMPLE_DIR);
    const std::vector<std::string> extensions = {"tif", "tiff", "TIF",  "fmf", "fxs", "fxd", "fxm", "fxr", "awd",
                                                 "apf", "bfx",  "dcx",  "bmp", "cal", "cg4", "gp4", "img", "mil",
                                                 "oda", "ras",  "cals", "ig4", "qfx", "g3n", "ds",  "ed",  "qln"};
    std::vector<const Sample*> listedSamples;
    std::vector<const Sample*> rawSamples;
    for (const Sample& s : samples) {
        (IsListedKind(ClassifyFile("x." + s.extension)) || s.extension == "g3f" ? listedSamples : rawSamples)
            .push_back(&s);
    }
    QVERIFY(!rawSamples.empty());

    int n = 0;
    const auto Add = [&](const std::string& tag, const std::string& extension, const Bytes& bytes) {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%03d-", n++);
        const std::string name = prefix + tag + "." + extension;
        Write(folder, name, bytes);
        out.listed.push_back(name);
    };
    const auto KeepFor = [](const std::string& extension) -> size_t { return extension == "g3f" ? 18 : 0; };

    // Structures that lie, most of them again under the other byte order.
    for (const Case& c : TiffCases()) {
        const Bytes le = c.make();
        Add(std::string("tiff-") + c.name, c.extension, le);
        if (le.size() < 200000 && std::string(c.name).find("max-raster") == std::string::npos) {
            // The same bytes under the big-endian mark: every offset,
            // count and size now reads byte-swapped, another set of
            // absurd values over the same layout.
            Bytes be = le;
            be[0] = be[1] = 'M';
            Add(std::string("tiff-swapped-") + c.name, "tif", be);
        }
    }
    for (const Case& c : OtherFamilyCases()) Add(c.name, c.extension, c.make());

    // Empty files of every listed family.
    for (const std::string& e : extensions) Add("empty", e, {});
    Add("empty-zetafax-head", "g3f", {'I', 'I', 0x2A, 0x00});
    Add("empty-digifax-head", "g3f",
        Bytes{0x00, 'P', 'C', ' ', 'R', 'e', 's', 'e', 'a', 'r', 'c', 'h', ',', ' ', 'I', 'n', 'c'});

    // Headers cut short: each sample, three times, within its first 600 bytes.
    for (const Sample* s : listedSamples) {
        for (int i = 0; i < 3; ++i) {
            const size_t keep = std::max<size_t>(KeepFor(s->extension), 1);
            const size_t cut = keep + r.Below(static_cast<uint32_t>(std::min<size_t>(600, s->bytes.size()) - keep));
            Add("cut-" + s->name, s->extension,
                Bytes(s->bytes.begin(), s->bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        }
    }

    // One family's bytes under another family's name, whole or damaged.
    for (int i = 0; i < 40; ++i) {
        const Sample& s = samples[r.Below(static_cast<uint32_t>(samples.size()))];
        std::string extension = r.Pick(extensions);
        if (extension == s.extension) extension = "dcx";
        std::string how = "whole";
        const Bytes bytes = r.Chance(50) ? Damage(s.bytes, r, 0, how) : s.bytes;
        Add("as-" + extension + "-" + how + "-" + s.name, extension, bytes);
    }

    // Garbage, some of it behind a family's magic.
    const std::vector<std::pair<std::string, Bytes>> magics = {
        {"tif", {'I', 'I', 42, 0}},
        {"tif", {'M', 'M', 0, 42}},
        {"bmp", {'B', 'M'}},
        {"dcx", {0xB1, 0x68, 0xDE, 0x3A}},
        {"bfx", {'B', 'I', 'T', ' ', ' ', 'F', 'A', 'X'}},
        {"g3f", {'I', 'I', 42, 0}},
        {"fmf", {'F', 'F', 42, 0}},
    };
    for (int i = 0; i < 30; ++i) {
        Bytes bytes = r.Garbage(1 + r.Below(i % 3 == 0 ? 65536 : 2048));
        std::string extension = r.Pick(extensions);
        if (i % 2 == 0) {
            const auto& [e, magic] = magics[static_cast<size_t>(i / 2) % magics.size()];
            extension = e;
            bytes.insert(bytes.begin(), magic.begin(), magic.end());
        }
        Add("garbage", extension, bytes);
    }

    // Names the listing and the paths must survive.
    const Sample& first = *listedSamples.front();
    std::string ignored;
    Add("name with spaces & 'quotes'", first.extension, Damage(first.bytes, r, 0, ignored));
    Add("ünïcödé-名前", "dcx", r.Garbage(300));
    Add(std::string(180, 'x'), "tif", r.Garbage(100));
    Add("double.tif", "dcx", Damage(listedSamples.back()->bytes, r, 0, ignored));

    // The rest: real samples with their own names, damaged.
    while (n < kListedFiles) {
        const Sample& s = *listedSamples[r.Below(static_cast<uint32_t>(listedSamples.size()))];
        std::string how;
        const Bytes bytes = Damage(s.bytes, r, KeepFor(s.extension), how);
        Add(how + "-" + s.name, s.extension, bytes);
    }

    // Raw files: not listed, opened by the viewer as a user would open them.
    const std::vector<std::string> rawNames = {"fax", "g3", "g4", "raw", "dat"};
    for (int i = 0; i < 12; ++i) {
        const Sample& s = *rawSamples[static_cast<size_t>(i) % rawSamples.size()];
        std::string how = "garbage";
        const Bytes bytes = i % 4 == 3 ? r.Garbage(1 + r.Below(32768)) : Damage(s.bytes, r, 0, how);
        char name[64];
        std::snprintf(name, sizeof name, "raw-%02d-%s.%s", i, how.c_str(),
                      rawNames[static_cast<size_t>(i) % rawNames.size()].c_str());
        Write(folder, name, bytes);
        out.raw.push_back(name);
    }
    Write(folder, "raw-empty.g3", {});
    out.raw.push_back("raw-empty.g3");
}

}  // namespace

class HostileFolderTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString folder_;
    HostileFolder files_;

    QString PathOf(const std::string& name) const { return folder_ + "/" + QString::fromStdString(name); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // To look at a failing file with other tools.
        if (qEnvironmentVariableIsSet("QUILLON_KEEP_HOSTILE_FOLDER")) {
            dir_.setAutoRemove(false);
            qInfo("the folder stays: %s", qPrintable(dir_.path()));
        }
        folder_ = dir_.filePath("hostile");
        QVERIFY(QDir().mkpath(folder_));
        QElapsedTimer timer;
        timer.start();
        MakeFolder(folder_, files_);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(static_cast<int>(files_.listed.size()), kListedFiles);
        qInfo("folder of %d listed and %d raw files made in %lld ms", kListedFiles, static_cast<int>(files_.raw.size()),
              timer.elapsed());
    }

    void listsEveryFaxNameAndNoRawOne() {
        std::vector<std::string> listed = ListFaxFiles(folder_.toStdString());
        std::sort(listed.begin(), listed.end());
        std::vector<std::string> expected = files_.listed;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(listed, expected);
    }

    // Every item ends in a picture (the page, or the text of a file
    // without one) within the bound, and the GUI thread keeps ticking.
    void everyThumbnailFinishesWithoutStallingTheGui() {
        std::vector<std::string> names = ListFaxFiles(folder_.toStdString());
        SummaryList summaries;
        FolderBar bar;
        bar.resize(1200, 800);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.SetListing(folder_.toStdString(), names, &summaries);
        ThumbnailList* list = bar.list();

        // The GUI thread's heartbeat, and the arrival of the pictures, which
        // come in list order: the largest gap between two of them belongs
        // to the slowest file.
        const QRgb frame = qRgb(201, 201, 201);
        int arrived = 0;
        qint64 lastArrival = 0, slowestFileMs = 0;
        int slowestFile = -1;
        qint64 lastTick = 0, largestGap = 0;
        QElapsedTimer clock;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(10);
        connect(&heartbeat, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            largestGap = std::max(largestGap, now - lastTick);
            lastTick = now;
            while (arrived < list->count() && list->Picture(arrived).pixel(0, 0) == frame) {
                if (now - lastArrival > slowestFileMs) {
                    slowestFileMs = now - lastArrival;
                    slowestFile = arrived;
                }
                lastArrival = now;
                ++arrived;
            }
        });
        QSignalSpy done(list, &ThumbnailList::picturesDone);
        const Memory before = MemoryBefore();
        clock.start();
        heartbeat.start();
        bar.Start();
        const bool finished = done.count() > 0 || done.wait(static_cast<int>(kThumbnailBoundMs));
        const qint64 elapsed = clock.elapsed();
        heartbeat.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!list->running(), 5000);
        const int64_t growth = PeakGrowth(before);
        const std::string slowest = slowestFile >= 0 ? names[static_cast<size_t>(slowestFile)] : "";
        qInfo(
            "thumbnails: %d of %d in %lld ms; largest GUI gap %lld ms; slowest file %lld ms (%s); "
            "peak growth %lld MiB%s",
            static_cast<int>(summaries.size()), list->count(), elapsed, largestGap, slowestFileMs, slowest.c_str(),
            static_cast<long long>(growth >> 20), before.peakWasReset ? "" : " (peak not reset)");
        const QString stuckAt =
            summaries.size() < names.size() ? QString::fromStdString(names[summaries.size()]) : QString();
        QVERIFY2(finished, qPrintable(QString("only %1 of %2 pictures within %3 ms; stuck at %4")
                                          .arg(summaries.size())
                                          .arg(names.size())
                                          .arg(kThumbnailBoundMs)
                                          .arg(stuckAt)));
        QCOMPARE(list->count(), kListedFiles);
        QCOMPARE(summaries.size(), static_cast<size_t>(kListedFiles));
        QVERIFY2(largestGap < kMaxGuiStallMs,
                 qPrintable(QString("the GUI thread stood still for %1 ms").arg(largestGap)));

        // Each picture is the page with its frame or the text look; the
        // summary agrees with it.
        const int w = list->cellSize().width(), h = list->cellSize().height();
        const QImage noPage = DrawTextPicture({{QPoint(18, h / 2), "Invaid fax data"}}, w, h);
        const QImage awd =
            DrawTextPicture({{QPoint(6, h / 2 - 9), "AWD fax"}, {QPoint(6, h / 2 + 9), "double click to open"}}, w, h);
        int withPage = 0;
        for (int i = 0; i < kListedFiles; ++i) {
            const std::string& name = names[static_cast<size_t>(i)];
            const QImage picture = list->Picture(i);
            QVERIFY2(picture.size() == list->cellSize(), name.c_str());
            QVERIFY2(picture.pixel(0, 0) == frame, name.c_str());
            const SummaryFields f = ParseSummary(*summaries.At(static_cast<size_t>(i)));
            if (f.pageCount > 0 || f.width > 0) {
                QVERIFY2(f.width > 0 && f.height > 0 && f.width <= kMaxPageWidth, name.c_str());
                QVERIFY2(picture != noPage, name.c_str());
                ++withPage;
            } else {
                // The look of a file without a page, or of an AWD file.
                QVERIFY2(picture == noPage || (ClassifyFile(name) == kKindAwd && picture == awd), name.c_str());
            }
        }
        // No reader may throw its way out: the worker would show a box for it.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            QVERIFY2(box == nullptr || !box->isVisible(), box ? qPrintable(box->text()) : "");
        }
        qInfo("thumbnails: %d files showed a page, %d the invalid look", withPage, kListedFiles - withPage);
        // Damaged samples still decode more often than not; a folder where
        // nothing shows a page would prove nothing about decoding.
        QVERIFY(withPage > kListedFiles / 5);
        if (!kSanitized) {
            QVERIFY2(growth < kThumbnailMemoryBound, qPrintable(QString("peak grew by %1 MiB").arg(growth >> 20)));
        }
    }

    // The viewer opens each file and pages through it; a page that does not
    // decode shows as no page, never as a stale or broken bitmap.
    void viewerOpensAndPagesThroughEveryFile() {
        QTemporaryDir settings;
        MainFrame frame(std::make_unique<platform::QtSettingsStore>(settings.filePath("viewer.ini")));
        frame.resize(1200, 900);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        std::vector<std::string> names = files_.listed;
        names.insert(names.end(), files_.raw.begin(), files_.raw.end());
        const auto Enabled = [&](int id) {
            frame.UpdateCommandStates();
            return frame.Action(id)->isEnabled();
        };
        const auto CheckShown = [&](const std::string& name) {
            FaxDocument& document = frame.viewDocument();
            const QImage& bitmap = frame.pageView()->bitmap();
            QVERIFY2(frame.currentPage >= 0 && frame.currentPage <= std::max(document.pageCount - 1, 0), name.c_str());
            if (!document.HasImage()) {
                QVERIFY2(bitmap.isNull(), name.c_str());
            } else {
                QVERIFY2(document.page.width <= kMaxPageWidth, name.c_str());
                QVERIFY2(bitmap.isNull() || bitmap.size() == QSize(document.page.width, document.page.height),
                         name.c_str());
            }
            frame.pageView()->viewport()->repaint();
        };

        const Memory before = MemoryBefore();
        QElapsedTimer total;
        total.start();
        qint64 slowestMs = 0;
        std::string slowest;
        int opened = 0, pagesShown = 0;
        for (const std::string& name : names) {
            QElapsedTimer one;
            one.start();
            QCOMPARE(frame.OpenInView(PathOf(name).toStdString()), 1);
            QCOMPARE(frame.currentPath, PathOf(name).toStdString());
            CheckShown(name);
            pagesShown += frame.viewDocument().HasImage();
            for (int page = 1; page < kPagesPerFile && Enabled(kCmdNextPage); ++page) {
                const int was = frame.currentPage;
                frame.RunCommand(kCmdNextPage);
                QVERIFY2(frame.currentPage == was + 1, name.c_str());
                CheckShown(name);
                pagesShown += frame.viewDocument().HasImage();
            }
            // The last page of a long chain is read by its place in the chain.
            if (frame.viewDocument().pageCount > kPagesPerFile) {
                frame.RunCommand(kCmdLastPage);
                CheckShown(name);
            }
            QCoreApplication::processEvents();
            const qint64 ms = one.elapsed();
            if (ms > slowestMs) {
                slowestMs = ms;
                slowest = name;
            }
            QVERIFY2(ms < kViewerFileBoundMs, qPrintable(QString("%1 took %2 ms").arg(name.c_str()).arg(ms)));
            ++opened;
        }
        const int64_t growth = PeakGrowth(before);
        qInfo("viewer: %d files in %lld ms, %d pages shown; slowest %lld ms (%s); peak growth %lld MiB", opened,
              total.elapsed(), pagesShown, slowestMs, slowest.c_str(), static_cast<long long>(growth >> 20));
        QCOMPARE(opened, static_cast<int>(names.size()));
        if (!kSanitized) {
            QVERIFY2(growth < kViewerMemoryBound, qPrintable(QString("peak grew by %1 MiB").arg(growth >> 20)));
        }
    }
};

QTEST_MAIN(HostileFolderTest)
#include "HostileFolderTest.moc"
