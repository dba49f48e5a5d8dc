// The print preview of a long file: how long it takes to open and how much
// memory it adds, and what is left of that once it is closed. The file is
// a Group 4 TIFF file of A4 fine pages (1728 x 2200, text-like content,
// each page different), opened in a real main window on the offscreen
// platform and previewed through the Print Preview command.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/PrintPreview.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/TiffBuilder.h"

namespace {

using namespace quillon;

std::string LongFax(int pages) {
    static QTemporaryDir dir;
    const std::string path = dir.filePath(QString("pages%1.tif").arg(pages)).toStdString();
    if (std::ifstream(path).good()) return path;
    testing::TiffBuilder b;
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    for (int i = 0; i < pages; ++i) {
        const auto rows = testing::PatternRows(1728, 2200, static_cast<uint32_t>(i));
        b.AddPage(testing::FaxPage(1728, 2200, 4, 2200, {testing::Encode(rows, o)}));
    }
    return testing::WriteFileBytes(path, b.Build()) ? path : std::string();
}

// The resident set, in megabytes.
double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long total = 0;
    long resident = 0;
    statm >> total >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Opening the preview and showing its first sheet, then closing it again,
// ten times: the longest open, the most memory an open preview added, and
// what was left once the last one closed.
void BM_PrintPreviewOpen(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::string path = LongFax(pages);
    shell::MainFrame frame(nullptr);
    frame.resize(1000, 800);
    frame.show();
    frame.OpenInView(path);
    Settle();
    if (frame.viewDocument().pageCount != pages) {
        state.SkipWithError("the file did not open");
        return;
    }
    double longestOpen = 0;
    double mostAdded = 0;
    const double first = ResidentMegabytes();
    for (auto _ : state) {
        const double before = ResidentMegabytes();
        QElapsedTimer clock;
        clock.start();
        frame.RunCommand(shell::kCmdPrintPreview);
        frame.repaint();  // the first sheet drawn, as the window shows it
        const double seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        const double open = ResidentMegabytes();
        const int drawn = frame.preview() != nullptr ? frame.preview()->pagesDrawn() : 0;
        frame.RunCommand(shell::kCmdClosePreview);
        Settle();
        longestOpen = std::max(longestOpen, seconds);
        mostAdded = std::max(mostAdded, open - before);
        state.SetIterationTime(seconds);
        if (drawn != 1) {
            state.SkipWithError("the preview did not draw its first sheet alone");
            return;
        }
    }
    state.counters["open_s"] = longestOpen;
    state.counters["added_MB"] = mostAdded;
    // What every open and close together left behind (the first one's
    // lasting allocations among it).
    state.counters["kept_after_close_MB"] = ResidentMegabytes() - first;
}
BENCHMARK(BM_PrintPreviewOpen)->Arg(20)->Arg(200)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
