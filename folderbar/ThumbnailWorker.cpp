#include "folderbar/ThumbnailWorker.h"

#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

#include "codec/GreyScale.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"

namespace quillon::folderbar {

namespace {

// The same colour as the placeholder in ThumbnailList::Start, so change both together.
const QColor kPictureBackground(232, 232, 210);
const QColor kPictureFrame(201, 201, 201);
const QColor kPageFrame(128, 128, 128);

QImage BlankPicture(int w, int h) {
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(kPictureBackground);
    QPainter painter(&picture);
    painter.setPen(kPictureFrame);
    painter.drawRect(0, 0, w - 1, h - 1);
    return picture;
}

// Area averaging has no stop request inside it: pages larger than this
// are drawn by "black wins", which has, and are not stored in the cache.
constexpr int64_t kLargestAveragedPage = int64_t{64} << 20;

bool Averageable(const BilevelPage& page) { return int64_t{page.width} * page.height <= kLargestAveragedPage; }

void DrawPageFrame(QImage& picture, const PageRect& r) {
    // The frame runs from (x - 1, y - 1) to (x + w + 2, y + h + 2), exclusive.
    QPainter painter(&picture);
    painter.setPen(kPageFrame);
    painter.drawRect(r.x - 1, r.y - 1, r.width + 2, r.height + 2);
}

// Grey bytes, `stride` a row, into the cell at `r`.
void PutGreyRows(QImage& picture, const PageRect& r, const uint8_t* grey, qsizetype stride) {
    const int h = picture.height();
    const int w = picture.width();
    for (int y = 0; y < r.height && r.y + y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(r.y + y));
        const uint8_t* source = grey + y * stride;
        for (int x = 0; x < r.width && r.x + x < w; ++x) row[r.x + x] = qRgb(source[x], source[x], source[x]);
    }
}

// "Black wins" over a grey picture: a target pixel is black when any
// source pixel it covers holds black at all. An averaged pixel is short
// of white exactly when some page pixel under it is black; a few levels
// of slack allow for other programs' smoothing.
constexpr uint8_t kNearWhite = 250;

QImage ReduceGreyBlackWins(const QImage& grey, int width, int height) {
    QImage out(width, height, QImage::Format_Grayscale8);
    const int64_t sw = grey.width();
    const int64_t sh = grey.height();
    for (int y = 0; y < height; ++y) {
        const int y0 = static_cast<int>(y * sh / height);
        const int y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sh / height));
        uint8_t* target = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int x0 = static_cast<int>(x * sw / width);
            const int x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sw / width));
            uint8_t darkest = 255;
            for (int sy = y0; sy < y1 && sy < sh; ++sy) {
                const uint8_t* row = grey.constScanLine(sy);
                for (int sx = x0; sx < x1 && sx < sw; ++sx) darkest = std::min(darkest, row[sx]);
            }
            target[x] = darkest <= kNearWhite ? 0 : 255;
        }
    }
    return out;
}

QImage GreyToImage(const GreyImage& grey) {
    QImage image(grey.width, grey.height, QImage::Format_Grayscale8);
    for (int32_t y = 0; y < grey.height; ++y) {
        std::memcpy(image.scanLine(y), grey.Row(y), static_cast<size_t>(grey.width));
    }
    return image;
}

std::string StoredSummary(const ThumbnailCache::Entry& entry) {
    if (!entry.summary.isEmpty()) return entry.summary.toStdString();
    // Another program's thumbnail: what it says, a bilevel page.
    BilevelPage page;
    page.width = entry.imageWidth;
    page.height = entry.imageHeight;
    page.bitsPerPixel = 1;
    return ItemSummary(std::max(1, entry.pageCount), &page);
}

}  // namespace

static QImage InvalidDataPicture(int w, int h) {
    return DrawTextPicture({{QPoint(18, h / 2), QCoreApplication::translate("ThumbnailWorker", "Invaid fax data")}}, w,
                           h);
}

