// The folder bar's left pane: a tree of folders whose single root stands
// for the desktop, filled level by level as the user opens folders.
//
// On this desktop the root's children are the subfolders of the user's
// desktop folder and the places a user looks: the home folder, the file
// system root, and mounted media. Removable media and network file
// systems are slow to read: they get an expand button without being read.
// A local folder gets one only when it has subfolders. A folder that is a
// symbolic link shows an arrow on its icon, and its tip says where it
// leads.
//
// What a level needs from the file system (its folders, and for each
// whether it has subfolders and what storage it is on) is asked on a
// thread of its own: a level of thousands of folders, or a network mount
// that no longer answers, would otherwise hold the window. The folders
// show as soon as they are listed, their expand buttons as their answers
// come in.
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <cstdint>
#include <unordered_map>

namespace quillon::folderbar {

// One folder of a level, as the probing thread found it.
struct FolderEntry {
    QString name;
    QString path;
    QString linkTarget;   // empty unless the folder is a symbolic link
    bool probed = false;  // the two answers below are known
    bool slow = false;
    bool hasSubfolders = false;
    // Mounted media among the root's places: their own icons.
    enum Medium { kFolder, kRemovable, kNetwork } medium = kFolder;
};

class FolderTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit FolderTree(QWidget* parent = nullptr);

    // Rebuilds the root and its first level.
    void SetUp();
    // Selects the item of `path`, opening the folders above it. The levels
    // on the way are listed at once (the caller named the path); their
    // expand buttons follow as for any level.
    bool SelectPath(const QString& path);
    // Levels whose answers are still to come.
    bool probing() const { return !requests_.empty(); }
    // The file-system path an item stands for (empty when none).
    static QString PathOf(const QTreeWidgetItem* item);

signals:
    // A folder was chosen: its file-system path, empty for items without one.
    void folderSelected(const QString& path);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Fills an item on its first expansion, from the probing thread.
    void Populate(QTreeWidgetItem* item);
    // The same with the item's folders listed here and now.
    void PopulateNow(QTreeWidgetItem* item);
    // Starts a probing thread: it lists `folder` (unless empty), or with
    // `media` the mounted media, and then answers for each folder of the
    // level, `known` ones included.
    void StartProbe(QTreeWidgetItem* item, const QString& folder, const QList<FolderEntry>& known, bool media = false);
    // Results of a probing thread: new folders are added, answers
    // applied; `last` ends the level.
    void TakeEntries(uint64_t request, const QList<FolderEntry>& entries, bool last);
    QTreeWidgetItem* AddChild(QTreeWidgetItem* parent, const FolderEntry& entry, const QIcon& icon);
    void ApplyAnswers(QTreeWidgetItem* item, const FolderEntry& entry);
    void FinishLevel(QTreeWidgetItem* item);

    QTreeWidgetItem* root_ = nullptr;
    uint64_t nextRequest_ = 1;
    std::unordered_map<uint64_t, QTreeWidgetItem*> requests_;
    // The children of each filled item by path, for the answers.
    std::unordered_map<QTreeWidgetItem*, QHash<QString, QTreeWidgetItem*>> children_;
};

// Whether a folder is on removable media or a network file system.
bool IsSlowFolder(const QString& path);

}  // namespace quillon::folderbar
