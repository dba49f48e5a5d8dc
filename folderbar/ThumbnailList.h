// The folder bar's right pane: the listed fax files as pictures of their
// first pages, drawn by a worker thread. At most one worker works on the
// list at a time.
#pragma once

#include <QListWidget>
#include <QPointer>
#include <memory>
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
    // Lists the items and starts drawing their pictures.
    void Start();
    // Asks the worker to stop and waits for it at most 2000 ms.
    void Stop();
    bool running() const;
    int lastChanged() const { return lastChanged_; }
    // The picture of item i as drawn so far.
    QImage Picture(int index) const;

signals:
    void thumbChanged(int index);
    void thumbOpen(int index);
    // Every picture of the current run has arrived.
    void picturesDone();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void LaunchWorker();
    void TakePicture(uint64_t run, int index, const QImage& picture);

    QString folder_;
    const std::vector<std::string>* names_ = nullptr;
    SummaryList* summaries_ = nullptr;
    int cellWidth_ = 150;
    int cellHeight_ = 160;
    int lastChanged_ = -1;
    uint64_t run_ = 0;
    int picturesArrived_ = 0;
    std::unique_ptr<ThumbnailWorker> worker_;
    // Workers that had not ended within the wait; a new one starts only
    // once they have.
    std::vector<std::unique_ptr<ThumbnailWorker>> retiring_;
    bool startPending_ = false;
    std::vector<QImage> pictures_;
};

}  // namespace quillon::folderbar
