/*
 * Shows a folder's files as icons whose pictures a worker thread draws, and limits the memory
 * those pictures take. Start fills the list with placeholders and launches a worker, whose results
 * are queued to the list's own thread, where TakePicture sets the icons. Scrolling, resizing and
 * showing lead through ScheduleViewCheck to CheckView, which trims pictures and asks again for
 * those let go near the view. Both paths share kept_, keptBytes_, asked_ and keep_. SetListing
 * comes before Start, and the names and summaries it points to must stay alive while the list uses
 * them.
 */
#include "folderbar/ThumbnailList.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimeZone>
#include <QTimer>
#include <QToolTip>

#include "folderbar/FolderListing.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillon::folderbar {

namespace {

// The wait is bounded so that a slow file cannot freeze the window; a worker that overruns it
// moves to retiring_.
constexpr int kStopWaitMs = 2000;

// Hands the pages of freed pictures back to the system: the allocator
// keeps them otherwise, and a large folder left behind would go on
// holding its gigabyte.
void ReleaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

std::optional<FileTime> CreationTime(const QString& path) {
    const QFileInfo info(path);
    // Without a value InfoTip leaves the date line of the tip empty.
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

ThumbnailList::ThumbnailList(QWidget* parent) : QListWidget(parent), cacheRoot_(ThumbnailCache::DefaultRoot()) {
    setViewMode(QListView::IconMode);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    // Without tracking, itemEntered would come only while a mouse button is held.
    setMouseTracking(true);
    SetCellSize(150, 160);
    // Resting the mouse on an item selects it, as a hot-tracking list does.
    connect(this, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) { setCurrentItem(item); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ThumbnailList::ScheduleViewCheck);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &ThumbnailList::ScheduleViewCheck);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means no item is current; lastChanged_ then keeps the last real one, which a
        // double-click opens.
        if (row < 0) return;
        lastChanged_ = row;
        emit thumbChanged(row);
    });
}

ThumbnailList::~ThumbnailList() {
    // Stop gives up after its time limit and leaves a slow worker in retiring_. The loop below
    // then waits without limit, since destroying a running QThread ends the program.
    Stop();
    if (worker_) worker_->wait();
    for (auto& w : retiring_) w->wait();
}

void ThumbnailList::SetListing(const QString& folder, const std::vector<std::string>* names, SummaryList* summaries) {
    folder_ = folder;
    // Only the pointers are kept, and nothing is drawn until Start. Tool tips and LaunchWorker
    // read the names later, so their order must go on matching the rows.
    names_ = names;
    summaries_ = summaries;
}

void ThumbnailList::SetCellSize(int width, int height) {
    // PictureBytes works from these two values, so keptBytes_ adds up only if they stay the same
    // while pictures are held. Start sets the count back to zero.
    cellWidth_ = width;
    cellHeight_ = height;
    setIconSize(QSize(width, height));
    setGridSize(QSize(width + 8, height + 24));
}

bool ThumbnailList::running() const { return worker_ && worker_->isRunning(); }

void ThumbnailList::Stop() {
    // A listing still waiting for an old worker is called off as well, or WorkerFinished would
    // launch it after the stop.
    startPending_ = false;
    asked_.clear();
    if (!worker_) return;
    worker_->RequestStop();
    // A retired worker stays connected, so its end still reaches WorkerFinished.
    if (!worker_->wait(kStopWaitMs)) retiring_.push_back(std::move(worker_));
    worker_.reset();
}

void ThumbnailList::Start() {
    Stop();
    // Pictures the old worker has already queued carry the former number, and TakePicture drops
    // them.
    ++run_;
    picturesArrived_ = 0;
    lastChanged_ = -1;
    clear();
    kept_.clear();
    keptBytes_ = 0;
    keep_ = {};
    arrived_.clear();
    // The pictures of the folder before are gone; without this the
    // allocator would keep their pages for the next time.
    ReleaseFreedMemory();
    const size_t count = names_ != nullptr ? names_->size() : 0;
    setUpdatesEnabled(false);
    placeholder_ = QImage(cellWidth_, cellHeight_, QImage::Format_RGB32);
    placeholder_.fill(QColor(232, 232, 210));
    // One icon shared by all items without a picture, so a long list costs a single placeholder
    // pixmap.
    placeholderIcon_ = QIcon(QPixmap::fromImage(placeholder_));
    for (size_t i = 0; i < count; ++i) {
        auto* item = new QListWidgetItem(placeholderIcon_, QString::fromStdString((*names_)[i]), this);
        item->setTextAlignment(Qt::AlignHCenter);
    }
    arrived_.assign(count, 0);
    setUpdatesEnabled(true);
    ScheduleViewCheck();
    emptyNote_.clear();
    if (count == 0 && !folder_.isEmpty()) {
        // A folder that was read but holds nothing gives an empty reason, and the view stays
        // blank.
        const std::string why = FolderReadProblem(folder_.toStdString());
        if (!why.empty())
            emptyNote_ = QCoreApplication::translate("ThumbnailList", "This folder cannot be read: ") +
                         QCoreApplication::translate("FolderListing", why.c_str()) + ".";
    }
    viewport()->update();
    if (count == 0) {
        // With no items TakePicture would never reach the count, so the end is announced here.
        emit picturesDone();
        return;
    }
    std::erase_if(retiring_, [](const std::unique_ptr<ThumbnailWorker>& w) { return w->isFinished(); });
    if (retiring_.empty()) {
        LaunchWorker(true, {});
    } else {
        // Two workers never work on one list: the old one goes first.
        startPending_ = true;
    }
}

