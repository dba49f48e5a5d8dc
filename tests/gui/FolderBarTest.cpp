// The folder bar on the offscreen platform: the tree, the thumbnail list
// and its worker.
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "folderbar/FolderBar.h"
#include "folderbar/FolderListing.h"
#include "folderbar/FolderTree.h"
#include "folderbar/ThumbnailList.h"
#include "folderbar/ThumbnailRules.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/TiffBuilder.h"

using namespace quillon;
using namespace quillon::folderbar;

namespace {

void WriteFax(const QString& path, int width, int height, uint32_t seed) {
    testing::TiffBuilder b;
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    b.AddPage(testing::FaxPage(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 4,
                               static_cast<uint32_t>(height),
                               {testing::Encode(testing::PatternRows(width, height, seed), o)}));
    testing::WriteFileBytes(path.toStdString(), b.Build());
}

// Dark pixels: text is drawn smoothed, so its strokes are near black.
int CountDark(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 96;
    }
    return n;
}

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
        std::vector<std::string> names;
        SummaryList summaries;
        ThumbnailList list;
    };
    void Draw(Listing& l, const QString& folder) {
        l.names = ListFaxFiles(folder.toStdString());
        l.summaries.Clear();
        l.list.SetListing(folder, &l.names, &l.summaries);
        QSignalSpy done(&l.list, &ThumbnailList::picturesDone);
        l.list.Start();
        QVERIFY(done.count() > 0 || done.wait(20000));
    }

private slots:
    void listsOnlyFaxFiles() {
        QDir(dir_.path()).mkpath("mixed/sub.tif");
        WriteFax(Path("mixed/a.tif"), 300, 400, 1);
        testing::WriteFileBytes(Path("mixed/b.txt").toStdString(), {'x'});
        testing::WriteFileBytes(Path("mixed/c.raw").toStdString(), {'x'});
        testing::WriteFileBytes(Path("mixed/d.dcx").toStdString(), {'x'});
        auto names = ListFaxFiles(Path("mixed").toStdString());
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (std::vector<std::string>{"a.tif", "d.dcx"}));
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
                QVERIFY(picture.pixel(16, 5) != qRgb(128, 128, 128));  // no page frame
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
        QSignalSpy changed(&l.list, &ThumbnailList::thumbChanged);
        QSignalSpy open(&l.list, &ThumbnailList::thumbOpen);
        QTest::mouseDClick(l.list.viewport(), Qt::LeftButton);
        QCOMPARE(open.count(), 1);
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
        // Read only on its first expansion: a folder made later is not shown.
        QCOMPARE(er->childCount(), 0);
        QCOMPARE(er->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        tree.expandItem(er);
        QCOMPARE(er->childCount(), 1);
        QDir(dir_.path()).mkpath("deep/er/later");
        tree.collapseItem(er);
        tree.expandItem(er);
        QCOMPARE(er->childCount(), 1);
        // A double-click neither opens nor closes.
        const QRect r = tree.visualItemRect(er);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(er->isExpanded());
    }

    void folderBarKeepsTheDividerShare() {
        FolderBar bar;
        bar.resize(1000, 600);
        bar.show();
        QTest::qWait(10);
        const int left = bar.sizes().value(0);
        bar.resize(2000, 600);
        QTest::qWait(10);
        QVERIFY(std::abs(bar.sizes().value(0) - 2 * left) <= 3);
    }
};

QTEST_MAIN(FolderBarTest)
#include "FolderBarTest.moc"
