// The folder bar on the offscreen platform: the tree, the thumbnail list
// and its worker.
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "folderbar/FolderBar.h"
#include "folderbar/FolderListing.h"
#include "folderbar/FolderTree.h"
#include "folderbar/ThumbnailList.h"
#include "folderbar/ThumbnailRules.h"
#include "platform/QtSettingsStore.h"
#include "shell/MainFrame.h"
#include "shell/PageView.h"
#include "shell/StatusFields.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TiffBuilder.h"

using namespace quillon;
using namespace quillon::folderbar;

namespace {

void WriteFax(const QString& path, int width, int height, uint32_t seed, int pages = 1) {
    testing::WriteFileBytes(path.toStdString(), testing::PatternG4Tiff(width, height, seed, pages));
}

// A page of 60000 x 70000 pixels in 70000 strips of one white row each,
// 630 KB on disk: every strip is a decoder's set-up over a 60000-pixel
// row, so reading the page takes the better part of a second even in an
// optimised build, and much longer in others.
void WriteHugePage(const QString& path) {
    constexpr uint32_t kWidth = 60000, kHeight = 70000;
    // One V0 code: the row is the white reference line above it.
    std::vector<std::vector<uint8_t>> strips(kHeight, std::vector<uint8_t>{0x80});
    testing::TiffBuilder b;
    b.AddPage(testing::FaxPage(kWidth, kHeight, 4, 1, std::move(strips)));
    testing::WriteFileBytes(path.toStdString(), b.Build());
}

// Clicks `path` in the tree, as a user does: its parent is chosen and
// opened first, then the folder's own line is clicked.
void ClickFolder(FolderTree& tree, const QString& path) {
    const QString parent = QFileInfo(path).absolutePath();
    if (FolderTree::PathOf(tree.currentItem()) != parent &&
        (tree.currentItem() == nullptr || FolderTree::PathOf(tree.currentItem()->parent()) != parent)) {
        QVERIFY(tree.SelectPath(parent));
    }
    QTreeWidgetItem* above = tree.currentItem();
    if (FolderTree::PathOf(above) != parent) above = above->parent();
    tree.expandItem(above);
    QTreeWidgetItem* item = nullptr;
    QTRY_VERIFY([&] {
        for (int i = 0; i < above->childCount(); ++i) {
            if (FolderTree::PathOf(above->child(i)) == path) item = above->child(i);
        }
        return item != nullptr;
    }());
    tree.scrollToItem(item);
    const QRect line = tree.visualItemRect(item);
    QVERIFY(line.left() + 8 < tree.viewport()->width());
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(line.left() + 8, line.center().y()));
    QCOMPARE(FolderTree::PathOf(tree.currentItem()), path);
}

// Opens menu `title` of the window's menu bar and clicks its item `text`,
// both with the mouse.
void ClickMenuItem(QMainWindow& window, const QString& title, const QString& text) {
    QMenuBar* bar = window.menuBar();
    QAction* menuAction = nullptr;
    for (QAction* a : bar->actions()) {
        if (a->text().remove('&') == title) menuAction = a;
    }
    QVERIFY(menuAction != nullptr && menuAction->menu() != nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menuAction).center());
    QMenu* menu = menuAction->menu();
    QTRY_VERIFY(menu->isVisible());
    QAction* item = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->text().remove('&').section('\t', 0, 0) == text) item = a;
    }
    QVERIFY(item != nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// Double-clicks item `index` of the list, as a user opens a file.
void DoubleClickItem(ThumbnailList& list, int index) {
    list.scrollToItem(list.item(index));
    const QPoint at = list.visualItemRect(list.item(index)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(list.lastChanged(), index);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

// Dark pixels: text is drawn smoothed, so its strokes are near black.
int CountDark(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 96;
    }
    return n;
}

// The match is exact, alpha included. qRgb() gives an alpha of 255, so only fully opaque pixels of
// that colour count.
int CountColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    }
    return n;
}

}  // namespace

class FolderBarTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // A list over `names` of `folder`, drawn to the end.
    struct Listing {
        // The list is handed pointers to the names and summaries. Members are destroyed in reverse
        // order, so declaring the list last makes it go first, while both are still alive.
        std::vector<std::string> names;
        SummaryList summaries;
        ThumbnailList list;
    };
    void Draw(Listing& l, const QString& folder) {
        l.names = ListFaxFiles(folder.toStdString());
        l.summaries.Clear();
        l.list.SetListing(folder, &l.names, &l.summaries);
        // The spy has to exist before Start(), or an early signal would be missed. wait() only
        // sees signals that arrive after it is called, hence the check of count() first.
        QSignalSpy done(&l.list, &ThumbnailList::picturesDone);
        l.list.Start();
        QVERIFY(done.count() > 0 || done.wait(20000));
    }

private slots:
    void listsOnlyFaxFiles() {
        // A directory with a fax extension: the name alone must not get it listed. mkpath() also
        // creates "mixed" for the files below.
        QDir(dir_.path()).mkpath("mixed/sub.tif");
        WriteFax(Path("mixed/a.tif"), 300, 400, 1);
        testing::WriteFileBytes(Path("mixed/b.txt").toStdString(), {'x'});
        testing::WriteFileBytes(Path("mixed/c.raw").toStdString(), {'x'});
        // One byte is no DCX page, yet the file is expected in the list: the listing goes by name,
        // not by content.
        testing::WriteFileBytes(Path("mixed/d.dcx").toStdString(), {'x'});
        auto names = ListFaxFiles(Path("mixed").toStdString());
        // Sorted here so that the comparison does not depend on the order in which the folder is
        // read.
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (std::vector<std::string>{"a.tif", "d.dcx"}));
        // A folder that does not exist gives an empty list, not an exception.
        QVERIFY(ListFaxFiles(Path("nowhere").toStdString()).empty());
    }

    void picturesForEveryFile() {
        QDir(dir_.path()).mkdir("faxes");
        WriteFax(Path("faxes/tall.tif"), 1728, 2200, 1);
        WriteFax(Path("faxes/wide.tif"), 1728, 1100, 2);
        testing::WriteFileBytes(Path("faxes/broken.tif").toStdString(), {'I', 'I', 42, 0, 99, 0, 0, 0});
        testing::WriteFileBytes(Path("faxes/empty.tif").toStdString(), {});
        testing::WriteFileBytes(Path("faxes/call.awd").toStdString(), {1, 2, 3});
        Listing l;
        Draw(l, Path("faxes"));
        QCOMPARE(l.list.count(), 5);
        QCOMPARE(l.summaries.size(), size_t{5});
        for (int i = 0; i < 5; ++i) {
            const std::string name = l.names[static_cast<size_t>(i)];
            const std::string summary = *l.summaries.At(static_cast<size_t>(i));
            const QImage picture = l.list.Picture(i);
            QCOMPARE(picture.size(), QSize(150, 160));
            // The frame around the picture, always.
            QCOMPARE(picture.pixel(0, 0), qRgb(201, 201, 201));
            if (name == "tall.tif") {
                QCOMPARE(summary, std::string("1,1,1728,2200,7"));
                // The page's frame spans (16, 5) to (135, 156), exclusive.
                QCOMPARE(picture.pixel(16, 5), qRgb(128, 128, 128));
                QCOMPARE(picture.pixel(134, 155), qRgb(128, 128, 128));
                QVERIFY(CountColour(picture, qRgb(0, 0, 0)) > 500);
            } else if (name == "wide.tif") {
                QCOMPARE(summary, std::string("1,1,1728,1100,7"));
                QCOMPARE(picture.pixel(5, 35), qRgb(128, 128, 128));
            } else {
                // AWD files, damaged and empty ones: a text picture.
                QCOMPARE(summary, std::string("0,0,0,0,0"));
                QVERIFY(CountDark(picture) > 10);
                QVERIFY(CountColour(picture, qRgb(255, 255, 255)) > 10);  // the opaque text background
                QVERIFY(picture.pixel(16, 5) != qRgb(128, 128, 128));     // no page frame
            }
        }
        // The last picture arrives just before the worker thread ends.
        QTRY_VERIFY(!l.list.running());
    }

    void stopAndSizeChangeStartOver() {
        QDir(dir_.path()).mkdir("many");
        for (int i = 0; i < 40; ++i) WriteFax(Path(QString("many/f%1.tif").arg(i, 2, 10, QChar('0'))), 1728, 2200, 3);
        Listing l;
        l.names = ListFaxFiles(Path("many").toStdString());
        l.list.SetListing(Path("many"), &l.names, &l.summaries);
        l.list.Start();
        // Stopped at once: a fast machine draws 40 small pictures in well
        // under the few milliseconds any wait here would give it.
        l.list.Stop();
        // The last picture arrives just before the worker thread ends.
        QTRY_VERIFY(!l.list.running());
        const size_t drawn = l.summaries.size();
        QVERIFY(drawn < 40);
        // A new size: every picture again, from item 0, in the new size.
        l.summaries.Clear();
        l.list.SetCellSize(260, 270);
        QSignalSpy done(&l.list, &ThumbnailList::picturesDone);
        l.list.Start();
        QVERIFY(done.wait(30000));
        QCOMPARE(l.summaries.size(), size_t{40});
        QCOMPARE(l.list.Picture(0).size(), QSize(260, 270));
        QCOMPARE(l.list.gridSize(), QSize(268, 294));
    }

    void hoverAndDoubleClickNotify() {
        QDir(dir_.path()).mkdir("two");
        WriteFax(Path("two/a.tif"), 400, 300, 1);
        WriteFax(Path("two/b.tif"), 400, 300, 2);
        Listing l;
        Draw(l, Path("two"));
        // Both spies start after the drawing is done, so signals from filling the list are not
        // counted.
        QSignalSpy changed(&l.list, &ThumbnailList::thumbChanged);
        QSignalSpy open(&l.list, &ThumbnailList::thumbOpen);
        // Without a position the click lands in the middle of the viewport. The same click reports
        // -1 here and 1 after setCurrentRow(1), so the value follows the last changed row, not the
        // point clicked.
        QTest::mouseDClick(l.list.viewport(), Qt::LeftButton);
        QCOMPARE(open.count(), 1);
        // takeFirst() also empties the spy, so the later takeFirst() gets the second double-click.
        QCOMPARE(open.takeFirst().at(0).toInt(), -1);
        l.list.setCurrentRow(1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(l.list.lastChanged(), 1);
        QTest::mouseDClick(l.list.viewport(), Qt::LeftButton);
        QCOMPARE(open.takeFirst().at(0).toInt(), 1);
    }

    void treeIsFilledLazily() {
        FolderTree tree;
        QTreeWidgetItem* root = tree.topLevelItem(0);
        QVERIFY(root != nullptr);
        QVERIFY(root->isExpanded());
        QStringList places;
        for (int i = 0; i < root->childCount(); ++i) places << root->child(i)->text(0);
        QVERIFY(places.contains("Home"));
        QVERIFY(places.contains("File System"));
        // Our folder: selected through its path, reported with it.
        QDir(dir_.path()).mkpath("deep/er/still");
        QSignalSpy selected(&tree, &FolderTree::folderSelected);
        QVERIFY(tree.SelectPath(Path("deep/er")));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.takeFirst().at(0).toString(), Path("deep/er"));
        QTreeWidgetItem* er = tree.currentItem();
        // Read only on its first expansion: a folder made later is not
        // shown. Its button comes with the answers of its level, and its
        // folders after the expansion, from the probing thread.
        QCOMPARE(er->childCount(), 0);
        QTRY_COMPARE(er->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        tree.expandItem(er);
        QTRY_COMPARE(er->childCount(), 1);
        QTRY_VERIFY(!tree.probing());
        QDir(dir_.path()).mkpath("deep/er/later");
        tree.collapseItem(er);
        tree.expandItem(er);
        QTest::qWait(50);
        QCOMPARE(er->childCount(), 1);
        // A double-click neither opens nor closes.
        const QRect r = tree.visualItemRect(er);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(er->isExpanded());
    }

    // A file with a huge page is being drawn when the user picks another
    // folder, and again when the user quits: neither waits for its page.
    // Stopping is a matter of milliseconds; the bound is generous, and
    // still well short of the page's decoding.
    void aHugePageHoldsNeitherTheWindowNorExit() {
        constexpr qint64 kStopBoundMs = 400;
        QDir(dir_.path()).mkpath("huge");
        QDir(dir_.path()).mkpath("small");
        WriteHugePage(Path("huge/0-huge.tif"));
        WriteFax(Path("huge/1-after.tif"), 400, 300, 1);
        for (int i = 0; i < 3; ++i) WriteFax(Path(QString("small/f%1.tif").arg(i)), 400, 300, static_cast<uint32_t>(i));
        QTemporaryDir settings;
        auto frame = std::make_unique<shell::MainFrame>(
            std::make_unique<platform::QtSettingsStore>(settings.filePath("viewer.ini")));
        frame->resize(1000, 700);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        frame->folderBar()->setSizes({400, 600});  // deep temporary folders need the room
        FolderTree& tree = *frame->folderBar()->tree();
        ThumbnailList& list = *frame->folderBar()->list();

        ClickFolder(tree, Path("huge"));
        QVERIFY(list.running());
        QTest::qWait(150);                                           // well inside the huge page
        QCOMPARE(list.Picture(0).pixel(0, 0), qRgb(232, 232, 210));  // not drawn yet
        QSignalSpy done(&list, &ThumbnailList::picturesDone);
        QElapsedTimer clock;
        clock.start();
        ClickFolder(tree, Path("small"));
        if (QTest::currentTestFailed()) return;
        const qint64 clickMs = clock.elapsed();
        QVERIFY2(clickMs < kStopBoundMs, qPrintable(QString("choosing a folder took %1 ms").arg(clickMs)));
        QVERIFY(done.count() > 0 || done.wait(5000));
        const qint64 shownMs = clock.elapsed();
        QVERIFY2(shownMs < kStopBoundMs + 1000, qPrintable(QString("the next folder took %1 ms").arg(shownMs)));
        QCOMPARE(list.count(), 3);

        ClickFolder(tree, Path("huge"));
        QTest::qWait(150);
        QVERIFY(list.running());
        clock.restart();
        ClickMenuItem(*frame, "File", "Exit");
        QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), 5000);
        const qint64 exitMs = clock.elapsed();
        QVERIFY2(exitMs < kStopBoundMs, qPrintable(QString("Exit took %1 ms").arg(exitMs)));
        QVERIFY(!list.running());
        clock.restart();
        frame.reset();
        QVERIFY2(clock.elapsed() < kStopBoundMs, qPrintable(QString("the window went in %1 ms").arg(clock.elapsed())));
    }

    // 300 files at the large size would hold 270 MB of pictures: those in
    // view and near it are kept, the rest only within a budget, and a
    // picture let go is drawn again when the user scrolls back to it.
    // Leaving the folder lets go of every picture.
    void largePicturesAreKeptNearTheViewOnly() {
        constexpr int kFiles = 300;
        QDir(dir_.path()).mkpath("large/many");
        QDir(dir_.path()).mkpath("large/none");
        for (int i = 0; i < kFiles; ++i) {
            WriteFax(Path(QString("large/many/f%1.tif").arg(i, 3, 10, QChar('0'))), 400, 300, static_cast<uint32_t>(i));
        }
        QTemporaryDir settings;
        shell::MainFrame frame(std::make_unique<platform::QtSettingsStore>(settings.filePath("viewer.ini")));
        frame.resize(1000, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.folderBar()->setSizes({400, 600});  // deep temporary folders need the room
        FolderTree& tree = *frame.folderBar()->tree();
        ThumbnailList& list = *frame.folderBar()->list();
        ClickFolder(tree, Path("large/many"));
        if (QTest::currentTestFailed()) return;
        QSignalSpy done(&list, &ThumbnailList::picturesDone);
        frame.UpdateCommandStates();
        ClickMenuItem(frame, "View", "Large Thumbnail");
        QCOMPARE(list.cellSize(), QSize(470, 480));
        QVERIFY(done.wait(60000));
        const QRgb frameColour = qRgb(201, 201, 201);
        const int64_t picture = 470 * 480 * 4;
        const auto CheckBound = [&] {
            const ThumbnailList::ItemRange shown = list.ShownItems();
            QVERIFY(shown.last >= shown.first);
            // The view and a screenful either side, and the budget.
            const int64_t nearView = 3 * int64_t{shown.last - shown.first + 1} * picture;
            QVERIFY2(list.KeptBytes() <= ThumbnailList::kCachedPictureBytes + nearView,
                     qPrintable(QString("%1 pictures kept").arg(list.KeptPictures())));
            QCOMPARE(list.KeptBytes(), list.KeptPictures() * picture);
            for (int i = shown.first; i <= shown.last; ++i) QCOMPARE(list.Picture(i).pixel(0, 0), frameColour);
        };
        CheckBound();
        QVERIFY(list.KeptPictures() < kFiles / 2);

        // Down the list with the keyboard, five items at a time: every
        // item that comes into view shows its picture, drawn again where
        // it was let go.
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Home);
        int redrawn = 0;
        for (int step = 0; step < 30; ++step) {
            for (int k = 0; k < 5; ++k) QTest::keyClick(&list, Qt::Key_Down);
            const ThumbnailList::ItemRange shown = list.ShownItems();
            for (int i = shown.first; i <= shown.last; ++i) redrawn += list.Picture(i).pixel(0, 0) != frameColour;
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const ThumbnailList::ItemRange now = list.ShownItems();
                    for (int i = now.first; i <= now.last; ++i) {
                        if (list.Picture(i).pixel(0, 0) != frameColour) return false;
                    }
                    return now.last >= now.first;
                }(),
                10000);
            CheckBound();
        }
        QVERIFY(list.ShownItems().first > 100);
        QVERIFY(redrawn > 0);  // the middle of the list had been let go

        ClickFolder(tree, Path("large/none"));
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.KeptPictures(), 0);
        QCOMPARE(list.KeptBytes(), int64_t{0});
    }

    // A listed file deleted behind the viewer's back: opening it shows no
    // page, no page count of the file before, and says why.
    void aDeletedFileOpensAsNoPageAndSaysWhy() {
        QDir(dir_.path()).mkpath("gone");
        WriteFax(Path("gone/a.tif"), 400, 300, 1, 5);
        WriteFax(Path("gone/b.tif"), 400, 300, 2);
        QTemporaryDir settings;
        shell::MainFrame frame(std::make_unique<platform::QtSettingsStore>(settings.filePath("viewer.ini")));
        frame.resize(1000, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.folderBar()->setSizes({400, 600});
        ThumbnailList& list = *frame.folderBar()->list();
        QSignalSpy done(&list, &ThumbnailList::picturesDone);
        ClickFolder(*frame.folderBar()->tree(), Path("gone"));
        if (QTest::currentTestFailed()) return;
        QVERIFY(done.count() > 0 || done.wait(10000));
        const int a = list.item(0)->text() == "a.tif" ? 0 : 1;
        DoubleClickItem(list, a);
        QCOMPARE(frame.viewMode, 1);
        QCOMPARE(frame.statusFields()->page(), QString(" 1 (Total: 5)"));
        QVERIFY(!frame.pageView()->bitmap().isNull());

        frame.UpdateCommandStates();
        ClickMenuItem(frame, "View", "Folder Bar");
        QCOMPARE(frame.viewMode, 0);
        QVERIFY(QFile::remove(Path("gone/b.tif")));
        DoubleClickItem(list, 1 - a);
        QCOMPARE(frame.viewMode, 1);
        QVERIFY(frame.pageView()->bitmap().isNull());
        QVERIFY2(!frame.statusFields()->page().contains("Total: 5"), qPrintable(frame.statusFields()->page()));
        QCOMPARE(frame.viewDocument().pageCount, 0);
        QCOMPARE(frame.pageView()->notice(), QString("b.tif cannot be opened: there is no such file."));
    }

    // The list goes by name as people count, whatever order the files
    // were made in, and keeps that order when files are added.
    void thumbnailsAreListedInNaturalOrder() {
        QDir(dir_.path()).mkpath("order");
        for (const char* name : {"a.tif", "2.tif", "1.tif", "20.tif", "B.tif", "c.tif", "10.tif"}) {
            testing::WriteFileBytes(Path(QString("order/") + name).toStdString(), {});
        }
        QTemporaryDir settings;
        shell::MainFrame frame(std::make_unique<platform::QtSettingsStore>(settings.filePath("viewer.ini")));
        frame.resize(1000, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.folderBar()->setSizes({400, 600});
        FolderTree& tree = *frame.folderBar()->tree();
        ThumbnailList& list = *frame.folderBar()->list();
        const auto Shown = [&] {
            QStringList names;
            for (int i = 0; i < list.count(); ++i) names << list.item(i)->text();
            return names;
        };
        ClickFolder(tree, Path("order"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(Shown(), QStringList({"1.tif", "2.tif", "10.tif", "20.tif", "a.tif", "B.tif", "c.tif"}));
        // Added files take their places; the others keep theirs.
        testing::WriteFileBytes(Path("order/3.tif").toStdString(), {});
        testing::WriteFileBytes(Path("order/b2.tif").toStdString(), {});
        QDir(dir_.path()).mkpath("order/sub");
        ClickFolder(tree, Path("order/sub"));
        ClickFolder(tree, Path("order"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(Shown(),
                 QStringList({"1.tif", "2.tif", "3.tif", "10.tif", "20.tif", "a.tif", "B.tif", "b2.tif", "c.tif"}));
    }

    // A level of 3000 folders: opening it returns at once, the window
    // keeps answering while the folders are asked about, and every folder
    // ends with the expand button its contents call for.
    void aWideLevelFillsWithoutHoldingTheWindow() {
        constexpr int kFolders = 3000;
        QDir(dir_.path()).mkpath("wide");
        for (int i = 0; i < kFolders; ++i) {
            const QString name = QString("wide/d%1").arg(i, 4, 10, QChar('0'));
            QDir(dir_.path()).mkpath(i % 10 == 0 ? name + "/inner" : name);
        }
        FolderTree tree;
        tree.resize(400, 600);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QVERIFY(tree.SelectPath(Path("wide")));
        QTreeWidgetItem* wide = tree.currentItem();
        QTRY_VERIFY(!tree.probing());
        QCOMPARE(wide->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

        QElapsedTimer clock;
        qint64 lastTick = 0, largestGap = 0;
        QTimer heartbeat;
        heartbeat.setInterval(5);
        connect(&heartbeat, &QTimer::timeout, this, [&] {
            largestGap = std::max(largestGap, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        clock.start();
        heartbeat.start();
        tree.setFocus();
        QTest::keyClick(&tree, Qt::Key_Plus);  // opens the current folder
        const qint64 openMs = clock.elapsed();
        QVERIFY(wide->isExpanded());
        QTRY_VERIFY_WITH_TIMEOUT(!tree.probing(), 60000);
        heartbeat.stop();
        qInfo("opening took %lld ms; filled in %lld ms; largest gap %lld ms", openMs, clock.elapsed(), largestGap);
        // Asking 3000 folders on the GUI thread took some 200 ms here, and
        // seconds on slower disks; adding the folders takes a few ms.
#ifdef NDEBUG
        constexpr qint64 kLargestGapMs = 150;
#else
        constexpr qint64 kLargestGapMs = 500;  // unoptimised or sanitized
#endif
        QVERIFY2(openMs < 100, qPrintable(QString("opening the level took %1 ms").arg(openMs)));
        QVERIFY2(largestGap < kLargestGapMs, qPrintable(QString("the window stood still for %1 ms").arg(largestGap)));
        QCOMPARE(wide->childCount(), kFolders);
        for (int i = 0; i < kFolders; i += 7) {
            QTreeWidgetItem* child = wide->child(i);
            QCOMPARE(child->text(0), QString("d%1").arg(i, 4, 10, QChar('0')));
            QCOMPARE(child->childIndicatorPolicy(),
                     i % 10 == 0 ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        }
    }

    // A folder that cannot be read says so across the list, and one that
    // is a symbolic link shows it in the tree and names its target.
    void unreadableFoldersSaySoAndLinksAreMarked() {
        QDir(dir_.path()).mkpath("places/locked");
        QDir(dir_.path()).mkpath("places/real");
        QDir(dir_.path()).mkpath("places/vanishing");
        WriteFax(Path("places/locked/a.tif"), 400, 300, 1);
        QVERIFY(QFile::link(Path("places/real"), Path("places/linked")));
        QVERIFY(QFile::setPermissions(Path("places/locked"), {}));
        QTemporaryDir settings;
        shell::MainFrame frame(std::make_unique<platform::QtSettingsStore>(settings.filePath("viewer.ini")));
        frame.resize(1000, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.folderBar()->setSizes({400, 600});
        FolderTree& tree = *frame.folderBar()->tree();
        ThumbnailList& list = *frame.folderBar()->list();

        ClickFolder(tree, Path("places/real"));
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY(!tree.probing());
        QTreeWidgetItem* places = tree.currentItem()->parent();
        QTreeWidgetItem* real = nullptr;
        QTreeWidgetItem* linked = nullptr;
        for (int i = 0; i < places->childCount(); ++i) {
            if (places->child(i)->text(0) == "real") real = places->child(i);
            if (places->child(i)->text(0) == "linked") linked = places->child(i);
        }
        QVERIFY(real != nullptr && linked != nullptr);
        QCOMPARE(linked->toolTip(0), "Link to " + Path("places/real"));
        QVERIFY(real->toolTip(0).isEmpty());
        QVERIFY(linked->icon(0).pixmap(16, 16).toImage() != real->icon(0).pixmap(16, 16).toImage());
        QCOMPARE(list.emptyNote(), QString());  // an empty folder is no fault

        // Without the right to read it: as another user when this runs as
        // root, whom no permission keeps out.
        const uid_t user = geteuid();
        if (user == 0) QVERIFY(seteuid(65534) == 0);
        ClickFolder(tree, Path("places/locked"));
        if (user == 0) QVERIFY(seteuid(0) == 0);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.emptyNote(), QString("This folder cannot be read: permission denied."));
        const QImage shown = list.viewport()->grab().toImage();
        int dark = 0;
        for (int y = 0; y < std::min(shown.height(), 60); ++y) {
            for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 96;
        }
        QVERIFY(dark > 20);  // the words are on the screen

        QVERIFY(QDir(Path("places/vanishing")).removeRecursively());
        ClickFolder(tree, Path("places/vanishing"));
        QCOMPARE(list.emptyNote(), QString("This folder cannot be read: it no longer exists."));
        QVERIFY(QFile::setPermissions(Path("places/locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void folderBarKeepsTheDividerShare() {
        FolderBar bar;
        bar.resize(1000, 600);
        bar.show();
        QTest::qWait(10);
        const int left = bar.sizes().value(0);
        bar.resize(2000, 600);
        QTest::qWait(10);
        // Twice the width should give twice the left pane, for example 300 to 600. The 3 pixels of
        // tolerance cover rounding and the divider's own width, which does not scale.
        QVERIFY(std::abs(bar.sizes().value(0) - 2 * left) <= 3);
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. The class is declared
// in a .cpp file, so its moc output has to be included here.
QTEST_MAIN(FolderBarTest)
#include "FolderBarTest.moc"
