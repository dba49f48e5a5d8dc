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
#include <functional>
#include <string>
#include <vector>

#include "codec/BilevelPage.h"
#include "folderbar/ThumbnailRules.h"

namespace quillon::folderbar {

struct ThumbnailJob {
    QString folder;
    std::vector<std::string> names;
    int cellWidth = 150;
    int cellHeight = 160;
    SummaryList* summaries = nullptr;
    uint64_t generation = 0;
};

// The picture of one file: background, frame, and the first page reduced
// into the cell, or the texts for AWD files and files without a page.
// A raised `cancel` leaves the page out of the picture.
QImage DrawPagePicture(const BilevelPage& page, int cellWidth, int cellHeight, const CancelFlag* cancel = nullptr);
QImage DrawTextPicture(const std::vector<std::pair<QPoint, QString>>& lines, int cellWidth, int cellHeight);

class ThumbnailWorker : public QThread {
    Q_OBJECT
public:
    // `deliver(index, picture)` and `fail(path)` are called on the worker
    // thread; they must queue their work to the GUI thread.
    ThumbnailWorker(ThumbnailJob job, std::function<void(int, QImage)> deliver,
                    std::function<void(QString)> fail);
    void RequestStop() { stopRequested_ = true; }

protected:
    void run() override;

private:
    ThumbnailJob job_;
    std::function<void(int, QImage)> deliver_;
    std::function<void(QString)> fail_;
    std::atomic<bool> stopRequested_{false};
};

}  // namespace quillon::folderbar
