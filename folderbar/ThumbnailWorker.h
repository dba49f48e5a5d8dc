// The thread that draws the thumbnail list's pictures, one file after the
// other, with a fax document (and scratch folder) of its own. Pictures are
// made as QImages and handed to the GUI thread by queued calls.
//
// A stop request is seen inside a file too: the decoders look at it once
// per row and the readers once per strip, so even a page of 60000 x 70000
// pixels is given up within milliseconds, and nothing of it is delivered.
#pragma once

#include <QImage>
#include <QString>
#include <QThread>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "codec/BilevelPage.h"
#include "folderbar/ThumbnailCache.h"
#include "folderbar/ThumbnailRules.h"

namespace quillon {
class FaxDocument;
}

namespace quillon::folderbar {

struct ThumbnailJob {
    QString folder;
    std::vector<std::string> names;
    int cellWidth = 150;
    int cellHeight = 160;
    SummaryList* summaries = nullptr;
    uint64_t generation = 0;
    // Every file in order, each summary appended; without it, only the
    // files asked for again (their pictures were let go), and no summary.
    bool firstPass = true;
    std::vector<int> redraws;
    // Pages in grey levels by area averaging, rather than "black wins".
    bool greyLevels = false;
    // The freedesktop thumbnail folder to read and fill; empty: none.
    QString cacheRoot;
};

// The picture of one file: background, frame, and the first page reduced
// into the cell, or the texts for AWD files and files without a page.
// A raised `cancel` leaves the page out of the picture.
QImage DrawPagePicture(const BilevelPage& page, int cellWidth, int cellHeight, const CancelFlag* cancel = nullptr);
QImage DrawTextPicture(const std::vector<std::pair<QPoint, QString>>& lines, int cellWidth, int cellHeight);
// The same, each pixel the area average of the page pixels it covers.
QImage DrawGreyPagePicture(const BilevelPage& page, int cellWidth, int cellHeight);
// The picture from a stored thumbnail (8-bit grey or colour, any size)
// of a page of pageWidth x pageHeight pixels: placed as the page would
// be, reduced by averaging, or by "black wins" over its dark pixels.
QImage DrawStoredPicture(const QImage& thumbnail, int pageWidth, int pageHeight, int cellWidth, int cellHeight,
                         bool greyLevels);
// A file of more than one page says how many in the picture's top right
// corner.
void DrawPageCountBadge(QImage& picture, int pageCount);
// The longer side of the page's place in a cell of this size: what the
// stored thumbnail must at least have.
int ThumbnailBox(int cellWidth, int cellHeight);

class CachePrefetch;
class CacheWriter;

// A file's picture and summary as the thumbnail cache gave them.
struct CachedPicture {
    QImage picture;
    std::string summary;
    // The file failed with an exception when it was last opened.
    bool announceFailure = false;
};

class ThumbnailWorker : public QThread {
    Q_OBJECT
public:
    // `deliver(index, picture)` and `fail(path)` are called on the worker
    // thread; they must queue their work to the GUI thread.
    ThumbnailWorker(ThumbnailJob job, std::function<void(int, QImage)> deliver, std::function<void(QString)> fail);
    void RequestStop() { stopRequested_ = true; }
    // Asks for the pictures of `indexes` again, before the files still to
    // come. false once the worker has taken its last file: it ends without
    // them then, and a new worker must draw them.
    bool Redraw(const std::vector<int>& indexes);

protected:
    void run() override;

private:
    // The next file to draw, and whether it was drawn before; false when
    // there is none (no request will be taken after that).
    bool NextItem(int& index, bool& again);
    // false when a stop request cut the file short.
    bool DrawItem(FaxDocument& document, int index, bool again);
    // The picture from the thumbnail cache, when it holds the file as it
    // is now. LookUpCache is safe on any thread.
    std::optional<CachedPicture> LookUpCache(const QString& path) const;
    bool DrawFromCache(const QString& path, int index, bool again);
    QString PathOf(int index) const;
    friend class CachePrefetch;
    void StoreInCache(const QString& path, const FaxDocument& document, bool threw) const;
    void Store(const QString& path, int box, ThumbnailCache::Entry entry) const;
    void Deliver(int index, bool again, const std::string& summary, QImage picture);

    ThumbnailJob job_;
    ThumbnailCache cache_;
    // Set while the first pass runs with helpers reading the cache ahead.
    CachePrefetch* prefetch_ = nullptr;
    // Set while run() runs: encodes and writes cache entries off the
    // worker's own thread.
    CacheWriter* writer_ = nullptr;
    std::function<void(int, QImage)> deliver_;
    std::function<void(QString)> fail_;
    CancelFlag stopRequested_{false};
    std::mutex mutex_;
    std::deque<int> redraws_;
    size_t next_ = 0;
    bool closed_ = false;
};

}  // namespace quillon::folderbar
