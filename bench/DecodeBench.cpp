// FaxDecoder against libtiff on the same coded pages, with the time to
// write a page raster of the same size as the floor.
//
// Pages come from Ghostscript (the judge page for text, a halftoned page
// for dense content, a nearly blank page) in every CCITT coding, at 1728
// and 2432 pixels, normal and fine resolution. Each benchmark reports
// pages per second; the libtiff ones decode the same strip with
// TIFFReadEncodedStrip.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codec/BilevelPage.h"
#include "codec/FaxDecoder.h"

namespace {

using namespace quillon;

// Lets a unique_ptr own a libtiff handle, so that each return path closes the file.
struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

// One coded page as libtiff reads it back from Ghostscript's file. An empty `coded` marks a sample
// that could not be made.
struct Sample {
    std::string tiffPath;
    std::vector<uint8_t> coded;
    int coding = 0;
    int width = 0;
    int height = 0;
};

// The folder is made on the first call and its name kept for the later ones, so that all samples
// and PostScript files share it. mkdtemp writes the final name over the X's in place, hence the
// local, modifiable string.
std::string Temporary() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
        return std::string(mkdtemp(pattern.data()));
    }();
    return dir;
}

// The PostScript for each content kind.
std::string ContentFile(const std::string& content) {
    if (content == "text") return QUILLON_FIXTURE_DIR "/judge-page.ps";
    const std::string path = Temporary() + "/" + content + ".ps";
    // The PostScript depends on the content kind alone, so one file serves every device, width and
    // resolution.
    if (std::filesystem::exists(path)) return path;
    std::string ps;
    if (content == "halftone") {
        // Ten bands, each 80 points high, go from black towards white: i = 3 fills y 240 to 320 at
        // gray 0.3. Lines of small gray text, 12 points apart, are then drawn over them.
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

// Maps the file's tags to the decoder's coding constant. Any compression other than the two tested
// first is taken as Group 3, where the options tag tells 2D from 1D; `options` starts at 0, so an
// absent tag reads as 1D.
int CodingOf(TIFF* tiff) {
    uint16_t compression = 0;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_CCITTRLE) return kCodingMhByteAligned;
    if (compression == COMPRESSION_CCITTFAX4) return kCodingG4;
    uint32_t options = 0;
    TIFFGetField(tiff, TIFFTAG_GROUP3OPTIONS, &options);
    return (options & GROUP3OPT_2DENCODING) ? kCodingG3TwoD : kCodingG3OneD;
}

// Makes a sample on first request and then serves it from the map, under a key such as
// "tiffg4text1728f". A failed sample is stored too, so Ghostscript is not run again for it. The
// returned reference stays good as others are added, since std::map does not move its elements.
const Sample& SampleFor(const std::string& device, const std::string& content, int width, bool fine) {
    static std::map<std::string, Sample> samples;
    const std::string key = device + content + std::to_string(width) + (fine ? "f" : "n");
    auto it = samples.find(key);
    if (it != samples.end()) return it->second;
    Sample s;
    s.tiffPath = Temporary() + "/" + key + ".tif";
    // Both heights cover the same length of paper: 2200 rows at 196 dpi and 1100 at 98 are each
    // about 11.2 inches.
    const int height = fine ? 2200 : 1100;
    // MaxStripSize=0 puts the whole page into one strip; the code here and in Libtiff reads strip
    // 0 only.
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=" + device + " -r204x" +
                                (fine ? "196" : "98") + " -g" + std::to_string(width) + "x" + std::to_string(height) +
                                " -dMaxStripSize=0 -sOutputFile=" + s.tiffPath + " " + ContentFile(content) +
                                " >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
        std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(s.tiffPath.c_str(), "r"));
        if (tiff) {
            uint32_t w = 0, h = 0;
            TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &w);
            TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &h);
            // libtiff owns this array, so it is not freed here and must be read before the handle
            // closes.
            uint64_t* counts = nullptr;
            TIFFGetField(tiff.get(), TIFFTAG_STRIPBYTECOUNTS, &counts);
            s.coded.resize(static_cast<size_t>(counts[0]));
            TIFFReadRawStrip(tiff.get(), 0, s.coded.data(), static_cast<tmsize_t>(s.coded.size()));
            s.coding = CodingOf(tiff.get());
            s.width = static_cast<int>(w);
            s.height = static_cast<int>(h);
        }
    }
    return samples.emplace(key, std::move(s)).first->second;
}

