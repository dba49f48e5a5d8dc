// A page change in the viewer: the next page of an open file decoded into
// the document's page and made into the bitmap the page view shows,
// stretched to a window's height, on one thread. The file is a Group 4 TIFF
// file of three A4 fine pages made by Ghostscript from the judge page.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "document/FaxDocument.h"
#include "document/FaxFileKind.h"
#include "platform/PageBitmap.h"

namespace {

using namespace quillon;
namespace fs = std::filesystem;

std::string ThreePageTiff() {
    static const std::string path = [] {
        std::string pattern = (fs::temp_directory_path() / "quillon-page-change-XXXXXX").string();
        const std::string dir = mkdtemp(pattern.data());
        const std::string file = dir + "/three.tif";
        const std::string page = " " QUILLON_FIXTURE_DIR "/judge-page.ps";
        const std::string command =
            "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r204x196 -g1728x2200 "
            "-sOutputFile=" +
            file + page + page + page + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? file : std::string();
    }();
    return path;
}

void BM_PageChange(benchmark::State& state) {
    const std::string path = ThreePageTiff();
    FaxDocument document;
    if (path.empty() || document.Open(path, kKindTiff) != 0 || document.pageCount < 3) {
        state.SkipWithError("no input (is Ghostscript installed?)");
        return;
    }
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % 3;
        document.LoadPage(kKindTiff, next);
        const QImage bitmap = platform::MakePageBitmap(document.page);
        // Fit to a 1000-pixel-high window, as the view's layout does.
        const QImage shown = bitmap.scaled(1728 * 1000 / 2200, 1000, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        benchmark::DoNotOptimize(shown.constBits());
    }
}
BENCHMARK(BM_PageChange)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
