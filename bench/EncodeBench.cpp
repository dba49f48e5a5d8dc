// FaxEncoder against libtiff's encoder on the same rows.
//
// Pages come from Ghostscript as DecodeBench makes them (the judge page
// for text, a halftoned page for dense content, a nearly blank page), as
// PBM rasters, at 1728 and 2432 pixels, normal and fine resolution, and
// are coded in Group 4, Group 3 2D (k 2 at normal, 4 at fine, as libtiff
// takes it from YResolution), Group 3 1D and MH. Ours codes the page with
// EncodePage, libtiff the same rows into one strip of a TIFF held in
// memory with TIFFWriteEncodedStrip. Each benchmark reports pages per
// second and the size of its output; outside the timing, both outputs are
// decoded back (ours by FaxDecoder and by libtiff, libtiff's by libtiff)
// and compared with the raster, and with each other byte for byte.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codec/FaxDecoder.h"
#include "codec/FaxEncoder.h"

namespace {

using namespace quillon;

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

std::string Temporary() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
        return std::string(mkdtemp(pattern.data()));
    }();
    return dir;
}

// The PostScript for each content kind: the same pages as DecodeBench's.
std::string ContentFile(const std::string& content) {
    if (content == "text") return QUILLON_FIXTURE_DIR "/judge-page.ps";
    const std::string path = Temporary() + "/" + content + ".ps";
    if (std::filesystem::exists(path)) return path;
    std::string ps;
    if (content == "halftone") {
        ps = "%!\n0 1 9 { /i exch def i 10 div setgray 0 i 80 mul 600 80 rectfill } for\n"
             "/Helvetica findfont 9 scalefont setfont 0 0.6 setgray\n"
             "0 12 840 { /y exch def 20 y moveto (halftone and dense small text 0123456789 ) show } for showpage\n";
    } else {
        ps = "%!\n/Helvetica findfont 10 scalefont setfont 72 760 moveto (nearly blank) show showpage\n";
    }
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(ps.c_str(), f);
    std::fclose(f);
    return path;
}

// A TIFF file in memory for TIFFClientOpen. Writes past kMemoryFileCap
// fail, so that a run gone wrong cannot take the machine's memory.
constexpr size_t kMemoryFileCap = size_t{64} << 20;

struct MemoryFile {
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

tmsize_t MemoryRead(thandle_t h, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(h);
    const size_t n = std::min(static_cast<size_t>(size), file->bytes.size() - std::min(file->at, file->bytes.size()));
    if (n > 0) std::memcpy(buffer, file->bytes.data() + file->at, n);
    file->at += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t MemoryWrite(thandle_t h, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(h);
    const size_t n = static_cast<size_t>(size);
    if (file->at + n > kMemoryFileCap) return -1;
    if (file->at + n > file->bytes.size()) file->bytes.resize(file->at + n);
    std::memcpy(file->bytes.data() + file->at, buffer, n);
    file->at += n;
    return size;
}

toff_t MemorySeek(thandle_t h, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(h);
    const auto base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->bytes.size() : 0;
    const toff_t to = base + offset;
    if (to > kMemoryFileCap) return static_cast<toff_t>(-1);
    file->at = static_cast<size_t>(to);
    return to;
}

int MemoryClose(thandle_t) { return 0; }
toff_t MemorySize(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
int MemoryMap(thandle_t, void**, toff_t*) { return 0; }
void MemoryUnmap(thandle_t, void*, toff_t) {}

TiffHandle OpenMemory(MemoryFile& file, const char* mode) {
    file.at = 0;
    return TiffHandle(TIFFClientOpen("memory", mode, &file, MemoryRead, MemoryWrite, MemorySeek, MemoryClose,
                                     MemorySize, MemoryMap, MemoryUnmap));
}

struct Coding {
    const char* name;
    uint8_t ours;
    uint16_t compression;
    uint32_t t4Options;
};

constexpr Coding kCodings[] = {
    {"G4", kCodingG4, COMPRESSION_CCITTFAX4, 0},
    {"G3_2D", kCodingG3TwoD, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING},
    {"G3_1D", kCodingG3OneD, COMPRESSION_CCITTFAX3, 0},
    {"MH", kCodingMhByteAligned, COMPRESSION_CCITTRLE, 0},
};

// The raster as Ghostscript drew it, black pixels 1 bits.
struct Raster {
    int width = 0;
    int height = 0;
    bool fine = false;
    std::vector<uint8_t> rows;  // (width + 7) / 8 bytes a row
    size_t stride() const { return static_cast<size_t>((width + 7) / 8); }
};

// Ghostscript puts a comment line after the magic number.
int ReadPbmNumber(std::ifstream& in) {
    for (;;) {
        in >> std::ws;
        if (in.peek() != '#') break;
        in.ignore(4096, '\n');
    }
    int n = 0;
    in >> n;
    return n;
}

bool ReadPbm(const std::string& path, Raster& r) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    r.width = ReadPbmNumber(in);
    r.height = ReadPbmNumber(in);
    if (!in || magic != "P4" || r.width <= 0 || r.height <= 0) return false;
    in.get();  // the one white-space character before the raster
    r.rows.resize(r.stride() * static_cast<size_t>(r.height));
    in.read(reinterpret_cast<char*>(r.rows.data()), static_cast<std::streamsize>(r.rows.size()));
    return static_cast<size_t>(in.gcount()) == r.rows.size();
}

const Raster& RasterFor(const std::string& content, int width, bool fine) {
    static std::map<std::string, Raster> rasters;
    const std::string key = content + std::to_string(width) + (fine ? "f" : "n");
    auto it = rasters.find(key);
    if (it != rasters.end()) return it->second;
    Raster r;
    r.fine = fine;
    const std::string path = Temporary() + "/" + key + ".pbm";
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r204x" +
                                std::string(fine ? "196" : "98") + " -g" + std::to_string(width) + "x" +
                                std::to_string(fine ? 2200 : 1100) + " -sOutputFile=" + path + " " +
                                ContentFile(content) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !ReadPbm(path, r)) r = Raster{};
    std::filesystem::remove(path);
    return rasters.emplace(key, std::move(r)).first->second;
}

BilevelPage PageOf(const Raster& r) {
    BilevelPage page;
    page.width = r.width;
    page.height = r.height;
    page.stride = static_cast<int32_t>(r.stride());
    page.planes = 1;
    page.bitsPerPixel = 1;
    page.xResolution = 204;
    page.yResolution = r.fine ? 196 : 98;
    page.pixelSense = kBlackIsOne;
    page.pixels = PixelBuffer::AllocateUnfilled(r.rows.size());
    std::memcpy(page.pixels.data(), r.rows.data(), r.rows.size());
    ClearPagePadding(page);
    return page;
}

EncodeOptions OptionsFor(const Coding& c, bool fine) {
    EncodeOptions o;
    o.coding = c.ours;
    o.bitOrder = kMsbFirst;
    o.k = fine ? 4 : 2;
    // libtiff ends a Group 3 strip without RTC (its FAXMODE_CLASSF), and
    // a Group 4 strip with EOFB; ours follows it for a like-for-like size.
    o.endOfPage = c.ours == kCodingG4;
    return o;
}

// The tags of a one-strip page; libtiff takes its Group 3 2D k from
// YResolution.
void SetPageTags(TIFF* tiff, const Raster& r, const Coding& c) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(r.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(r.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(r.height));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 204.0);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, r.fine ? 196.0 : 98.0);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, c.compression);
    if (c.compression == COMPRESSION_CCITTFAX3) TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, c.t4Options);
}

