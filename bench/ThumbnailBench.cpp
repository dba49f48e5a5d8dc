// Thumbnails: how many pictures of A4 fine pages the worker makes per
// second, and the longest the GUI thread waits while it runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/FaxDocument.h"
#include "document/ScratchFolder.h"
#include "folderbar/FolderListing.h"
#include "folderbar/ThumbnailList.h"
#include "folderbar/ThumbnailWorker.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/TiffBuilder.h"

namespace {

using namespace quillon;

constexpr int kPages = 200;

// 200 A4 fine pages: Group 4 and Group 3 2D TIFF files, and DCX files
// when ImageMagick is there to write them.
void MakePages(const QTemporaryDir& dir) {
    // Asked once before the loop; the shell's exit status tells whether the converter is on the
    // path.
    const bool haveMagick = std::system("command -v convert-im6.q16 >/dev/null 2>&1") == 0;
    for (int i = 0; i < kPages; ++i) {
        const auto rows = testing::PatternRows(1728, 2200, static_cast<uint32_t>(i));
        const QString base = dir.filePath(QString("page%1").arg(i, 3, 10, QChar('0')));
        // The remainder picks the format: 0 gives Group 4, 1 gives Group 3 2D and 2 gives DCX.
        // Without the converter, or when it fails, remainder 2 falls through to the TIFF code
        // below and becomes Group 4, so every index still yields a page.
        if (i % 3 == 2 && haveMagick) {
            const std::string pbm = (base + ".pbm").toStdString();
            std::string header = "P4\n1728 2200\n";
            std::vector<uint8_t> bytes(header.begin(), header.end());
            for (const auto& row : rows) {
                std::vector<uint8_t> packed(216, 0);
                for (size_t x = 0; x < row.size(); ++x) {
                    // PBM packs the leftmost pixel into the highest bit: x = 10 sets 0x20 in byte
                    // 1. A row of 1728 pixels fills the 216 bytes exactly, with no padding.
                    if (row[x]) packed[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                }
                bytes.insert(bytes.end(), packed.begin(), packed.end());
            }
            testing::WriteFileBytes(pbm, bytes);
            const std::string command = "convert-im6.q16 " + pbm + " " + (base + ".dcx").toStdString();
            if (std::system(command.c_str()) == 0) continue;
        }
        testing::EncodeOptions o;
        o.scheme = i % 3 == 1 ? testing::Scheme::kG3TwoD : testing::Scheme::kG4;
        const uint16_t compression = o.scheme == testing::Scheme::kG4 ? 4 : 3;
        auto page = testing::FaxPage(1728, 2200, compression, 2200, {testing::Encode(rows, o)});
        // Group 3 alone gets this field, as its 2D coding has to be declared in the file; Group 4
        // has no 1D form to tell apart.
        if (compression == 3) page.fields.push_back({292, 4, {1}});
        testing::TiffBuilder b;
        b.AddPage(page);
        testing::WriteFileBytes((base + ".tif").toStdString(), b.Build());
    }
}

// Both benchmarks share one set of files, made by whichever asks first. `dir` must be declared
// before `made`, whose initialiser fills it; the comma expression runs MakePages once and yields
// true. The directory is removed when the statics are destroyed at exit.
QString Folder() {
    static QTemporaryDir dir;
    static const bool made = (MakePages(dir), true);
    (void)made;
    return dir.path();
}

// Open, decode and draw, as the worker does for each file.
void BM_ThumbnailPictures(benchmark::State& state) {
    const QString folder = Folder();
    const auto names = folderbar::ListFaxFiles(folder.toStdString());
    // Declared before the document that is given its paths, so it is destroyed after it.
    ScratchFolder scratch;
    FaxDocument doc;
    doc.SetTempPaths(scratch.File("p"), scratch.File("s"), scratch.File("a"));
    int64_t pictures = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            const std::string path = folder.toStdString() + "/" + name;
            // One document is reused for all files. The picture is drawn from `doc.page` straight
            // after Open, with no LoadPage between.
            doc.Open(path, ClassifyFile(path));
            benchmark::DoNotOptimize(folderbar::DrawPagePicture(doc.page, 150, 160));
            ++pictures;
        }
    }
    // Counts pictures, not iterations, as one iteration goes through the whole folder: 3 passes
    // over 200 files count as 600.
    state.counters["pictures_per_second"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThumbnailPictures)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole list on the GUI thread's event loop, with a 1 ms timer whose
// longest gap is the GUI thread's longest stall while the worker runs.
void BM_ThumbnailListStall(benchmark::State& state) {
    const QString folder = Folder();
    const auto names = folderbar::ListFaxFiles(folder.toStdString());
    double longestStall = 0;
    for (auto _ : state) {
        // A new list and new summaries for each iteration, so no pictures carry over. The list is
        // given a pointer to the summaries, so they are declared first and outlive it.
        folderbar::SummaryList summaries;
        folderbar::ThumbnailList list;
        list.SetListing(folder, &names, &summaries);
        QEventLoop loop;
        // Connected before Start, so the signal that ends the loop cannot be missed.
        QObject::connect(&list, &folderbar::ThumbnailList::picturesDone, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        qint64 last = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            // The gap includes the timer's own 1 ms: ticks at 40, 41 and 58 give gaps of 1 and 17,
            // and 17 is kept. `longestStall` lives outside the loop, so it is the maximum over the
            // whole run.
            longestStall = std::max(longestStall, static_cast<double>(now - last));
            last = now;
        });
        clock.start();
        tick.start();
        // Ticks are delivered only inside exec, so time spent in Start itself counts towards the
        // first gap.
        list.Start();
        loop.exec();
    }
    state.counters["longest_gui_stall_ms"] = longestStall;
    state.counters["pictures"] = static_cast<double>(names.size());
}
// Wall time is used because the main thread's CPU time would leave out the worker's share.
BENCHMARK(BM_ThumbnailListStall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this when the application object is built, so it has to be set first. A platform
    // already chosen in the environment is kept; otherwise the benchmark runs without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
