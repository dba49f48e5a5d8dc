/*
 * Shows folders as a tree that is read from disk one level at a time. SetUp builds the root and
 * its places; below them Populate reads an item's children when it is first expanded, and
 * SelectPath runs the same step to walk down to a given path. Items carry their path, a slow mark
 * and a filled mark in column 0, which steer the later reads. However an item becomes current, by
 * click, key or SelectPath, folderSelected reports its path.
 */
#include "folderbar/FolderTree.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyle>

namespace quillon::folderbar {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kSlowRole = Qt::UserRole + 1;
// Unset reads as false, so a new item counts as unread until Populate or SetUp marks it.
constexpr int kFilledRole = Qt::UserRole + 2;

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

bool IsNetworkFileSystem(const QByteArray& type) {
    static const QList<QByteArray> kTypes = {"nfs", "nfs4", "cifs", "smbfs", "smb3", "fuse.sshfs", "afs", "ncpfs",
                                             "9p",  "davfs", "fuse.rclone"};
    return kTypes.contains(type);
}

// The closing slashes leave out a volume mounted on /mnt itself, while one on /mnt/disk counts.
bool IsRemovableMount(const QString& root) {
    return root.startsWith("/media/") || root.startsWith("/run/media/") || root.startsWith("/mnt/");
}

// The mounted media and network file systems worth a place of their own.
QList<QStorageInfo> MountedMedia() {
    QList<QStorageInfo> media;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady()) continue;
        if (IsRemovableMount(volume.rootPath()) || IsNetworkFileSystem(volume.fileSystemType())) media.append(volume);
    }
    return media;
}

// Stops at the first match, so no full listing is needed. Hidden folders count here but Populate
// does not list them; a button that stands for hidden ones alone goes away at the first expansion.
bool HasSubfolders(const QString& path) {
    QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    return it.hasNext();
}

}  // namespace

bool IsSlowFolder(const QString& path) {
    const QStorageInfo volume(path);
    return volume.isValid() && (IsNetworkFileSystem(volume.fileSystemType()) || IsRemovableMount(volume.rootPath()));
}

FolderTree::FolderTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Populate(item); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current != nullptr) emit folderSelected(PathOf(current));
    });
    SetUp();
}

QString FolderTree::PathOf(const QTreeWidgetItem* item) {
    return item == nullptr ? QString() : item->data(0, kPathRole).toString();
}