// Helper threads that read the cache for the files the worker comes to
// next, a few files ahead of it: a revisited folder is all cache reads,
// PNG decoding that spreads over cores, while the worker still hands the
// pictures over in order. Misses come back empty and the worker decodes.
class CachePrefetch {
public:
    CachePrefetch(const ThumbnailWorker& worker, const std::atomic<bool>& stop, int threads)
        : worker_(worker), stop_(stop), slots_(worker.job_.names.size()) {
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
    }
    ~CachePrefetch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        for (auto& t : threads_) t.join();
    }
    // Item `index`'s lookup, once a helper has made it; nothing on a miss
    // or a stop request. Items are taken in ascending order.
    std::optional<CachedPicture> Take(int index) {
        const auto at = static_cast<size_t>(index);
        std::unique_lock<std::mutex> lock(mutex_);
        if (at >= slots_.size()) return std::nullopt;
        // The stop request comes without a notification: looked at often.
        while (!slots_[at].done && !stop_) changed_.wait_for(lock, std::chrono::milliseconds(10));
        std::optional<CachedPicture> result = std::move(slots_[at].picture);
        slots_[at].picture.reset();
        taken_ = std::max(taken_, at + 1);
        lock.unlock();
        changed_.notify_all();
        return result;
    }

private:
    // Pictures made ahead and not yet taken, at most: each is a cell's
    // worth of pixels.
    static constexpr size_t kAhead = 32;

    struct Slot {
        bool done = false;
        std::optional<CachedPicture> picture;
    };

    void Work() {
        for (;;) {
            size_t at = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                while (!ended_ && !stop_ && next_ < slots_.size() && next_ >= taken_ + kAhead) {
                    changed_.wait_for(lock, std::chrono::milliseconds(10));
                }
                if (ended_ || stop_ || next_ >= slots_.size()) return;
                at = next_++;
            }
            std::optional<CachedPicture> picture = worker_.LookUpCache(worker_.PathOf(static_cast<int>(at)));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slots_[at].picture = std::move(picture);
                slots_[at].done = true;
            }
            changed_.notify_all();
        }
    }

    const ThumbnailWorker& worker_;
    const std::atomic<bool>& stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    size_t next_ = 0;
    size_t taken_ = 0;
    bool ended_ = false;
    std::vector<std::thread> threads_;
};

// A thread that encodes and writes cache entries: PNG encoding takes as
// long as drawing the picture, and the user waits for pictures, not for
// the cache. At most kQueued entries wait (a few hundred KB each); the
// worker waits for room beyond that. Entries still waiting at a stop
// request are dropped: the next visit makes them.
class CacheWriter {
public:
    CacheWriter(const ThumbnailCache& cache, const std::atomic<bool>& stop)
        : cache_(cache), stop_(stop), thread_([this] { Work(); }) {}
    ~CacheWriter() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void Add(QString path, int box, ThumbnailCache::Entry entry) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (queue_.size() >= kQueued && !stop_) changed_.wait_for(lock, std::chrono::milliseconds(10));
        if (stop_) return;
        queue_.push_back({std::move(path), box, std::move(entry)});
        lock.unlock();
        changed_.notify_all();
    }

private:
    static constexpr size_t kQueued = 16;
    struct Job {
        QString path;
        int box;
        ThumbnailCache::Entry entry;
    };

    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                while (queue_.empty() && !ended_ && !stop_) changed_.wait_for(lock, std::chrono::milliseconds(10));
                if (stop_ || queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            changed_.notify_all();
            cache_.Store(job.path, job.box, job.entry);
        }
    }

    const ThumbnailCache& cache_;
    const std::atomic<bool>& stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    bool ended_ = false;
    std::thread thread_;
};

int ThumbnailBox(int cellWidth, int cellHeight) { return std::max(1, std::max(cellWidth, cellHeight) - 12); }

QImage DrawGreyPagePicture(const BilevelPage& page, int w, int h) {
    QImage picture = BlankPicture(w, h);
    const PageRect r = FitPageInCell(w, h, page.width, page.height);
    const GreyImage grey = AverageToGrey(page, r.width, r.height);
    if (grey.empty()) return picture;
    PutGreyRows(picture, r, grey.pixels.data(), grey.width);
    DrawPageFrame(picture, r);
    return picture;
}

QImage DrawStoredPicture(const QImage& thumbnail, int pageWidth, int pageHeight, int w, int h, bool greyLevels) {
    QImage picture = BlankPicture(w, h);
    if (thumbnail.isNull()) return picture;
    if (pageWidth <= 0 || pageHeight <= 0) {
        pageWidth = thumbnail.width();
        pageHeight = thumbnail.height();
    }
    const PageRect r = FitPageInCell(w, h, pageWidth, pageHeight);
    if (r.width <= 0 || r.height <= 0) return picture;
    const QImage grey = thumbnail.convertToFormat(QImage::Format_Grayscale8);
    // Qt's smooth reduction averages the area each target pixel covers.
    const QImage placed = greyLevels ? grey.scaled(r.width, r.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     : ReduceGreyBlackWins(grey, r.width, r.height);
    PutGreyRows(picture, r, placed.constBits(), placed.bytesPerLine());
    DrawPageFrame(picture, r);
    return picture;
}

void DrawPageCountBadge(QImage& picture, int pageCount) {
    if (pageCount <= 1) return;
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    const QString text = QString::number(pageCount);
    const QFontMetrics metrics(font);
    const int width = std::max(metrics.height(), metrics.horizontalAdvance(text) + 8);
    const QRect badge(picture.width() - width - 3, 3, width, metrics.height());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 90, 170));
    painter.drawRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
}

