// Thumbnails: how many pictures of A4 fine pages the worker makes per
// second, the longest the GUI thread waits while it runs, and what a
// folder of 2000 files at the large size makes the viewer hold.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "folderbar/FolderBar.h"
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
    ScratchFolder scratch;
    FaxDocument doc;
    doc.SetScratchFolder(scratch);
    int64_t pictures = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            const std::string path = folder.toStdString() + "/" + name;
            doc.Open(path, ClassifyFile(path));
            benchmark::DoNotOptimize(folderbar::DrawPagePicture(doc.page, 150, 160));
            ++pictures;
        }
    }
    state.counters["pictures_per_second"] =
        benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThumbnailPictures)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole list on the GUI thread's event loop, with a 1 ms timer whose
// longest gap is the GUI thread's longest stall while the worker runs.
void BM_ThumbnailListStall(benchmark::State& state) {
    const QString folder = Folder();
    const auto names = folderbar::ListFaxFiles(folder.toStdString());
    double longestStall = 0;
    for (auto _ : state) {
        folderbar::SummaryList summaries;
        folderbar::ThumbnailList list;
        // Every picture drawn from its file: the cache has its own bench.
        list.SetCacheRoot(QString());
        list.SetListing(folder, &names, &summaries);
        QEventLoop loop;
        QObject::connect(&list, &folderbar::ThumbnailList::picturesDone, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        qint64 last = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longestStall = std::max(longestStall, static_cast<double>(now - last));
            last = now;
        });
        clock.start();
        tick.start();
        list.Start();
        loop.exec();
    }
    state.counters["longest_gui_stall_ms"] = longestStall;
    state.counters["pictures"] = static_cast<double>(names.size());
}
BENCHMARK(BM_ThumbnailListStall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// ---- a large folder at the large size ---------------------------------

constexpr int kLargeFolderFiles = 2000;
constexpr int64_t kLargeFolderBudgetBytes = int64_t{400} << 20;

int64_t StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, n, field) == 0) return std::stoll(line.substr(n)) * 1024;
    }
    return -1;
}

// Resets the kernel's peak-RSS mark (Linux 4.0 on), so that the peak read
// afterwards is this phase's; false when it could not.
bool ResetPeakRss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5" << std::flush;
    return static_cast<bool>(clear);
}

// 2000 A4 fine pages, Group 4: eight different pages, each written 250
// times, so that the folder is quick to make and every file still costs
// a whole decoding.
QString LargeFolder() {
    static QTemporaryDir dir;
    static const bool made = [] {
        std::vector<std::vector<uint8_t>> files;
        for (uint32_t seed = 0; seed < 8; ++seed) {
            testing::EncodeOptions o;
            o.scheme = testing::Scheme::kG4;
            testing::TiffBuilder b;
            b.AddPage(
                testing::FaxPage(1728, 2200, 4, 2200, {testing::Encode(testing::PatternRows(1728, 2200, seed), o)}));
            files.push_back(b.Build());
        }
        for (int i = 0; i < kLargeFolderFiles; ++i) {
            const QString name = dir.filePath(QString("fax%1.tif").arg(i, 4, 10, QChar('0')));
            testing::WriteFileBytes(name.toStdString(), files[static_cast<size_t>(i) % files.size()]);
        }
        return true;
    }();
    (void)made;
    return dir.path();
}

// Runs the event loop until every item in view shows its picture.
void WaitForShownPictures(folderbar::ThumbnailList& list) {
    const QRgb frame = qRgb(201, 201, 201);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const auto shown = list.ShownItems();
        bool all = shown.last >= shown.first;
        for (int i = shown.first; all && i <= shown.last; ++i) all = list.Picture(i).pixel(0, 0) == frame;
        if (all) return;
    }
}