QTreeWidgetItem* FolderTree::AddChild(QTreeWidgetItem* parent, const QString& name, const QString& path, bool slow,
                                      const QIcon& icon) {
    auto* item = new QTreeWidgetItem(parent, {name});
    item->setIcon(0, icon);
    item->setData(0, kPathRole, path);
    item->setData(0, kSlowRole, slow);
    // Slow folders get a button without being read; local ones only when
    // they have subfolders.
    const bool button = slow || HasSubfolders(path);
    item->setChildIndicatorPolicy(button ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

void FolderTree::SetUp() {
    // clear() and expandItem() would otherwise emit signals in mid-build, and folderSelected could
    // report an item of a half-built tree.
    blockSignals(true);
    clear();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString rootPath = QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
    root_ = new QTreeWidgetItem(this, {QFileInfo(rootPath).fileName().isEmpty() ? "Desktop"
                                                                                 : QFileInfo(rootPath).fileName()});
    root_->setIcon(0, ThemeIcon("user-desktop", QStyle::SP_DesktopIcon));
    root_->setData(0, kPathRole, rootPath);
    // The children are added right below, so the root is marked as read; without this Populate
    // would add the folders a second time when the root is expanded.
    root_->setData(0, kFilledRole, true);
    const QFileInfoList subfolders =
        QDir(rootPath).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::LocaleAware);
    for (const QFileInfo& folder : subfolders) {
        AddChild(root_, folder.fileName(), folder.absoluteFilePath(), IsSlowFolder(folder.absoluteFilePath()),
                 ThemeIcon("folder", QStyle::SP_DirIcon));
    }
    AddChild(root_, "Home", QDir::homePath(), false, ThemeIcon("user-home", QStyle::SP_DirHomeIcon));
    AddChild(root_, "File System", QDir::rootPath(), false, ThemeIcon("drive-harddisk", QStyle::SP_DriveHDIcon));
    for (const QStorageInfo& volume : MountedMedia()) {
        const bool network = IsNetworkFileSystem(volume.fileSystemType());
        AddChild(root_, volume.displayName(), volume.rootPath(), true,
                 network ? ThemeIcon("folder-remote", QStyle::SP_DriveNetIcon)
                         : ThemeIcon("drive-removable-media", QStyle::SP_DriveFDIcon));
    }
    expandItem(root_);
    blockSignals(false);
}

// Children are read once, on the first expansion, folders only, sorted.
void FolderTree::Populate(QTreeWidgetItem* item) {
    if (item == nullptr || item->data(0, kFilledRole).toBool()) return;
    // Marked before the read, so that a repeated expansion cannot add the children twice. A folder
    // that cannot be read stays marked too and shows as empty.
    item->setData(0, kFilledRole, true);
    const QString path = PathOf(item);
    QList<QFileInfo> folders;
    QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        folders.append(it.fileInfo());
    }
    QCollator collator;
    // Numbers in names compare by value: "Fax 2" comes before "Fax 10".
    collator.setNumericMode(true);
    std::sort(folders.begin(), folders.end(), [&](const QFileInfo& a, const QFileInfo& b) {
        return collator.compare(a.fileName(), b.fileName()) < 0;
    });
    for (const QFileInfo& folder : folders) {
        AddChild(item, folder.fileName(), folder.absoluteFilePath(), IsSlowFolder(folder.absoluteFilePath()),
                 ThemeIcon("folder", QStyle::SP_DirIcon));
    }
    if (item->childCount() == 0) {
        // A slow folder that turned out empty keeps its button but shows
        // collapsed; a local one loses its button.
        if (!item->data(0, kSlowRole).toBool()) {
            item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        }
        collapseItem(item);
    }
}

// Makes the item for a path current, reading folders from disk as it descends. Returns false when
// no place holds the path or a step down is not listed, such as a hidden folder; the current item
// then stays, but folders opened on the way remain open.
bool FolderTree::SelectPath(const QString& path) {
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The deepest place under the root that holds the path, then down.
    QTreeWidgetItem* best = nullptr;
    for (int i = 0; i < root_->childCount(); ++i) {
        QTreeWidgetItem* child = root_->child(i);
        const QString p = QDir::cleanPath(PathOf(child));
        // The added slash keeps /data/fax from claiming /data/fax2; "/" already ends in one. For
        // /home/user/faxes both File System and Home (/home/user) hold the path, and the longer
        // one wins, which shortens the walk.
        if (target == p || target.startsWith(p == "/" ? p : p + "/")) {
            if (best == nullptr || p.size() > PathOf(best).size()) best = child;
        }
    }
    if (QDir::cleanPath(PathOf(root_)) == target) best = root_;
    if (best == nullptr) return false;
    while (QDir::cleanPath(PathOf(best)) != target) {
        // The search below needs the children in place; the itemExpanded that expandItem emits
        // then finds the item marked and does nothing.
        Populate(best);
        expandItem(best);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < best->childCount(); ++i) {
            const QString p = QDir::cleanPath(PathOf(best->child(i)));
            if (target == p || target.startsWith(p + "/")) next = best->child(i);
        }
        if (next == nullptr) return false;
        best = next;
    }
    // This emits currentItemChanged, and through it folderSelected, unless the item was current
    // already.
    setCurrentItem(best);
    scrollToItem(best);
    return true;
}

// A double-click only selects, as its first click did; the expand button
// and the keyboard open folders.
void FolderTree::mouseDoubleClickEvent(QMouseEvent*) {}

}  // namespace quillon::folderbar