// The caller obtains the sample before this runs, so Ghostscript's work stays outside the timing.
// Each iteration starts a new decoder, so its set-up is timed, while `page` is kept from one
// iteration to the next.
void Ours(benchmark::State& state, const Sample& s) {
    if (s.coded.empty()) {
        state.SkipWithError("no sample (is Ghostscript installed?)");
        return;
    }
    BilevelPage page;
    for (auto _ : state) {
        FaxDecoder d;
        // Group 4 has its own init and decode calls; the other codings share one pair and are told
        // apart by the argument to Init. Either way the dimensions are set between the two.
        if (s.coding == kCodingG4) {
            d.InitG4(s.coded.data(), static_cast<int32_t>(s.coded.size()), 1, kG4NoOptions, 0, 3);
            d.SetDimensions(s.width, s.height);
            benchmark::DoNotOptimize(d.DecodeG4Page(page));
        } else {
            d.Init(s.coded.data(), static_cast<int32_t>(s.coded.size()), 1, static_cast<uint8_t>(s.coding), 0);
            d.SetDimensions(s.width, s.height);
            benchmark::DoNotOptimize(d.DecodePage(page));
        }
    }
    // kIsRate divides the count by the measured time: 500 iterations in 2 seconds report 250.
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The file is opened and the row buffer allocated once, before the loop, so that an iteration
// holds just the decoding of strip 0.
void Libtiff(benchmark::State& state, const Sample& s) {
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(s.tiffPath.c_str(), "r"));
    if (!tiff) {
        state.SkipWithError("no sample");
        return;
    }
    std::vector<uint8_t> rows(static_cast<size_t>(TIFFStripSize(tiff.get())));
    for (auto _ : state) {
        benchmark::DoNotOptimize(TIFFReadEncodedStrip(tiff.get(), 0, rows.data(), static_cast<tmsize_t>(rows.size())));
    }
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Writing the raster alone: what no decoder can beat.
void Floor(benchmark::State& state, const Sample& s) {
    // Rows are rounded up to whole bytes: 1728 pixels take 216 bytes, so a fine page of 2200 rows
    // is 475,200 bytes.
    std::vector<uint8_t> rows(static_cast<size_t>((s.width + 7) / 8) * static_cast<size_t>(s.height));
    for (auto _ : state) {
        std::memset(rows.data(), 0xFF, rows.size());
        benchmark::ClobberMemory();
    }
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Registers both decoders for each mix of coding, content, width and resolution. No page is made
// here: the lambdas call SampleFor when a benchmark runs, so a filtered run makes only the samples
// it needs.
void RegisterAll() {
    struct Kind {
        const char* device;
        const char* name;
    };
    for (const Kind& k :
         {Kind{"tiffg4", "G4"}, Kind{"tiffg32d", "G3_2D"}, Kind{"tiffg3", "G3_1D"}, Kind{"tiffcrle", "MH"}}) {
        for (const char* content : {"text", "halftone", "blank"}) {
            for (int width : {1728, 2432}) {
                for (bool fine : {false, true}) {
                    const std::string name = std::string(k.name) + "/" + content + "/" + std::to_string(width) +
                                             (fine ? "/fine" : "/normal");
                    const std::string device = k.device;
                    const std::string c = content;
                    // The captures are copies because the lambda outlives this loop. The return
                    // type is spelled out, as a deduced one would copy the whole sample.
                    auto sample = [device, c, width, fine]() -> const Sample& {
                        return SampleFor(device, c, width, fine);
                    };
                    benchmark::RegisterBenchmark(("Ours/" + name).c_str(),
                                                 [sample](benchmark::State& st) { Ours(st, sample()); });
                    benchmark::RegisterBenchmark(("Libtiff/" + name).c_str(),
                                                 [sample](benchmark::State& st) { Libtiff(st, sample()); });
                    // The floor depends on the raster's size alone, so one coding and one content
                    // kind are enough, giving four floors.
                    if (k.name == std::string("G4") && std::string(content) == "text") {
                        benchmark::RegisterBenchmark(
                            ("Floor/" + std::to_string(width) + (fine ? "/fine" : "/normal")).c_str(),
                            [sample](benchmark::State& st) { Floor(st, sample()); });
                    }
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
    // This comes after the runs because the Libtiff benchmarks open their files in this folder.
    std::filesystem::remove_all(Temporary());
    return 0;
}