// A whole TIFF file of the page: libtiff's coding of `rows`, or `raw`
// as the strip when it is given.
bool WriteTiff(const Raster& r, const Coding& c, const std::vector<uint8_t>* raw, MemoryFile& file) {
    file = MemoryFile{};
    TiffHandle tiff = OpenMemory(file, "w");
    if (!tiff) return false;
    SetPageTags(tiff.get(), r, c);
    std::vector<uint8_t> rows = r.rows;
    const tmsize_t written =
        raw != nullptr
            ? TIFFWriteRawStrip(tiff.get(), 0, const_cast<uint8_t*>(raw->data()), static_cast<tmsize_t>(raw->size()))
            : TIFFWriteEncodedStrip(tiff.get(), 0, rows.data(), static_cast<tmsize_t>(rows.size()));
    if (written < 0) return false;
    return TIFFWriteDirectory(tiff.get()) == 1;
}

// The strip's coded bytes and, decoded by libtiff, its rows.
bool ReadTiff(MemoryFile& file, std::vector<uint8_t>* coded, std::vector<uint8_t>* rows) {
    TiffHandle tiff = OpenMemory(file, "rm");
    if (!tiff) return false;
    if (coded != nullptr) {
        uint64_t* counts = nullptr;
        if (TIFFGetField(tiff.get(), TIFFTAG_STRIPBYTECOUNTS, &counts) != 1) return false;
        coded->resize(static_cast<size_t>(counts[0]));
        if (TIFFReadRawStrip(tiff.get(), 0, coded->data(), static_cast<tmsize_t>(coded->size())) < 0) return false;
    }
    if (rows != nullptr) {
        rows->assign(static_cast<size_t>(TIFFStripSize(tiff.get())), 0);
        if (TIFFReadEncodedStrip(tiff.get(), 0, rows->data(), static_cast<tmsize_t>(rows->size())) < 0) return false;
    }
    return true;
}

bool SameRows(const Raster& r, const BilevelPage& page) {
    if (page.width != r.width || page.height != r.height) return false;
    const size_t stride = r.stride();
    for (int y = 0; y < r.height; ++y) {
        if (std::memcmp(page.Row(y), r.rows.data() + stride * static_cast<size_t>(y), stride) != 0) return false;
    }
    return true;
}