// The folder bar as the user has it: a 1280 x 1024 window, the large
// size, every picture drawn, then the list scrolled to its end and back
// a screenful at a time. The peak resident size of the whole process
// over all that must stay under 400 MB; without a bound on the pictures
// it is past 2 GB. Then another folder is chosen, and what stays is
// measured too.
void BM_LargeFolderMemory(benchmark::State& state) {
    const QString folder = LargeFolder();
    const auto names = folderbar::ListFaxFiles(folder.toStdString());
    const std::vector<std::string> none;
    double peak = 0, growth = 0, afterLeaving = 0, kept = 0, keptMb = 0;
    bool peakReset = false;
    for (auto _ : state) {
        folderbar::SummaryList summaries;
        folderbar::FolderBar bar;
        bar.list()->SetCacheRoot(QString());
        bar.resize(1280, 1024);
        bar.show();
        QCoreApplication::processEvents();
        peakReset = ResetPeakRss();
        const int64_t before = StatusBytes("VmRSS:");
        bar.SetListing(folder.toStdString(), names, &summaries);
        folderbar::ThumbnailList& list = *bar.list();
        QEventLoop loop;
        QObject::connect(&list, &folderbar::ThumbnailList::picturesDone, &loop, &QEventLoop::quit);
        bar.SetCellSize(470, 480);
        loop.exec();
        QScrollBar* scroll = list.verticalScrollBar();
        for (int at = 0; at <= scroll->maximum(); at += scroll->pageStep()) {
            scroll->setValue(at);
            WaitForShownPictures(list);
        }
        for (int at = scroll->maximum(); at >= 0; at -= scroll->pageStep()) {
            scroll->setValue(at);
            WaitForShownPictures(list);
        }
        kept = list.KeptPictures();
        keptMb = static_cast<double>(list.KeptBytes()) / (1 << 20);
        peak = static_cast<double>(StatusBytes("VmHWM:"));
        growth = peak - static_cast<double>(before);
        bar.SetListing(folder.toStdString(), none, &summaries);
        bar.Start();
        QCoreApplication::processEvents();
        afterLeaving = static_cast<double>(StatusBytes("VmRSS:") - before);
    }
    const double mb = 1 << 20;
    state.counters["files"] = static_cast<double>(names.size());
    state.counters["peak_rss_MB"] = peak / mb;
    state.counters["peak_growth_MB"] = growth / mb;
    state.counters["pictures_kept"] = kept;
    state.counters["pictures_kept_MB"] = keptMb;
    state.counters["rss_growth_after_leaving_MB"] = afterLeaving / mb;
    if (!peakReset) state.SetLabel("peak not reset: the process's peak so far");
    if (peak >= static_cast<double>(kLargeFolderBudgetBytes)) state.SkipWithError("peak RSS over the 400 MB budget");
}
BENCHMARK(BM_LargeFolderMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// ---- the thumbnail cache shared with file managers ---------------------

// Milliseconds from choosing the folder until every one of its pictures
// has arrived, in a 1280 x 1024 folder bar.
double TimeWholeFolder(const QString& folder, const std::vector<std::string>& names, const QString& cacheRoot,
                       int cellWidth, int cellHeight) {
    folderbar::SummaryList summaries;
    folderbar::FolderBar bar;
    bar.list()->SetCacheRoot(cacheRoot);
    bar.resize(1280, 1024);
    bar.show();
    QCoreApplication::processEvents();
    bar.SetListing(folder.toStdString(), names, &summaries);
    QEventLoop loop;
    QObject::connect(bar.list(), &folderbar::ThumbnailList::picturesDone, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    bar.SetCellSize(cellWidth, cellHeight);
    loop.exec();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// 2000 files at the size the argument names (0 small, 1 normal, 2 large):
// the first visit decodes every file and fills an empty cache, the
// revisit finds every picture there. Each phase is timed once per
// iteration, the cache emptied between iterations.
void BM_FolderCacheVisits(benchmark::State& state) {
    static const int kCells[3][2] = {{150, 160}, {260, 270}, {470, 480}};
    const int* cell = kCells[state.range(0)];
    const QString folder = LargeFolder();
    const auto names = folderbar::ListFaxFiles(folder.toStdString());
    double first = 0, again = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        QTemporaryDir cache;
        const QString root = cache.filePath("thumbnails");
        first += TimeWholeFolder(folder, names, root, cell[0], cell[1]);
        again += TimeWholeFolder(folder, names, root, cell[0], cell[1]);
        ++runs;
    }
    state.counters["files"] = static_cast<double>(names.size());
    state.counters["first_visit_ms"] = first / static_cast<double>(runs);
    state.counters["revisit_ms"] = again / static_cast<double>(runs);
    if (again / static_cast<double>(runs) > 1000) state.SetLabel("revisit over the 1 s budget");
}
BENCHMARK(BM_FolderCacheVisits)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The same visit with no cache at all: what filling the cache adds to a
// first visit.
void BM_FolderVisitWithoutCache(benchmark::State& state) {
    static const int kCells[3][2] = {{150, 160}, {260, 270}, {470, 480}};
    const int* cell = kCells[state.range(0)];
    const QString folder = LargeFolder();
    const auto names = folderbar::ListFaxFiles(folder.toStdString());
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        total += TimeWholeFolder(folder, names, QString(), cell[0], cell[1]);
        ++runs;
    }
    state.counters["visit_ms"] = total / static_cast<double>(runs);
}
BENCHMARK(BM_FolderVisitWithoutCache)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
