// The folder bar's right pane: the listed fax files as pictures of their
// first pages, drawn by a worker thread. At most one worker works on the
// list at a time.
//
// Pictures are kept for the items in view and a screenful either side,
// and for others only within kCachedPictureBytes: 2000 files at the large
// size would otherwise hold some 2 GB. A picture let go is drawn again
// when its item comes back into view. Listing another folder lets go of
// every picture, and hands the memory back to the system.
#pragma once

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "folderbar/ThumbnailRules.h"
#include "folderbar/ThumbnailWorker.h"

namespace quillon::folderbar {

class ThumbnailList : public QListWidget {
    Q_OBJECT
public:
    explicit ThumbnailList(QWidget* parent = nullptr);
    ~ThumbnailList() override;

    // The listing to show; the frame owns the names and the summaries.
    void SetListing(const QString& folder, const std::vector<std::string>* names, SummaryList* summaries);
    void SetCellSize(int width, int height);
    QSize cellSize() const { return {cellWidth_, cellHeight_}; }
    // Grey levels by area averaging instead of "black wins"; takes effect
    // at the next Start.
    void SetGreyLevels(bool grey) { greyLevels_ = grey; }
    bool greyLevels() const { return greyLevels_; }
    // The freedesktop thumbnail folder shared with file managers; empty
    // for none. Takes effect at the next Start.
    void SetCacheRoot(const QString& root) { cacheRoot_ = root; }
    const QString& cacheRoot() const { return cacheRoot_; }
    // Lists the items and starts drawing their pictures.
    void Start();
    // Asks the worker to stop and waits for it at most 2000 ms.
    void Stop();
    bool running() const;
    int lastChanged() const { return lastChanged_; }
    // The picture of item i as drawn so far: the placeholder until it is
    // drawn, and again while it is let go.
    QImage Picture(int index) const;
    // Pictures held, and the bytes they take.
    int KeptPictures() const { return static_cast<int>(kept_.size()); }
    // What the list says across its empty view: why its folder could not
    // be read (empty for a folder that was read).
    const QString& emptyNote() const { return emptyNote_; }
    int64_t KeptBytes() const { return keptBytes_; }

    // What pictures of items out of view may take.
    static constexpr int64_t kCachedPictureBytes = int64_t{64} << 20;

    // Items [first, last] (last < first: none).
    struct ItemRange {
        int first = 0;
        int last = -1;
        bool Contains(int i) const { return i >= first && i <= last; }
        // How far item i lies outside the range (0 inside).
        int Distance(int i) const { return i < first ? first - i : i > last ? i - last : 0; }
    };
    // The items in view, wholly or in part; none while the list is hidden.
    ItemRange ShownItems() const;

    // What the item's context menu offers.
    enum class ItemAction { kOpen, kSaveAs, kPrint, kProperties };

signals:
    void thumbChanged(int index);
    void thumbOpen(int index);
    // A command of the context menu of item `index`.
    void thumbAction(int index, ItemAction action);
    // Every picture of the current run has arrived.
    void picturesDone();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void LaunchWorker(bool firstPass, std::vector<int> redraws);
    void WorkerFinished();
    void TakePicture(uint64_t run, int index, QImage picture);
    // The items whose pictures are always kept: those in view and a
    // screenful either side.
    ItemRange KeptItems() const;
    int64_t PictureBytes() const { return int64_t{cellWidth_} * cellHeight_ * 4; }
    void LetGo(int index);
    // Lets go of pictures out of KeptItems, farthest first, while they
    // take more than kCachedPictureBytes.
    void TrimPictures(const ItemRange& keep);
    // After a scroll or resize: trims, and asks for the pictures of items
    // near the view that were let go.
    void ScheduleViewCheck();
    void CheckView();

    QString folder_;
    const std::vector<std::string>* names_ = nullptr;
    SummaryList* summaries_ = nullptr;
    int cellWidth_ = 150;
    int cellHeight_ = 160;
    bool greyLevels_ = false;
    QString cacheRoot_;
    int lastChanged_ = -1;
    uint64_t run_ = 0;
    int picturesArrived_ = 0;
    std::unique_ptr<ThumbnailWorker> worker_;
    // Workers that had not ended within the wait; a new one starts only
    // once they have.
    std::vector<std::unique_ptr<ThumbnailWorker>> retiring_;
    bool startPending_ = false;
    bool viewCheckPending_ = false;
    // Per item: drawn at least once in this listing.
    std::vector<char> arrived_;
    // The items whose pictures are held, and what those take.
    std::set<int> kept_;
    int64_t keptBytes_ = 0;
    // KeptItems as of the last look at the view.
    ItemRange keep_;
    // Items asked of the worker again and not yet arrived.
    std::set<int> asked_;
    QString emptyNote_;
    QImage placeholder_;
    QIcon placeholderIcon_;
};

}  // namespace quillon::folderbar
