/*
 * Shows the listed files as a grid of pictures drawn in the background. SetListing hands over the
 * listing, then Start fills the list with placeholders and launches a worker, whose pictures come
 * back one by one through TakePicture on the GUI thread. A run number ties each picture to the
 * Start that asked for it, so late ones are dropped. Stop may leave a slow worker in retiring_,
 * and the next worker waits until that is empty.
 */
#include "folderbar/ThumbnailList.h"

#include <QFileInfo>
#include <QHelpEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimeZone>
#include <QToolTip>

namespace quillon::folderbar {

namespace {

// Longest time Stop holds up the GUI thread; a worker still busy after it is retired, not ended by
// force.
constexpr int kStopWaitMs = 2000;

std::optional<FileTime> CreationTime(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return std::nullopt;
    // Linux file systems do not all keep a creation time; the last change
    // of the contents stands in for it there.
    QDateTime when = info.birthTime();
    if (!when.isValid()) when = info.lastModified();
    when = when.toUTC();
    return FileTime{when.date().year(), when.date().month(), when.date().day(), when.time().hour(),
                    when.time().minute()};
}

}  // namespace

ThumbnailList::ThumbnailList(QWidget* parent) : QListWidget(parent) {
    setViewMode(QListView::IconMode);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    // Without mouse tracking, itemEntered would come only while a button is held down.
    setMouseTracking(true);
    SetCellSize(150, 160);
    // Resting the mouse on an item selects it, as a hot-tracking list does.
    connect(this, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) { setCurrentItem(item); });
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0) return;
        lastChanged_ = row;
        emit thumbChanged(row);
    });
}

ThumbnailList::~ThumbnailList() {
    Stop();
    if (worker_) worker_->wait();
    // No time limit here: destroying a QThread that still runs would abort the program.
    for (auto& w : retiring_) w->wait();
}

void ThumbnailList::SetListing(const QString& folder, const std::vector<std::string>* names,
                               SummaryList* summaries) {
    folder_ = folder;
    names_ = names;
    summaries_ = summaries;
}

void ThumbnailList::SetCellSize(int width, int height) {
    cellWidth_ = width;
    cellHeight_ = height;
    setIconSize(QSize(width, height));
    // A cell of 150 x 160 gives a grid of 158 x 184, with room for the text under the picture.
    setGridSize(QSize(width + 8, height + 24));
}

bool ThumbnailList::running() const { return worker_ && worker_->isRunning(); }

void ThumbnailList::Stop() {
    startPending_ = false;
    if (!worker_) return;
    worker_->RequestStop();
    // Ownership moves on before the reset below, so a thread that is still running is not
    // destroyed.
    if (!worker_->wait(kStopWaitMs)) retiring_.push_back(std::move(worker_));
    worker_.reset();
}

void ThumbnailList::Start() {
    Stop();
    ++run_;
    picturesArrived_ = 0;
    lastChanged_ = -1;
    clear();
    pictures_.clear();
    const size_t count = names_ != nullptr ? names_->size() : 0;
    setUpdatesEnabled(false);
    QImage placeholder(cellWidth_, cellHeight_, QImage::Format_RGB32);
    placeholder.fill(QColor(232, 232, 210));
    const QIcon blank(QPixmap::fromImage(placeholder));
    for (size_t i = 0; i < count; ++i) {
        auto* item = new QListWidgetItem(blank, QString::fromStdString((*names_)[i]), this);
        item->setTextAlignment(Qt::AlignHCenter);
        pictures_.push_back(placeholder);
    }
    setUpdatesEnabled(true);
    if (count == 0) {
        // No picture will arrive to set off the signal in TakePicture, so it is sent here.
        emit picturesDone();
        return;
    }
    std::erase_if(retiring_, [](const std::unique_ptr<ThumbnailWorker>& w) { return w->isFinished(); });
    if (retiring_.empty()) {
        LaunchWorker();
    } else {
        // Two workers never work on one list: wait for the old one.
        startPending_ = true;
        for (auto& w : retiring_) {
            connect(w.get(), &QThread::finished, this, [this] {
                std::erase_if(retiring_, [](const std::unique_ptr<ThumbnailWorker>& r) { return r->isFinished(); });
                // Several ended workers may lead here; the flag lets only one of them launch, and
                // none once Stop has cleared it.
                if (startPending_ && retiring_.empty()) {
                    startPending_ = false;
                    LaunchWorker();
                }
            }, Qt::QueuedConnection);
        }
    }
}

void ThumbnailList::LaunchWorker() {
    ThumbnailJob job;
    job.folder = folder_;
    // The worker gets its own copy, so later changes to the frame's list do not reach the thread.
    job.names = names_ != nullptr ? *names_ : std::vector<std::string>{};
    job.cellWidth = cellWidth_;
    job.cellHeight = cellHeight_;
    job.summaries = summaries_;
    // Read at launch: the summaries must be cleared before Start for entry i to belong to row i.
    job.generation = summaries_ != nullptr ? summaries_->generation() : 0;
    const uint64_t run = run_;
    QPointer<ThumbnailList> self(this);
    worker_ = std::make_unique<ThumbnailWorker>(
        std::move(job),
        [self, run](int index, QImage picture) {
            QMetaObject::invokeMethod(self, [self, run, index, picture] {
                if (self) self->TakePicture(run, index, picture);
            }, Qt::QueuedConnection);
        },
        [self](QString path) {
            QMetaObject::invokeMethod(self, [self, path] {
                if (!self) return;
                auto* box = new QMessageBox(QMessageBox::NoIcon, "Exception Error",
                                            "Exception error in opening fax: " + path, QMessageBox::Ok, self);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            }, Qt::QueuedConnection);
        });
    worker_->start(QThread::HighestPriority);
}

void ThumbnailList::TakePicture(uint64_t run, int index, const QImage& picture) {
    if (run != run_ || index < 0 || index >= count()) return;
    pictures_[static_cast<size_t>(index)] = picture;
    // A QPixmap belongs to the GUI thread, so the conversion is done here and not in the worker.
    item(index)->setIcon(QIcon(QPixmap::fromImage(picture)));
    // Each index arrives once in a run, so the count is reached when all pictures are in; a run
    // stopped early does not get there.
    if (++picturesArrived_ == count()) emit picturesDone();
}

QImage ThumbnailList::Picture(int index) const {
    // Until the worker's picture arrives this is the placeholder; an index out of range gives a
    // null image.
    return index >= 0 && static_cast<size_t>(index) < pictures_.size() ? pictures_[static_cast<size_t>(index)]
                                                                        : QImage();
}

// A double-click anywhere opens the last item that changed; the list's own
// double-click handling does not run.
void ThumbnailList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit thumbOpen(lastChanged_);
}

bool ThumbnailList::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QListWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const std::optional<std::string> summary =
        index.isValid() && summaries_ != nullptr ? summaries_->At(static_cast<size_t>(index.row())) : std::nullopt;
    // A row the worker has not reached yet has no summary, so it shows no tip.
    if (!summary || names_ == nullptr || static_cast<size_t>(index.row()) >= names_->size()) {
        QToolTip::hideText();
        return true;
    }
    const std::string& name = (*names_)[static_cast<size_t>(index.row())];
    const std::string tip = InfoTip(name, CreationTime(folder_ + "/" + QString::fromStdString(name)), *summary);
    QToolTip::showText(help->globalPos(), QString::fromStdString(tip), viewport());
    return true;
}

}  // namespace quillon::folderbar
