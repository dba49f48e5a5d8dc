// Whole jobs as a user runs them: quillon-cli against libtiff's tools on the
// same input, each as a whole process (wall time, start-up included).
//
// Inputs, made once with Ghostscript from the judge page: a 200-page Group 4
// TIFF file of A4 fine pages, and a 50-page raw Group 3 file of the same
// pages (Ghostscript's faxg3 device: 1D, EOL before each line).
//   TIFF: quillon-cli render --all (every page to PBM), against tiffcp -c
//         none (every page decoded into an uncompressed TIFF). A TIFF file
//         needs no conversion, and quillon-cli convert refuses it.
//   raw:  quillon-cli convert (detection, decoding, a Group 3 TIFF) and
//         render --all, against fax2tiff (decoding and re-encoding).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "JobInputs.h"

namespace {

namespace fs = std::filesystem;

const std::string& Scratch() { return quillon::bench::Scratch("quillon-jobs"); }

using quillon::bench::Run;

std::string Input(const std::string& name, const std::string& device, int copies) {
    return quillon::bench::JudgePages(Scratch(), name, device, copies);
}

const std::string& ManyPageTiff() {
    static const std::string path = Input("200-pages.tif", "tiffg4", 200);
    return path;
}
const std::string& RawG3() {
    static const std::string path = Input("50-pages.g3", "faxg3", 50);
    return path;
}

void Job(benchmark::State& state, const std::string& input, const std::string& command) {
    if (input.empty()) {
        state.SkipWithError("no input (is Ghostscript installed?)");
        return;
    }
    const std::string out = Scratch() + "/out";
    for (auto _ : state) {
        fs::remove_all(out);
        fs::create_directory(out);
        if (!Run(command)) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
    }
}

const std::string kCli = QUILLON_CLI_PATH;

void BM_TiffRenderAll_Quillon(benchmark::State& s) {
    Job(s, ManyPageTiff(), kCli + " render --all " + ManyPageTiff() + " -o " + Scratch() + "/out/page.pbm");
}
void BM_TiffDecode_Tiffcp(benchmark::State& s) {
    Job(s, ManyPageTiff(), "tiffcp -c none " + ManyPageTiff() + " " + Scratch() + "/out/plain.tif");
}
void BM_RawConvert_Quillon(benchmark::State& s) {
    Job(s, RawG3(), kCli + " convert " + RawG3() + " -o " + Scratch() + "/out/raw.tif");
}
void BM_RawRenderAll_Quillon(benchmark::State& s) {
    Job(s, RawG3(), kCli + " render --all " + RawG3() + " -o " + Scratch() + "/out/page.pbm");
}
void BM_RawConvert_Fax2tiff(benchmark::State& s) {
    Job(s, RawG3(), "fax2tiff -M -o " + Scratch() + "/out/raw.tif " + RawG3());
}

#define QUILLON_JOB(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
QUILLON_JOB(BM_TiffRenderAll_Quillon);
QUILLON_JOB(BM_TiffDecode_Tiffcp);
QUILLON_JOB(BM_RawConvert_Quillon);
QUILLON_JOB(BM_RawRenderAll_Quillon);
QUILLON_JOB(BM_RawConvert_Fax2tiff);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    fs::remove_all(Scratch());
    return 0;
}
