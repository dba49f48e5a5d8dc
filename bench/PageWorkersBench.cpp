// The pages of one file decoded one by one against on every core: each
// job a whole quillon-cli process (wall time, start-up included), run
// with QUILLON_PAGE_WORKERS=1 and without it (a worker per core, at most
// one per page).
//
// Inputs, made once with Ghostscript from the judge page: 20 A4 fine
// pages as a Group 4 TIFF file and as a Group 3 2D one.
//   render --all        every page of the Group 4 file to PBM
//   convert --rotate 90 the Group 4 file to PDF, each page decoded,
//                       turned and coded anew
//   convert --g4        the Group 3 2D file to PDF, each page decoded and
//                       coded anew as Group 4 (a Group 4 file's pages
//                       would pass through undecoded)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "JobInputs.h"

namespace {

namespace fs = std::filesystem;

const std::string& Scratch() { return quillon::bench::Scratch("quillon-page-workers"); }

const std::string& G4Pages() {
    static const std::string path = quillon::bench::JudgePages(Scratch(), "20-pages-g4.tif", "tiffg4", 20);
    return path;
}
const std::string& G32dPages() {
    static const std::string path = quillon::bench::JudgePages(Scratch(), "20-pages-g32d.tif", "tiffg32d", 20);
    return path;
}

const std::string kCli = QUILLON_CLI_PATH;

// `arguments` run on `input` with `workers` ("1", or empty for every core).
void Job(benchmark::State& state, const std::string& input, const std::string& arguments, const std::string& workers) {
    if (input.empty()) {
        state.SkipWithError("no input (is Ghostscript installed?)");
        return;
    }
    const std::string out = Scratch() + "/out";
    const std::string command = (workers.empty() ? "" : "QUILLON_PAGE_WORKERS=" + workers + " ") + kCli + " " +
                                arguments + " " + input + " -o " + out + "/";
    for (auto _ : state) {
        fs::remove_all(out);
        fs::create_directory(out);
        if (!quillon::bench::Run(command + (arguments.rfind("render", 0) == 0 ? "page.pbm" : "out.pdf"))) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
    }
}

void BM_RenderAll_OneByOne(benchmark::State& s) { Job(s, G4Pages(), "render --all", "1"); }
void BM_RenderAll_Parallel(benchmark::State& s) { Job(s, G4Pages(), "render --all", ""); }
void BM_RotateToPdf_OneByOne(benchmark::State& s) { Job(s, G4Pages(), "convert --rotate 90", "1"); }
void BM_RotateToPdf_Parallel(benchmark::State& s) { Job(s, G4Pages(), "convert --rotate 90", ""); }
void BM_G4Pdf_OneByOne(benchmark::State& s) { Job(s, G32dPages(), "convert --g4", "1"); }
void BM_G4Pdf_Parallel(benchmark::State& s) { Job(s, G32dPages(), "convert --g4", ""); }

#define QUILLON_JOB(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)
QUILLON_JOB(BM_RenderAll_OneByOne);
QUILLON_JOB(BM_RenderAll_Parallel);
QUILLON_JOB(BM_RotateToPdf_OneByOne);
QUILLON_JOB(BM_RotateToPdf_Parallel);
QUILLON_JOB(BM_G4Pdf_OneByOne);
QUILLON_JOB(BM_G4Pdf_Parallel);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    fs::remove_all(Scratch());
    return 0;
}