void ThumbnailList::LaunchWorker(bool firstPass, std::vector<int> redraws) {
    ThumbnailJob job;
    job.folder = folder_;
    // The worker gets its own copy of the names, so it does not depend on the frame's list staying
    // unchanged. The summaries are shared, under their own lock; the generation lets Append drop
    // one meant for a list cleared since.
    job.names = names_ != nullptr ? *names_ : std::vector<std::string>{};
    job.cellWidth = cellWidth_;
    job.cellHeight = cellHeight_;
    job.summaries = summaries_;
    job.generation = summaries_ != nullptr ? summaries_->generation() : 0;
    job.firstPass = firstPass;
    job.greyLevels = greyLevels_;
    job.cacheRoot = cacheRoot_;
    // Noted while redraws still holds its items, as the next line moves them away.
    asked_.insert(redraws.begin(), redraws.end());
    job.redraws = std::move(redraws);
    const uint64_t run = run_;
    QPointer<ThumbnailList> self(this);
    worker_ = std::make_unique<ThumbnailWorker>(
        std::move(job),
        [self, run](int index, QImage picture) {
            // Queued, so that icons are set on the list's own thread and not the worker's. The run
            // number is captured as it was at launch, which lets TakePicture tell a late picture
            // from a current one.
            QMetaObject::invokeMethod(
                self,
                [self, run, index, picture = std::move(picture)]() mutable {
                    if (self) self->TakePicture(run, index, std::move(picture));
                },
                Qt::QueuedConnection);
        },
        [self](const QString& path) {
            QMetaObject::invokeMethod(
                self,
                [self, path] {
                    if (!self) return;
                    auto* box = new QMessageBox(
                        QMessageBox::NoIcon, QCoreApplication::translate("ThumbnailList", "Exception Error"),
                        QCoreApplication::translate("ThumbnailList", "Exception error in opening fax: ") + path,
                        QMessageBox::Ok, self);
                    // open returns at once, so the box lives on the heap and deletes itself when
                    // closed.
                    box->setAttribute(Qt::WA_DeleteOnClose);
                    box->open();
                },
                Qt::QueuedConnection);
        });
    // Queued: the pictures it sent arrive before the news that it ended.
    connect(worker_.get(), &QThread::finished, this, &ThumbnailList::WorkerFinished, Qt::QueuedConnection);
    // Started after the connection is made, so that even a worker that ends at once is heard.
    worker_->start(QThread::HighestPriority);
}

// A worker ended: a listing that waited for it starts, or the pictures
// let go near the view are asked for again.
void ThumbnailList::WorkerFinished() {
    std::erase_if(retiring_, [](const std::unique_ptr<ThumbnailWorker>& w) { return w->isFinished(); });
    // The signal does not say which worker ended, and it may come from an earlier one, so the
    // current worker is asked itself.
    if (worker_ && worker_->isFinished()) {
        worker_->wait();
        worker_.reset();
        // Pictures asked for but not delivered will not come now; forgetting them lets CheckView
        // ask again.
        asked_.clear();
    }
    // While any worker is left nothing is launched; its own end calls this again.
    if (worker_ || !retiring_.empty()) return;
    if (startPending_) {
        startPending_ = false;
        LaunchWorker(true, {});
        return;
    }
    ScheduleViewCheck();
}

