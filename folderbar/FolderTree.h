// The folder bar's left pane: a tree of folders whose single root stands
// for the desktop, filled level by level as the user opens folders.
//
// On this desktop the root's children are the subfolders of the user's
// desktop folder and the places a user looks: the home folder, the file
// system root, and mounted media. Removable media and network file
// systems are slow to read: they get an expand button without being read.
// A local folder gets one only when it has subfolders.
#pragma once

#include <QString>
#include <QTreeWidget>

namespace quillon::folderbar {

class FolderTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit FolderTree(QWidget* parent = nullptr);

    // Rebuilds the root and its first level.
    void SetUp();
    // Selects the item of `path`, opening the folders above it.
    bool SelectPath(const QString& path);
    // The file-system path an item stands for (empty when none).
    static QString PathOf(const QTreeWidgetItem* item);

signals:
    // A folder was chosen: its file-system path, empty for items without one.
    void folderSelected(const QString& path);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Populate(QTreeWidgetItem* item);
    QTreeWidgetItem* AddChild(QTreeWidgetItem* parent, const QString& name, const QString& path, bool slow,
                              const QIcon& icon);
    QTreeWidgetItem* root_ = nullptr;
};

// Whether a folder is on removable media or a network file system.
bool IsSlowFolder(const QString& path);

}  // namespace quillon::folderbar
