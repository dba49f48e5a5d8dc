// The folder bar: the folder tree on the left, the list of the chosen
// folder's fax files on the right. Both report to the frame only through
// their notifications.
#pragma once

#include <QListWidget>
#include <QSplitter>
#include <QTreeView>
#include <string>
#include <vector>

class QFileSystemModel;

namespace quillon::folderbar {

class FolderBar : public QSplitter {
    Q_OBJECT
public:
    explicit FolderBar(QWidget* parent = nullptr);

    // The listing to show; the frame owns the names and summaries.
    void SetListing(const std::string& folder, const std::vector<std::string>& names,
                    std::vector<std::string>* summaries);
    void Start();
    void Stop();
    // Cell size of the list: 150 x 160, 260 x 270 or 470 x 480.
    void SetCellSize(int width, int height);
    bool ListVisible() const;
    // Chooses `path` in the tree, as a click on it would.
    void SelectFolder(const QString& path);
    QListWidget* list() const { return list_; }
    QTreeView* tree() const { return tree_; }

signals:
    void folderSelected(const QString& path);
    void thumbChanged(int index);
    void thumbOpen(int index);

private:
    QTreeView* tree_ = nullptr;
    QFileSystemModel* model_ = nullptr;
    QListWidget* list_ = nullptr;
};

}  // namespace quillon::folderbar