void ThumbnailList::TakePicture(uint64_t run, int index, QImage picture) {
    // The index is only checked against the current list once the run matches, since a former
    // listing had other rows.
    if (run != run_ || index < 0 || index >= count()) return;
    const auto at = static_cast<size_t>(index);
    asked_.erase(index);
    // Only a first arrival counts towards picturesDone; a redrawn picture has been counted before.
    const bool first = arrived_[at] == 0;
    arrived_[at] = 1;
    // A picture that replaces one still held adds no bytes.
    if (kept_.insert(index).second) keptBytes_ += PictureBytes();
    // The pixmap takes over the image's pixels: one copy per picture.
    item(index)->setIcon(QIcon(QPixmap::fromImage(std::move(picture))));
    // Uses the range from the last CheckView rather than probing the view for each picture. A
    // picture far from the view may be let go at once, yet it counts as arrived.
    TrimPictures(keep_);
    if (first && ++picturesArrived_ == count()) emit picturesDone();
}

QImage ThumbnailList::Picture(int index) const {
    if (index < 0 || index >= count()) return {};
    if (kept_.count(index) == 0) return placeholder_;
    return item(index)->icon().pixmap(QSize(cellWidth_, cellHeight_)).toImage();
}

ThumbnailList::ItemRange ThumbnailList::ShownItems() const {
    ItemRange shown;
    if (count() == 0 || !isVisible()) return shown;
    // Points half a cell apart meet every item that shows, even in part.
    const QRect area = viewport()->rect();
    // With the default cells the grid is 158 by 184, so points lie 79 and 92 pixels apart.
    const int stepX = std::max(8, gridSize().width() / 2);
    const int stepY = std::max(8, gridSize().height() / 2);
    // Starting first at count() and last at -1 leaves the range empty if no point meets an item.
    shown.first = count();
    for (int y = area.top(); y <= area.bottom() + stepY - 1; y += stepY) {
        // Runs past the edge by less than one step and pulls the point back, so the edge itself is
        // probed. In a view 200 wide with steps of 79, x is 0, 79, 158 and then 237, pulled back
        // to 199.
        for (int x = area.left(); x <= area.right() + stepX - 1; x += stepX) {
            const QModelIndex at = indexAt(QPoint(std::min(x, area.right()), std::min(y, area.bottom())));
            if (!at.isValid()) continue;
            shown.first = std::min(shown.first, at.row());
            shown.last = std::max(shown.last, at.row());
        }
    }
    if (shown.last < shown.first) return {};
    return shown;
}

ThumbnailList::ItemRange ThumbnailList::KeptItems() const {
    const ItemRange shown = ShownItems();
    if (shown.last < shown.first) return shown;
    // One screenful is as many items as show now: 10 to 19 in view keeps 0 to 29, cut to 0 to 24
    // in a list of 25.
    const int margin = shown.last - shown.first + 1;
    return {std::max(0, shown.first - margin), std::min(count() - 1, shown.last + margin)};
}

void ThumbnailList::LetGo(int index) {
    // arrived_ is left set, which is how CheckView tells a picture let go from one not drawn yet.
    if (kept_.erase(index) == 0) return;
    keptBytes_ -= PictureBytes();
    item(index)->setIcon(placeholderIcon_);
}

void ThumbnailList::TrimPictures(const ItemRange& keep) {
    // kept_ is sorted and the range is unbroken, so the farthest picture is at one of its two
    // ends. At 150 by 160 a picture counts 96000 bytes, so 699 fit within the 64 MiB and the 700th
    // starts the trimming.
    while (keptBytes_ > kCachedPictureBytes && !kept_.empty()) {
        const int low = *kept_.begin();
        const int high = *kept_.rbegin();
        const int lowDistance = keep.Distance(low);
        const int highDistance = keep.Distance(high);
        // An empty range keeps nothing; items after it go first.
        if (keep.last >= keep.first && lowDistance == 0 && highDistance == 0) return;
        // With 40 to 60 to keep, low 10 is 30 away and high 75 is 15 away, so 10 goes first.
        LetGo(highDistance >= lowDistance ? high : low);
    }
}

void ThumbnailList::ScheduleViewCheck() {
    if (viewCheckPending_) return;
    viewCheckPending_ = true;
    // A timer of zero runs once control is back in the event loop, so a burst of scroll steps
    // leads to one check.
    QTimer::singleShot(0, this, &ThumbnailList::CheckView);
}

