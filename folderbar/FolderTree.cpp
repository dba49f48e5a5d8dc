/*
 * Builds a tree of folders one level at a time and keeps slow file-system questions off the
 * window's thread. Opening an item starts a detached thread that lists its folders and then finds
 * out which need an expand button; the results are queued back to the window's thread, where
 * TakeEntries adds or updates items. A request number ties each delivery to its item, and a
 * per-item index by path finds the child an answer belongs to. SelectPath lists the levels on its
 * way directly and leaves only the answers to the thread. Items are touched on the window's thread
 * alone.
 */
#include "folderbar/FolderTree.h"

#include <QApplication>
#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>
#include <functional>
#include <string_view>
#include <thread>
#include <utility>

namespace quillon::folderbar {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kSlowRole = Qt::UserRole + 1;
// Set when the reading of a level begins, not when it ends, so it also holds back a second read
// while the first is under way.
constexpr int kFilledRole = Qt::UserRole + 2;

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

// Plain constants: probe threads may still ask while the program exits,
// after a static QList would have been destroyed.
bool IsNetworkFileSystem(const QByteArray& type) {
    static constexpr std::string_view kTypes[] = {"nfs", "nfs4",  "cifs", "smbfs", "smb3",       "fuse.sshfs",
                                                  "afs", "ncpfs", "9p",   "davfs", "fuse.rclone"};
    const std::string_view name(type.constData(), static_cast<size_t>(type.size()));
    // The whole name must match, which is why nfs and nfs4 both stand in the table.
    return std::find(std::begin(kTypes), std::end(kTypes), name) != std::end(kTypes);
}

bool IsRemovableMount(const QString& root) {
    // The closing slash leaves out the parent itself: /mnt/disk matches, /mnt does not.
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

bool HasSubfolders(const QString& path) {
    QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // One hit is enough, so a folder with thousands of subfolders is not read to its end.
    return it.hasNext();
}

// The folders of `folder`, sorted as the tree shows them; no question is
// asked of the folders themselves but whether they are links.
QList<FolderEntry> ListFolders(const QString& folder) {
    QList<FolderEntry> entries;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        FolderEntry entry;
        entry.name = info.fileName();
        entry.path = info.absoluteFilePath();
        // A link to a folder is listed like a folder; its target is kept for the arrow and the
        // tip.
        if (info.isSymLink()) entry.linkTarget = info.symLinkTarget();
        entries.append(std::move(entry));
    }
    QCollator collator;
    // Numbers compare by value, so "Fax 2" comes before "Fax 10".
    collator.setNumericMode(true);
    std::sort(entries.begin(), entries.end(),
              [&](const FolderEntry& a, const FolderEntry& b) { return collator.compare(a.name, b.name) < 0; });
    return entries;
}

// The answers the expand button needs. Slow folders are not read.
void Answer(FolderEntry& entry) {
    entry.slow = IsSlowFolder(entry.path);
    // The order matters: with slow already true the right side is not evaluated, and the folder is
    // not opened.
    entry.hasSubfolders = entry.slow || HasSubfolders(entry.path);
    entry.probed = true;
}

using Delivery = std::function<void(QList<FolderEntry>, bool last)>;

// The probing thread: the level's folders at once, then the answers in
// batches, at least one every 50 ms while they come.
void Probe(const QString& folder, QList<FolderEntry> entries, bool media, const Delivery& deliver) {
    if (media) {
        // Reading the mounts asks every one of them for its state.
        QList<FolderEntry> volumes;
        for (const QStorageInfo& volume : MountedMedia()) {
            // The three flags are probed, slow and hasSubfolders. A volume arrives fully answered,
            // so it is left out of the entries that go through Answer below.
            FolderEntry entry{volume.displayName(), volume.rootPath(), {}, true, true, true};
            entry.medium =
                IsNetworkFileSystem(volume.fileSystemType()) ? FolderEntry::kNetwork : FolderEntry::kRemovable;
            volumes.append(entry);
        }
        deliver(volumes, false);
    }
    if (!folder.isEmpty()) {
        QList<FolderEntry> listed = ListFolders(folder);
        // Sent before any answer is known, so the names show without waiting for the questions
        // about each folder.
        deliver(listed, false);
        entries += listed;
    }
    QList<FolderEntry> batch;
    QElapsedTimer clock;
    clock.start();
    for (FolderEntry& entry : entries) {
        Answer(entry);
        batch.append(entry);
        // The clock is looked at only after an answer, so a quick level goes out in batches of 256
        // and a slower one in smaller batches.
        if (batch.size() >= 256 || clock.elapsed() >= 50) {
            // The exchange leaves an empty batch behind for the next answers.
            deliver(std::exchange(batch, {}), false);
            clock.restart();
        }
    }
    // Sent even when the batch is empty, because the last flag is what closes the request in
    // TakeEntries.
    deliver(std::move(batch), true);
}

// The icon with an arrow in its lower left corner, for symbolic links.
QIcon WithLinkArrow(const QIcon& icon) {
    // The cache has no lock; it is reached only through AddChild, on the window's thread.
    static QHash<qint64, QIcon> made;
    if (const auto it = made.constFind(icon.cacheKey()); it != made.constEnd()) return *it;
    const int size = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
    QPixmap pixmap = icon.pixmap(size, size);
    // An icon without a picture still gets its arrow, on a transparent ground.
    if (pixmap.isNull()) {
        pixmap = QPixmap(size, size);
        pixmap.fill(Qt::transparent);
    }
    QPainter painter(&pixmap);
    // At size 16 this is a 9 by 9 square from (0, 7) to (8, 15), flush with the left and bottom
    // edges.
    const QRect corner(0, size - size / 2 - 1, size / 2 + 1, size / 2 + 1);
    const QIcon emblem = QIcon::fromTheme("emblem-symbolic-link");
    if (!emblem.isNull()) {
        emblem.paint(&painter, corner);
    } else {
        painter.fillRect(corner, Qt::white);
        painter.setPen(Qt::black);
        // An outline is drawn one pixel past the rectangle's width and height, so the rectangle is
        // shrunk to stay inside the corner.
        painter.drawRect(corner.adjusted(0, 0, -1, -1));
        // In the 16-pixel case the line runs from (2, 13) up to (6, 9), and two strokes of three
        // pixels form the head.
        const QPoint from = corner.bottomLeft() + QPoint(2, -2);
        const QPoint to = corner.topRight() + QPoint(-2, 2);
        painter.drawLine(from, to);
        painter.drawLine(to, to + QPoint(-3, 0));
        painter.drawLine(to, to + QPoint(0, 3));
    }
    // Painting must end before the pixmap is copied into the icon.
    painter.end();
    return made.insert(icon.cacheKey(), QIcon(pixmap)).value();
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
        // There is no current item once the tree is emptied, and that is not reported as a choice.
        if (current != nullptr) emit folderSelected(PathOf(current));
    });
    SetUp();
}