// What the two encoders made of one page, found once outside the timing.
struct Outcome {
    bool ready = false;
    std::vector<uint8_t> ours;
    std::vector<uint8_t> libtiff;
    bool oursRowsMatch = false;     // ours decodes, by FaxDecoder and by libtiff, to the raster
    bool libtiffRowsMatch = false;  // libtiff's decodes, by libtiff, to the raster
};

const Outcome& OutcomeFor(const Raster& r, const Coding& c) {
    static std::map<std::pair<const Raster*, const Coding*>, Outcome> outcomes;
    Outcome& o = outcomes[{&r, &c}];
    if (o.ready || r.rows.empty()) return o;
    o.ready = true;
    const BilevelPage page = PageOf(r);
    if (EncodePage(page, OptionsFor(c, r.fine), 0, o.ours) != kEncodeOk) return o;

    FaxDecoder d;
    BilevelPage decoded;
    if (c.ours == kCodingG4) {
        d.InitG4(o.ours.data(), static_cast<int32_t>(o.ours.size()), kMsbFirst, kG4NoOptions, kBlackIsOne, 3);
        d.SetDimensions(r.width, r.height);
        d.DecodeG4Page(decoded);
    } else {
        d.Init(o.ours.data(), static_cast<int32_t>(o.ours.size()), kMsbFirst, c.ours, kBlackIsOne);
        d.SetDimensions(r.width, r.height);
        d.DecodePage(decoded);
    }
    MemoryFile file;
    std::vector<uint8_t> rows;
    o.oursRowsMatch =
        SameRows(r, decoded) && WriteTiff(r, c, &o.ours, file) && ReadTiff(file, nullptr, &rows) && rows == r.rows;
    o.libtiffRowsMatch = WriteTiff(r, c, nullptr, file) && ReadTiff(file, &o.libtiff, &rows) && rows == r.rows;
    return o;
}

void ReportOutcome(benchmark::State& state, const Outcome& o, bool ours) {
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(ours ? o.ours.size() : o.libtiff.size());
    state.counters["rows_match"] = (ours ? o.oursRowsMatch : o.libtiffRowsMatch) ? 1 : 0;
    state.counters["identical"] = o.ours == o.libtiff ? 1 : 0;
}

void Ours(benchmark::State& state, const Raster& r, const Coding& c) {
    if (r.rows.empty()) {
        state.SkipWithError("no sample (is Ghostscript installed?)");
        return;
    }
    const Outcome& outcome = OutcomeFor(r, c);
    const BilevelPage page = PageOf(r);
    const EncodeOptions options = OptionsFor(c, r.fine);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodePage(page, options, 0, out));
        benchmark::DoNotOptimize(out.data());
    }
    ReportOutcome(state, outcome, true);
}

// One TIFF open for the whole run: rewriting strip 0 puts the new bytes
// where the last ones went, so each iteration is libtiff's coding of the
// page and the copy of its output into the memory file, nothing more.
void Libtiff(benchmark::State& state, const Raster& r, const Coding& c) {
    if (r.rows.empty()) {
        state.SkipWithError("no sample (is Ghostscript installed?)");
        return;
    }
    const Outcome& outcome = OutcomeFor(r, c);
    MemoryFile file;
    TiffHandle tiff = OpenMemory(file, "w");
    if (!tiff) {
        state.SkipWithError("TIFFClientOpen failed");
        return;
    }
    SetPageTags(tiff.get(), r, c);
    std::vector<uint8_t> rows = r.rows;
    const auto size = static_cast<tmsize_t>(rows.size());
    bool failed = false;
    for (auto _ : state) {
        failed |= TIFFWriteEncodedStrip(tiff.get(), 0, rows.data(), size) != size;
    }
    // The file holds the header and one strip, or each rewrite went to
    // its end and the figure includes growing it.
    if (failed || file.bytes.size() > outcome.libtiff.size() + 64)
        state.SkipWithError("libtiff did not rewrite the strip");
    ReportOutcome(state, outcome, false);
}

void RegisterAll() {
    for (const Coding& c : kCodings) {
        for (const char* content : {"text", "halftone", "blank"}) {
            for (int width : {1728, 2432}) {
                for (bool fine : {false, true}) {
                    const std::string name = std::string(c.name) + "/" + content + "/" + std::to_string(width) +
                                             (fine ? "/fine" : "/normal");
                    const std::string kind = content;
                    const Coding* coding = &c;
                    auto raster = [kind, width, fine]() -> const Raster& { return RasterFor(kind, width, fine); };
                    benchmark::RegisterBenchmark(("Ours/" + name).c_str(), [raster, coding](benchmark::State& st) {
                        Ours(st, raster(), *coding);
                    });
                    benchmark::RegisterBenchmark(("Libtiff/" + name).c_str(), [raster, coding](benchmark::State& st) {
                        Libtiff(st, raster(), *coding);
                    });
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    TIFFSetWarningHandler(nullptr);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Temporary());
    return 0;
}
