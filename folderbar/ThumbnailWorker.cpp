#include "folderbar/ThumbnailWorker.h"

#include <QCoreApplication>
#include <QPainter>

#include "document/FaxDocument.h"
#include "document/ScratchFolder.h"

namespace quillon::folderbar {

namespace {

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

}  // namespace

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
    // The frame runs from (x - 1, y - 1) to (x + w + 2, y + h + 2), exclusive.
    QPainter painter(&picture);
    painter.setPen(kPageFrame);
    painter.drawRect(r.x - 1, r.y - 1, r.width + 2, r.height + 2);
    return picture;
}

QImage DrawTextPicture(const std::vector<std::pair<QPoint, QString>>& lines, int w, int h) {
    QImage picture = BlankPicture(w, h);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    const QFontMetrics metrics(painter.font());
    for (const auto& [at, text] : lines) painter.drawText(at + QPoint(0, metrics.ascent()), text);
    return picture;
}

ThumbnailWorker::ThumbnailWorker(ThumbnailJob job, std::function<void(int, QImage)> deliver,
                                 std::function<void(QString)> fail)
    : job_(std::move(job)), deliver_(std::move(deliver)), fail_(std::move(fail)) {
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

bool ThumbnailWorker::DrawItem(FaxDocument& document, int index, bool again) {
    const int w = job_.cellWidth;
    const int h = job_.cellHeight;
    const QString path = job_.folder + "/" + QString::fromStdString(job_.names[static_cast<size_t>(index)]);
    const FaxFileKind kind = ClassifyFile(path.toStdString());
    QImage picture;
    std::string summary = ItemSummary(0, nullptr);
    if (kind == kKindAwd) {
        // Opening an AWD file runs the outside converter: not for a picture.
        picture = DrawTextPicture({{QPoint(6, h / 2 - 9), QCoreApplication::translate("ThumbnailWorker", "AWD fax")}, {QPoint(6, h / 2 + 9), QCoreApplication::translate("ThumbnailWorker", "double click to open")}},
                                  w, h);
    } else {
        try {
            document.Open(path.toStdString(), kind);
        } catch (...) {
            // Said once, when the file is first drawn.
            if (!again) fail_(path);
        }
        // A page cut short by the stop request is no picture of the file.
        if (stopRequested_) return false;
        if (document.HasImage()) {
            summary = ItemSummary(document.pageCount, &document.page);
            picture = DrawPagePicture(document.page, w, h, &stopRequested_);
            if (stopRequested_) return false;
        } else {
            picture = DrawTextPicture({{QPoint(18, h / 2), QCoreApplication::translate("ThumbnailWorker", "Invaid fax data")}}, w, h);
        }
    }
    if (!again && job_.summaries != nullptr) job_.summaries->Append(job_.generation, summary);
    deliver_(index, std::move(picture));
    return true;
}

void ThumbnailWorker::run() {
    ScratchFolder scratch;
    FaxDocument document;
    document.SetTempPaths(scratch.File("qlstmp.tmp"), scratch.File("segtemp.tmp"), scratch.File("qlvtif.tmp"));
    document.SetDetectionSettings(50, 3, 0, 0, 1, 1728, 0, 0);
    document.SetCancelFlag(&stopRequested_);
    int index = 0;
    bool again = false;
    while (!stopRequested_ && NextItem(index, again)) {
        if (!DrawItem(document, index, again)) break;
    }
}

}  // namespace quillon::folderbar