QImage DrawPagePicture(const BilevelPage& page, int w, int h, const CancelFlag* cancel) {
    QImage picture = BlankPicture(w, h);
    const PageRect r = FitPageInCell(w, h, page.width, page.height);
    const std::vector<uint8_t> pixels = ReduceBlackWins(page, r.width, r.height, cancel);
    if (pixels.empty()) return picture;
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < r.height && r.y + y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(r.y + y));
        const uint8_t* source = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(r.width);
        for (int x = 0; x < r.width && r.x + x < w; ++x) row[r.x + x] = source[x] ? black : white;
    }
    DrawPageFrame(picture, r);
    return picture;
}

QImage DrawTextPicture(const std::vector<std::pair<QPoint, QString>>& lines, int w, int h) {
    QImage picture = BlankPicture(w, h);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    const QFontMetrics metrics(painter.font());
    // drawText places the baseline; adding the ascent lets callers give the top of the text.
    for (const auto& [at, text] : lines) painter.drawText(at + QPoint(0, metrics.ascent()), text);
    return picture;
}

ThumbnailWorker::ThumbnailWorker(ThumbnailJob job, std::function<void(int, QImage)> deliver,
                                 std::function<void(QString)> fail)
    : job_(std::move(job)), cache_(job_.cacheRoot), deliver_(std::move(deliver)), fail_(std::move(fail)) {
    redraws_.assign(job_.redraws.begin(), job_.redraws.end());
    if (!job_.firstPass) next_ = job_.names.size();
}

bool ThumbnailWorker::Redraw(const std::vector<int>& indexes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    redraws_.insert(redraws_.end(), indexes.begin(), indexes.end());
    return true;
}

// Pictures asked for again come first: they are in view.
bool ThumbnailWorker::NextItem(int& index, bool& again) {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!redraws_.empty()) {
        index = redraws_.front();
        redraws_.pop_front();
        again = true;
        if (index >= 0 && static_cast<size_t>(index) < job_.names.size()) return true;
    }
    if (next_ < job_.names.size()) {
        index = static_cast<int>(next_++);
        again = false;
        return true;
    }
    closed_ = true;
    return false;
}

void ThumbnailWorker::Deliver(int index, bool again, const std::string& summary, QImage picture) {
    if (!again && job_.summaries != nullptr) job_.summaries->Append(job_.generation, summary);
    deliver_(index, std::move(picture));
}

QString ThumbnailWorker::PathOf(int index) const {
    return job_.folder + "/" + QString::fromStdString(job_.names[static_cast<size_t>(index)]);
}

std::optional<CachedPicture> ThumbnailWorker::LookUpCache(const QString& path) const {
    if (job_.cacheRoot.isEmpty() || ClassifyFile(path.toStdString()) == kKindAwd) return std::nullopt;
    const std::optional<ThumbnailCache::Entry> entry = cache_.Find(path, ThumbnailBox(job_.cellWidth, job_.cellHeight));
    if (!entry) return std::nullopt;
    const int w = job_.cellWidth;
    const int h = job_.cellHeight;
    if (entry->failed) {
        // The file failed as it is now: said again, as opening it would.
        return CachedPicture{InvalidDataPicture(w, h), ItemSummary(0, nullptr), entry->failure == "exception"};
    }
    // Without the page's size, the picture's proportions are not the
    // page's raw ones, and the summary would have no size to tell.
    if (entry->summary.isEmpty() && (entry->imageWidth <= 0 || entry->imageHeight <= 0)) return std::nullopt;
    CachedPicture cached;
    cached.summary = StoredSummary(*entry);
    const SummaryFields fields = ParseSummary(cached.summary);
    cached.picture = DrawStoredPicture(entry->picture, fields.width, fields.height, w, h, job_.greyLevels);
    DrawPageCountBadge(cached.picture, fields.pageCount);
    return cached;
}