QString FolderTree::PathOf(const QTreeWidgetItem* item) {
    return item == nullptr ? QString() : item->data(0, kPathRole).toString();
}

// Until its answers come a folder shows no expand button.
QTreeWidgetItem* FolderTree::AddChild(QTreeWidgetItem* parent, const FolderEntry& entry, const QIcon& icon) {
    auto* item = new QTreeWidgetItem(parent, {entry.name});
    item->setData(0, kPathRole, entry.path);
    item->setData(0, kSlowRole, entry.slow);
    if (entry.linkTarget.isEmpty()) {
        item->setIcon(0, icon);
    } else {
        item->setIcon(0, WithLinkArrow(icon));
        item->setToolTip(0, QCoreApplication::translate("FolderTree", "Link to ") + entry.linkTarget);
    }
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // TakeEntries looks here to tell a new folder from an answer for one already shown.
    children_[parent].insert(entry.path, item);
    if (entry.probed) ApplyAnswers(item, entry);
    return item;
}

// Slow folders get a button without being read; local ones only when
// they have subfolders.
void FolderTree::ApplyAnswers(QTreeWidgetItem* item, const FolderEntry& entry) {
    // Stored even for a filled item, because FinishLevel reads it when that item's own level ends.
    item->setData(0, kSlowRole, entry.slow);
    if (item->data(0, kFilledRole).toBool()) return;  // its own level decides
    item->setChildIndicatorPolicy(entry.hasSubfolders ? QTreeWidgetItem::ShowIndicator
                                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void FolderTree::SetUp() {
    // Neither the clearing nor the expanding of the root below may reach the constructor's
    // handlers as a choice or an opening by the user.
    blockSignals(true);
    clear();
    // Threads of the former tree may still deliver. Their numbers are no longer found here, and
    // nextRequest_ is not reset, so they cannot match a new request whose item took the place of a
    // deleted one.
    requests_.clear();
    children_.clear();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Without a desktop folder the home folder becomes the root.
    const QString rootPath = QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
    root_ = new QTreeWidgetItem(
        this, {QFileInfo(rootPath).fileName().isEmpty() ? QCoreApplication::translate("FolderTree", "Desktop")
                                                        : QFileInfo(rootPath).fileName()});
    root_->setIcon(0, ThemeIcon("user-desktop", QStyle::SP_DesktopIcon));
    root_->setData(0, kPathRole, rootPath);
    // The first level is filled right here, so expanding the root must not read it again.
    root_->setData(0, kFilledRole, true);
    QList<FolderEntry> places = ListFolders(rootPath);
    for (const FolderEntry& folder : places) AddChild(root_, folder, ThemeIcon("folder", QStyle::SP_DirIcon));
    const auto place = [&](const QString& name, const QString& path, bool slow, const QIcon& icon) {
        FolderEntry entry{name, path, {}, false, slow, slow};
        if (QFileInfo(path).isSymLink()) entry.linkTarget = QFileInfo(path).symLinkTarget();
        AddChild(root_, entry, icon);
        // Joining the list handed to the probe is what gets this place its answer and with it an
        // expand button.
        places.append(entry);
    };
    place(QCoreApplication::translate("FolderTree", "Home"), QDir::homePath(), false,
          ThemeIcon("user-home", QStyle::SP_DirHomeIcon));
    place(QCoreApplication::translate("FolderTree", "File System"), QDir::rootPath(), false,
          ThemeIcon("drive-harddisk", QStyle::SP_DriveHDIcon));
    expandItem(root_);
    blockSignals(false);
    // Mounted media follow from the probing thread.
    StartProbe(root_, QString(), places, true);
}

void FolderTree::StartProbe(QTreeWidgetItem* item, const QString& folder, const QList<FolderEntry>& known, bool media) {
    // The thread carries a number instead of the item, since the item may be deleted before the
    // answers come.
    const uint64_t request = nextRequest_++;
    requests_[request] = item;
    QPointer<FolderTree> self(this);
    // Called on the probing thread; it only posts the entries and does not touch the tree.
    Delivery deliver = [self, request](QList<FolderEntry> entries, bool last) {
        // The tree may be gone when the answers come; qApp lives on.
        QMetaObject::invokeMethod(
            qApp,
            [self, request, entries = std::move(entries), last] {
                // This runs on the application's thread, where the tree is also destroyed, so the
                // tree cannot vanish between the test and the call.
                if (self) self->TakeEntries(request, entries, last);
            },
            Qt::QueuedConnection);
    };
    // Detached: a folder that never answers must not hold the exit.
    std::thread([folder, known, media, deliver = std::move(deliver)] {
        // Folder, entries and delivery are the thread's own copies, so nothing here depends on the
        // tree's lifetime.
        Probe(folder, known, media, deliver);
    }).detach();
}

void FolderTree::TakeEntries(uint64_t request, const QList<FolderEntry>& entries, bool last) {
    const auto found = requests_.find(request);
    // SetUp has dropped the request, and with it the item it pointed to.
    if (found == requests_.end()) return;
    QTreeWidgetItem* item = found->second;
    const QIcon icons[] = {ThemeIcon("folder", QStyle::SP_DirIcon),
                           ThemeIcon("drive-removable-media", QStyle::SP_DriveFDIcon),
                           ThemeIcon("folder-remote", QStyle::SP_DriveNetIcon)};
    // The reference stays valid while AddChild inserts into the same map, and it sees those
    // insertions: a path that comes twice in one delivery makes one item.
    QHash<QString, QTreeWidgetItem*>& known = children_[item];
    // Up to 256 entries come at once; holding back updates avoids a repaint for each.
    setUpdatesEnabled(false);
    for (const FolderEntry& entry : entries) {
        QTreeWidgetItem* child = known.value(entry.path);
        if (child == nullptr) {
            // The icons stand in the order of FolderEntry::Medium, so a new medium needs an icon
            // at the same position.
            AddChild(item, entry, icons[entry.medium]);
        } else if (entry.probed) {
            ApplyAnswers(child, entry);
        }
    }
    setUpdatesEnabled(true);
    if (!last) return;
    // Erased only at the last delivery, since probing() counts a level as open until then.
    requests_.erase(found);
    // The root is left out, so it stays expanded even with nothing below it.
    if (item != root_) FinishLevel(item);
}

// A slow folder that turned out empty keeps its button but shows
// collapsed; a local one loses its button.
void FolderTree::FinishLevel(QTreeWidgetItem* item) {
    if (item->childCount() != 0) return;
    if (!item->data(0, kSlowRole).toBool()) {
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
    collapseItem(item);
}

// Children are read once, on the first expansion, folders only, sorted.
void FolderTree::Populate(QTreeWidgetItem* item) {
    if (item == nullptr || item->data(0, kFilledRole).toBool()) return;
    // Set before the thread starts: collapsing and opening the item again while answers are due
    // must not start a second probe.
    item->setData(0, kFilledRole, true);
    StartProbe(item, PathOf(item), {});
}

void FolderTree::PopulateNow(QTreeWidgetItem* item) {
    if (item == nullptr || item->data(0, kFilledRole).toBool()) return;
    item->setData(0, kFilledRole, true);
    const QList<FolderEntry> folders = ListFolders(PathOf(item));
    for (const FolderEntry& folder : folders) AddChild(item, folder, ThemeIcon("folder", QStyle::SP_DirIcon));
    // The folder is passed empty because its listing is already done; the thread only answers for
    // the folders handed over.
    StartProbe(item, QString(), folders);
}

bool FolderTree::SelectPath(const QString& path) {
    // Links are not resolved: the path is compared as written, made absolute and freed of "..",
    // doubled and trailing slashes.
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The deepest place under the root that holds the path, then down.
    QTreeWidgetItem* best = nullptr;
    for (int i = 0; i < root_->childCount(); ++i) {
        QTreeWidgetItem* child = root_->child(i);
        const QString p = QDir::cleanPath(PathOf(child));
        // The added slash keeps /data/fax from claiming /data/fax2; the file system root already
        // ends in one.
        if (target == p || target.startsWith(p == "/" ? p : p + "/")) {
            // The longest match wins, so a path below the home folder is reached through Home and
            // not through File System, which holds it too.
            if (best == nullptr || p.size() > PathOf(best).size()) best = child;
        }
    }
    // Tested last, so the root wins over a place of the same path, such as Home when the home
    // folder is the root.
    if (QDir::cleanPath(PathOf(root_)) == target) best = root_;
    if (best == nullptr) return false;
    while (QDir::cleanPath(PathOf(best)) != target) {
        // This must come before the expansion: it marks the item as filled, so the expansion does
        // not start a listing of its own.
        PopulateNow(best);
        expandItem(best);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < best->childCount(); ++i) {
            const QString p = QDir::cleanPath(PathOf(best->child(i)));
            if (target == p || target.startsWith(p + "/")) next = best->child(i);
        }
        // No child leads on, as when the folder does not exist. The levels opened so far stay open
        // and the selection is unchanged.
        if (next == nullptr) return false;
        best = next;
    }
    // A change of the current item emits folderSelected, just as a click does.
    setCurrentItem(best);
    scrollToItem(best);
    return true;
}

// A double-click only selects, as its first click did; the expand button
// and the keyboard open folders.
void FolderTree::mouseDoubleClickEvent(QMouseEvent*) {}

}  // namespace quillon::folderbar
