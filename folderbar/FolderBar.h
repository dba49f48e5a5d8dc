// The folder bar: the folder tree on the left, the thumbnails of the
// chosen folder's fax files on the right. Both report to the frame only
// through their notifications.
#pragma once

#include <QFileSystemWatcher>
#include <QSplitter>
#include <QTimer>
#include <string>
#include <vector>

#include "folderbar/FolderTree.h"
#include "folderbar/ThumbnailList.h"

namespace quillon::folderbar {

class FolderBar : public QSplitter {
    Q_OBJECT
public:
    explicit FolderBar(QWidget* parent = nullptr);

    // The listing to show; the frame owns the names and summaries.
    void SetListing(const std::string& folder, const std::vector<std::string>& names, SummaryList* summaries);
    void Start() { list_->Start(); }
    void Stop() { list_->Stop(); }
    // Cell size of the thumbnails; the pictures are made again.
    void SetCellSize(int width, int height);
    bool ListVisible() const;
    // Chooses `path` in the tree, as a click on it would.
    void SelectFolder(const QString& path);
    ThumbnailList* list() const { return list_; }
    FolderTree* tree() const { return tree_; }

signals:
    void folderSelected(const QString& path);
    void thumbChanged(int index);
    void thumbOpen(int index);
    void thumbAction(int index, ThumbnailList::ItemAction action);
    // Files came, went or were renamed in the listed folder; sent once
    // the changes have settled.
    void folderContentsChanged(const QString& folder);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    FolderTree* tree_ = nullptr;
    ThumbnailList* list_ = nullptr;
    double dividerShare_ = 0;
    // Watches the listed folder; a burst of changes (a copy of many files)
    // is reported once, after kSettleMs without more.
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QString watched_;
};

}  // namespace quillon::folderbar