bool ThumbnailWorker::DrawFromCache(const QString& path, int index, bool again) {
    std::optional<CachedPicture> cached = prefetch_ != nullptr && !again ? prefetch_->Take(index) : LookUpCache(path);
    if (!cached) return false;
    if (cached->announceFailure && !again) fail_(path);
    Deliver(index, again, cached->summary, std::move(cached->picture));
    return true;
}

void ThumbnailWorker::StoreInCache(const QString& path, const FaxDocument& document, bool threw) const {
    const int box = ThumbnailBox(job_.cellWidth, job_.cellHeight);
    ThumbnailCache::Entry entry;
    if (!document.HasImage()) {
        entry.failed = true;
        entry.failure = threw ? "exception" : "no page";
        Store(path, box, std::move(entry));
        return;
    }
    if (!Averageable(document.page)) return;
    const GreyImage grey = GreyThumbnail(document.page, ThumbnailCache::StandardBox(box));
    if (grey.empty()) return;
    entry.picture = GreyToImage(grey);
    entry.pageCount = document.pageCount;
    entry.imageWidth = document.page.width;
    entry.imageHeight = document.page.height;
    entry.summary = QString::fromStdString(ItemSummary(document.pageCount, &document.page));
    Store(path, box, std::move(entry));
}

void ThumbnailWorker::Store(const QString& path, int box, ThumbnailCache::Entry entry) const {
    if (writer_ != nullptr) {
        writer_->Add(path, box, std::move(entry));
    } else {
        cache_.Store(path, box, entry);
    }
}

bool ThumbnailWorker::DrawItem(FaxDocument& document, int index, bool again) {
    const int w = job_.cellWidth;
    const int h = job_.cellHeight;
    const QString path = PathOf(index);
    const FaxFileKind kind = ClassifyFile(path.toStdString());
    if (kind == kKindAwd) {
        // Opening an AWD file runs the outside converter: not for a picture.
        Deliver(index, again, ItemSummary(0, nullptr),
                DrawTextPicture(
                    {{QPoint(6, h / 2 - 9), QCoreApplication::translate("ThumbnailWorker", "AWD fax")},
                     {QPoint(6, h / 2 + 9), QCoreApplication::translate("ThumbnailWorker", "double click to open")}},
                    w, h));
        return true;
    }
    if (DrawFromCache(path, index, again)) return true;
    bool threw = false;
    try {
        document.Open(path.toStdString(), kind);
    } catch (...) {
        threw = true;
        // Said once, when the file is first drawn.
        if (!again) fail_(path);
    }
    // A page cut short by the stop request is no picture of the file.
    if (stopRequested_) return false;
    if (!document.HasImage()) {
        Deliver(index, again, ItemSummary(0, nullptr), InvalidDataPicture(w, h));
        StoreInCache(path, document, threw);
        return true;
    }
    const std::string summary = ItemSummary(document.pageCount, &document.page);
    QImage picture = job_.greyLevels && Averageable(document.page)
                         ? DrawGreyPagePicture(document.page, w, h)
                         : DrawPagePicture(document.page, w, h, &stopRequested_);
    if (stopRequested_) return false;
    DrawPageCountBadge(picture, document.pageCount);
    // The picture first: the user waits for it, not for the cache.
    Deliver(index, again, summary, std::move(picture));
    StoreInCache(path, document, threw);
    return true;
}

void ThumbnailWorker::run() {
    ScratchFolder scratch;
    FaxDocument document;
    document.SetScratchFolder(scratch);
    document.SetDetectionSettings(DetectionSettings{});
    document.SetCancelFlag(&stopRequested_);
    std::optional<CacheWriter> writer;
    if (!job_.cacheRoot.isEmpty()) writer_ = &writer.emplace(cache_, stopRequested_);
    std::optional<CachePrefetch> prefetch;
    if (job_.firstPass && !job_.cacheRoot.isEmpty()) {
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        prefetch.emplace(*this, stopRequested_, std::clamp(cores - 1, 1, 8));
        prefetch_ = &*prefetch;
    }
    int index = 0;
    bool again = false;
    while (!stopRequested_ && NextItem(index, again)) {
        if (!DrawItem(document, index, again)) break;
    }
    prefetch_ = nullptr;
    prefetch.reset();
    // The entries still queued are written before the worker ends.
    writer.reset();
    writer_ = nullptr;
}

}  // namespace quillon::folderbar