void ThumbnailList::CheckView() {
    viewCheckPending_ = false;
    if (count() == 0) return;
    // Kept in the field too, since TakePicture trims by it until the next check. It is empty while
    // the list is hidden, and then nothing is asked for.
    keep_ = KeptItems();
    const ItemRange keep = keep_;
    TrimPictures(keep);
    std::vector<int> wanted;
    for (int i = keep.first; i <= keep.last; ++i) {
        const auto at = static_cast<size_t>(i);
        // Items that have not arrived yet are left to the first pass, and those in asked_ are
        // already on their way.
        if (arrived_[at] != 0 && kept_.count(i) == 0 && asked_.count(i) == 0) wanted.push_back(i);
    }
    if (wanted.empty()) return;
    if (worker_ && !worker_->isFinished()) {
        // A worker that has taken its last file ends soon; the check runs
        // again then.
        if (worker_->Redraw(wanted)) asked_.insert(wanted.begin(), wanted.end());
        return;
    }
    // A finished worker may still be held here; WorkerFinished clears it and schedules this check
    // again.
    if (worker_ || !retiring_.empty()) return;
    // Not a first pass: this worker gets just the pictures to draw again.
    LaunchWorker(false, std::move(wanted));
}

void ThumbnailList::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    // The note is painted over the empty view after the base class has drawn it.
    if (count() != 0 || emptyNote_.isEmpty()) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     emptyNote_);
}

void ThumbnailList::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    ScheduleViewCheck();
}

void ThumbnailList::showEvent(QShowEvent* event) {
    QListWidget::showEvent(event);
    // ShownItems finds nothing while the list is hidden, so the view is looked at again once it
    // shows.
    ScheduleViewCheck();
}

// A double-click anywhere opens the last item that changed; the list's own
// double-click handling does not run.
void ThumbnailList::mouseDoubleClickEvent(QMouseEvent* event) {
    // The index is -1 if no item has become current since Start, and it is sent on as it is.
    if (event->button() == Qt::LeftButton) emit thumbOpen(lastChanged_);
}

// Enter opens the selected item, as a double-click does.
void ThumbnailList::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (currentRow() >= 0) emit thumbOpen(currentRow());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// The menu is for the item under the mouse (or, from the keyboard, the
// selected one), which becomes the selected item first: Print and the
// others then act on the file the user sees chosen.
void ThumbnailList::contextMenuEvent(QContextMenuEvent* event) {
    int row = currentRow();
    if (event->reason() == QContextMenuEvent::Mouse) {
        // Sent on by the viewport, in its coordinates.
        const QModelIndex at = indexAt(event->pos());
        // A right-click between items opens no menu and leaves the selection alone.
        if (!at.isValid()) return;
        row = at.row();
    }
    if (row < 0) return;
    setCurrentRow(row);
    QMenu menu(this);
    // The macro only marks the texts for the translation tools; the lookup is made in the loop
    // below.
    const std::pair<const char*, ItemAction> entries[] = {
        {QT_TRANSLATE_NOOP("ThumbnailList", "&Open"), ItemAction::kOpen},
        {QT_TRANSLATE_NOOP("ThumbnailList", "Save &As..."), ItemAction::kSaveAs},
        {QT_TRANSLATE_NOOP("ThumbnailList", "&Print..."), ItemAction::kPrint},
        {QT_TRANSLATE_NOOP("ThumbnailList", "P&roperties"), ItemAction::kProperties}};
    for (const auto& [text, action] : entries) {
        connect(menu.addAction(QCoreApplication::translate("ThumbnailList", text)), &QAction::triggered, this,
                [this, row, action = action] { emit thumbAction(row, action); });
    }
    // A menu called from the keyboard has no mouse position to go by, so it opens over the middle
    // of the item.
    const QPoint where = event->reason() == QContextMenuEvent::Mouse
                             ? event->globalPos()
                             : viewport()->mapToGlobal(visualItemRect(item(row)).center());
    menu.exec(where);
}

bool ThumbnailList::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QListWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    // At returns a copy made under the lock, so the worker may go on appending meanwhile. It is
    // empty for items whose summary has not come yet.
    const std::optional<std::string> summary =
        index.isValid() && summaries_ != nullptr ? summaries_->At(static_cast<size_t>(index.row())) : std::nullopt;
    if (!summary || names_ == nullptr || static_cast<size_t>(index.row()) >= names_->size()) {
        QToolTip::hideText();
        // True marks the event as handled, so the base class shows no tip of its own.
        return true;
    }
    const std::string& name = (*names_)[static_cast<size_t>(index.row())];
    const InfoTipLabels labels{QCoreApplication::translate("ThumbnailList", "Size: ").toStdString(),
                               QCoreApplication::translate("ThumbnailList", "Fax Pages: ").toStdString()};
    // A summary of "3,1,1728,2200,4" gives a size of 1728x2200 and 3 pages; the second and last
    // fields are not shown.
    const std::string tip = InfoTip(name, CreationTime(folder_ + "/" + QString::fromStdString(name)), *summary, labels);
    QToolTip::showText(help->globalPos(), QString::fromStdString(tip), viewport());
    return true;
}

}  // namespace quillon::folderbar
