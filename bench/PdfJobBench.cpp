// PDF output as a user makes it: quillon-cli convert against libtiff's
// tiff2pdf on the same file, each a whole process (wall time, start-up
// included), the two run by turns in every iteration so that both see the
// same machine. The time reported is ours; the counters give tiff2pdf's,
// the speed-up, and the sizes.
//
// Inputs, made once with Ghostscript from the judge page: 200 A4 fine pages
// as a Group 4 TIFF file (tiffg4) and as a Group 3 TIFF file (tiffg3, 1D).
//   G4:  convert x.tif -o x.pdf (the coded data goes in as it is, each page
//        decoded beside it on the idle cores for the damage report), and
//        the same with --no-check (no decoding at all), against
//        tiff2pdf; the PDF is checked against the TIFF's coded data (the sum
//        of its StripByteCounts): at most 1.02 x that plus kPageOverhead
//        bytes a page.
//   G3:  convert --g4 x.tif -o x.pdf (every page decoded and coded anew as
//        Group 4) against tiff2pdf, which keeps the Group 3 data; ours must
//        be no larger.
//   G4 in strips: the G4 file re-written by tiffcp in 128-row strips.
// Each iteration also times `cp` of the input: no tool that writes the
// input's coded data into a new file can take less, so tiff2pdf over cp
// is the most any passthrough could gain on tiff2pdf here.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "JobInputs.h"

namespace {

namespace fs = std::filesystem;

// What a page costs a PDF besides its coded data: the page, its image and
// content stream objects, their cross-reference entries, and the document's
// own objects spread over the pages.
constexpr double kPageOverhead = 600;
constexpr int kPages = 200;

const std::string& Scratch() { return quillon::bench::Scratch("quillon-pdf-jobs"); }

using quillon::bench::Run;

std::string Input(const std::string& name, const std::string& device) {
    return quillon::bench::JudgePages(Scratch(), name, device, kPages);
}

const std::string& G4Tiff() {
    static const std::string path = Input("200-pages-g4.tif", "tiffg4");
    return path;
}
// The Group 4 pages re-coded by tiffcp in strips of 128 rows, as many
// scanners write them: strips cannot be joined as coded, so both tools
// decode and code every page anew.
const std::string& G4StripTiff() {
    static const std::string path = [] {
        const std::string strips = Scratch() + "/200-pages-g4-strips.tif";
        if (G4Tiff().empty() || !Run("tiffcp -c g4 -r 128 " + G4Tiff() + " " + strips)) return std::string();
        return strips;
    }();
    return path;
}
const std::string& G3Tiff() {
    static const std::string path = Input("200-pages-g3.tif", "tiffg3");
    return path;
}

// The sum of every page's StripByteCounts.
double CodedBytes(const std::string& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return 0;
    double total = 0;
    do {
        uint64_t* counts = nullptr;
        const tstrip_t strips = TIFFNumberOfStrips(tiff);
        if (TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) == 1) {
            for (tstrip_t s = 0; s < strips; ++s) total += static_cast<double>(counts[s]);
        }
    } while (TIFFReadDirectory(tiff) == 1);
    TIFFClose(tiff);
    return total;
}

double Seconds(const std::string& command, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = ok && Run(command);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ours and tiff2pdf by turns on `input`; ours is the time reported.
void Versus(benchmark::State& state, const std::string& input, const std::string& ourOptions) {
    if (input.empty()) {
        state.SkipWithError("no input (is Ghostscript installed?)");
        return;
    }
    const std::string ours = Scratch() + "/ours.pdf";
    const std::string theirs = Scratch() + "/tiff2pdf.pdf";
    const std::string quillon = std::string(QUILLON_CLI_PATH) + " convert " + ourOptions + input + " -o " + ours;
    const std::string tiff2pdf = "tiff2pdf -o " + theirs + " " + input;
    const std::string copy = Scratch() + "/copy.tif";
    const std::string cp = "cp " + input + " " + copy;
    double ourTime = 0;
    double theirTime = 0;
    double copyTime = 0;
    bool ok = true;
    for (auto _ : state) {
        fs::remove(ours);
        fs::remove(theirs);
        fs::remove(copy);
        const double t = Seconds(quillon, ok);
        theirTime += Seconds(tiff2pdf, ok);
        copyTime += Seconds(cp, ok);
        ourTime += t;
        state.SetIterationTime(t);
    }
    if (!ok) {
        state.SkipWithError("a conversion failed (is tiff2pdf installed?)");
        return;
    }
    const double iterations = static_cast<double>(state.iterations());
    const double ourBytes = static_cast<double>(fs::file_size(ours));
    const double theirBytes = static_cast<double>(fs::file_size(theirs));
    const double coded = CodedBytes(input);
    state.counters["tiff2pdf_ms"] = 1000 * theirTime / iterations;
    state.counters["speedup"] = theirTime / ourTime;
    state.counters["cp_ms"] = 1000 * copyTime / iterations;
    state.counters["tiff2pdf_over_cp"] = theirTime / copyTime;
    state.counters["pdf_bytes"] = ourBytes;
    state.counters["tiff2pdf_bytes"] = theirBytes;
    state.counters["coded_bytes"] = coded;
    state.counters["size_over_tiff2pdf"] = ourBytes / theirBytes;
    state.counters["size_over_coded"] = ourBytes / coded;
    state.counters["overhead_per_page"] = (ourBytes - coded) / kPages;
    state.counters["within_bound"] = ourBytes <= 1.02 * coded + kPageOverhead * kPages ? 1 : 0;
}

void BM_G4TiffToPdf_QuillonVsTiff2pdf(benchmark::State& s) { Versus(s, G4Tiff(), ""); }
// The pages go in unread: no decoding for the damage report.
void BM_G4TiffToPdfNoCheck_QuillonVsTiff2pdf(benchmark::State& s) { Versus(s, G4Tiff(), "--no-check "); }
void BM_G3TiffToPdfG4_QuillonVsTiff2pdf(benchmark::State& s) { Versus(s, G3Tiff(), "--g4 "); }
void BM_G4StripsToPdf_QuillonVsTiff2pdf(benchmark::State& s) { Versus(s, G4StripTiff(), ""); }

#define QUILLON_PDF_JOB(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15)
QUILLON_PDF_JOB(BM_G4TiffToPdf_QuillonVsTiff2pdf);
QUILLON_PDF_JOB(BM_G4TiffToPdfNoCheck_QuillonVsTiff2pdf);
QUILLON_PDF_JOB(BM_G3TiffToPdfG4_QuillonVsTiff2pdf);
QUILLON_PDF_JOB(BM_G4StripsToPdf_QuillonVsTiff2pdf);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    fs::remove_all(Scratch());
    return 0;
}
