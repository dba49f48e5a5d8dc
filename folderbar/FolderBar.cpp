/*
 * Joins the folder tree and the thumbnail list in one horizontal splitter, passes their
 * notifications on as its own, and reports changes in the listed folder. SetListing hands the
 * names to the list and moves the watch to the new folder; a watch event restarts a timer, whose
 * timeout emits the report. Dragging the divider and resizing the bar work on one stored fraction
 * of the width.
 */
#include "folderbar/FolderBar.h"

#include <QResizeEvent>

namespace quillon::folderbar {

namespace {

constexpr int kFirstDivider = 125;
constexpr int kNarrowestPane = 110;
constexpr int kSettleMs = 250;

}  // namespace

FolderBar::FolderBar(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    tree_ = new FolderTree(this);
    list_ = new ThumbnailList(this);
    tree_->setMinimumWidth(kNarrowestPane);
    list_->setMinimumWidth(kNarrowestPane);
    addWidget(tree_);
    addWidget(list_);
    setChildrenCollapsible(false);
    setSizes({kFirstDivider, 800});
    connect(tree_, &FolderTree::folderSelected, this, &FolderBar::folderSelected);
    connect(list_, &ThumbnailList::thumbChanged, this, &FolderBar::thumbChanged);
    connect(list_, &ThumbnailList::thumbOpen, this, &FolderBar::thumbOpen);
    connect(list_, &ThumbnailList::thumbAction, this, &FolderBar::thumbAction);
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    // An event while the timer runs starts it over: changes at 0, 100 and 200 ms give one report
    // at 450 ms.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (!watched_.isEmpty()) emit folderContentsChanged(watched_);
    });
    connect(this, &QSplitter::splitterMoved, this, [this](int position) {
        if (width() > 0) dividerShare_ = static_cast<double>(position) / width();
    });
}

void FolderBar::SetListing(const std::string& folder, const std::vector<std::string>& names, SummaryList* summaries) {
    const QString path = QString::fromStdString(folder);
    list_->SetListing(path, &names, summaries);
    if (path == watched_) return;
    if (!watched_.isEmpty()) watcher_.removePath(watched_);
    // A change still waiting belongs to the old folder and must not be reported for the new one.
    settle_.stop();
    watched_.clear();
    // The path is kept only when the watch was set, so a failed watch is tried again at the next
    // listing of that folder.
    if (!path.isEmpty() && watcher_.addPath(path)) watched_ = path;
}

// Stop, the new size, then every picture made again from item 0.
void FolderBar::SetCellSize(int width, int height) {
    list_->Stop();
    list_->SetCellSize(width, height);
    list_->Start();
}

bool FolderBar::ListVisible() const { return list_->isVisibleTo(window()) && isVisibleTo(window()); }

void FolderBar::SelectFolder(const QString& path) { tree_->SelectPath(path); }

// The divider keeps its share of the width.
void FolderBar::resizeEvent(QResizeEvent* event) {
    // The share is taken before the splitter hands out the new width.
    if (dividerShare_ <= 0 && event->oldSize().width() > 0) {
        dividerShare_ = static_cast<double>(sizes().value(0)) / event->oldSize().width();
    }
    QSplitter::resizeEvent(event);
    if (dividerShare_ > 0) {
        // A share of 0.25 gives 400 at width 1600; at width 400 it gives 100, which is raised to
        // 110.
        const int left = std::max(kNarrowestPane, static_cast<int>(width() * dividerShare_));
        setSizes({left, std::max(kNarrowestPane, width() - left)});
    }
}

}  // namespace quillon::folderbar
