// The folder bar's thumbnail cache shared with file managers, its grey
// pictures and page-count badge, and how it follows the user and the disk.
#include <sys/stat.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "folderbar/FolderBar.h"
#include "folderbar/FolderListing.h"
#include "folderbar/ThumbnailCache.h"
#include "folderbar/ThumbnailList.h"
#include "folderbar/ThumbnailRules.h"
#include "platform/QtSettingsStore.h"
#include "shell/MainFrame.h"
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

// The standard's own recipe, written out here rather than borrowed from
// the code under test: MD5 of "file://" and the percent-encoded path.
QString StandardName(const QString& path) {
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    return QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
}

qint64 MTimeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<qint64>(info.st_mtime) : -1;
}

int ModeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

// The text keys of a PNG: QImageReader::text cuts keys at their first
// colon, so the image's own are read.
QImage ReadPng(const QString& path) {
    QImage image;
    QImageReader reader(path, "png");
    reader.read(&image);
    return image;
}

// A thumbnail as another program would write it: flat grey, and only the
// standard's keys.
void WriteForeignThumbnail(const QString& thumbnail, const QString& file, qint64 mtime, int grey, int pages) {
    QDir().mkpath(QFileInfo(thumbnail).absolutePath());
    QImage image(200, 256, QImage::Format_RGB32);
    image.fill(qRgb(grey, grey, grey));
    image.setText("Thumb::URI", QUrl::fromLocalFile(file).toEncoded());
    image.setText("Thumb::MTime", QString::number(mtime));
    image.setText("Thumb::Image::Width", "1728");
    image.setText("Thumb::Image::Height", "2200");
    image.setText("Thumb::Document::Pages", QString::number(pages));
    QVERIFY(image.save(thumbnail, "png"));
}

int CountColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    }
    return n;
}

// Pixels inside the page's place that are neither black nor white.
int CountMidGreys(const QImage& image, const PageRect& r) {
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            const int g = qGray(image.pixel(x, y));
            n += g > 0 && g < 255;
        }
    }
    return n;
}

const QRgb kBadge = qRgb(40, 90, 170);

QAction* FindAction(const QList<QAction*>& actions, const QString& text) {
    for (QAction* a : actions) {
        if (a->text().remove('&').section('\t', 0, 0) == text) return a;
    }
    return nullptr;
}

// Opens menu `title` of the window's menu bar and clicks its item `text`,
// both with the mouse.
void ClickMenuItem(QMainWindow& window, const QString& title, const QString& text) {
    QMenuBar* bar = window.menuBar();
    QAction* menuAction = FindAction(bar->actions(), title);
    QVERIFY(menuAction != nullptr && menuAction->menu() != nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menuAction).center());
    QMenu* menu = menuAction->menu();
    QTRY_VERIFY(menu->isVisible());
    QAction* item = FindAction(menu->actions(), text);
    QVERIFY(item != nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// Runs `then` on the first popup menu to show, from the event loop.
void WhenPopupShows(std::function<void(QMenu&)> then) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, then] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        then(*menu);
    });
    poll->start();
}

// Runs `then` on the first modal dialog to show, from the event loop.
void WhenDialogShows(std::function<void(QWidget&)> then) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, then] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        then(*dialog);
    });
    poll->start();
}

// A right-click on item `row`, then a click on `text` in the menu it opens.
void ChooseFromContextMenu(ThumbnailList& list, int row, const QString& text) {
    list.scrollToItem(list.item(row));
    const QPoint at = list.visualItemRect(list.item(row)).center();
    bool chosen = false;
    WhenPopupShows([&](QMenu& menu) {
        QAction* item = FindAction(menu.actions(), text);
        if (item == nullptr) {
            menu.close();
            return;
        }
        chosen = true;
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(item).center());
    });
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &event);
    QVERIFY2(chosen, qPrintable(text));
}

}  // namespace

class FolderBarMoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QTemporaryDir cache_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString CacheRoot() const { return dir_.filePath("cache/thumbnails"); }

    struct Listing {
        std::vector<std::string> names;
        SummaryList summaries;
        ThumbnailList list;
    };
    void Draw(Listing& l, const QString& folder, const QString& cacheRoot, bool grey = false) {
        l.names = ListFaxFiles(folder.toStdString());
        l.summaries.Clear();
        l.list.SetCacheRoot(cacheRoot);
        l.list.SetGreyLevels(grey);
        l.list.SetListing(folder, &l.names, &l.summaries);
        QSignalSpy done(&l.list, &ThumbnailList::picturesDone);
        l.list.Start();
        QVERIFY(done.count() > 0 || done.wait(20000));
        QTRY_VERIFY(!l.list.running());
    }
    // A frame over folder `name`, every picture drawn.
    std::unique_ptr<shell::MainFrame> FrameOver(const QString& folder, const QString& ini) {
        auto frame = std::make_unique<shell::MainFrame>(std::make_unique<platform::QtSettingsStore>(ini));
        frame->folderBar()->list()->SetCacheRoot(CacheRoot());
        frame->resize(1000, 700);
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get())) return nullptr;
        QSignalSpy done(frame->folderBar()->list(), &ThumbnailList::picturesDone);
        frame->OpenFolder(folder.toStdString());
        if (done.count() == 0 && !done.wait(20000)) return nullptr;
        frame->UpdateCommandStates();
        return frame;
    }
    static QStringList Names(const ThumbnailList& list) {
        QStringList names;
        for (int i = 0; i < list.count(); ++i) names << list.item(i)->text();
        return names;
    }
    int IndexOf(const Listing& l, const std::string& name) {
        return static_cast<int>(std::find(l.names.begin(), l.names.end(), name) - l.names.begin());
    }

private slots:
    // A thumbnail cache of this run's own: pictures an earlier run left
    // must not stand in for those the tests check.
    void initTestCase() {
        QVERIFY(cache_.isValid());
        qputenv("XDG_CACHE_HOME", cache_.path().toUtf8());
    }

    void standardSizeFolders() {
        const struct {
            int box;
            const char* folder;
        } cases[] = {{100, "normal"},  {128, "normal"},  {148, "large"},   {256, "large"},
                     {258, "x-large"}, {468, "x-large"}, {2000, "x-large"}};
        for (const auto& c : cases) {
            QCOMPARE(ThumbnailCache::SizeFolderName(ThumbnailCache::StandardBox(c.box)), QString(c.folder));
        }
    }

    // A first visit writes what the standard asks, where it asks.
    void firstVisitWritesStandardThumbnails() {
        QDir(dir_.path()).mkdir("write");
        const QString file = Path("write/three pages.tif");
        WriteFax(file, 1728, 2200, 3, 3);
        testing::WriteFileBytes(Path("write/broken.tif").toStdString(), {'I', 'I', 42, 0, 99, 0, 0, 0});
        Listing l;
        Draw(l, Path("write"), CacheRoot());

        const QString thumbnail = CacheRoot() + "/large/" + StandardName(file);
        const QImage reader = ReadPng(thumbnail);
        QVERIFY2(!reader.isNull(), qPrintable(thumbnail));
        QCOMPARE(reader.text("Thumb::URI"), QString("file://" + QString(QUrl::toPercentEncoding(file, "/"))));
        QCOMPARE(reader.text("Thumb::MTime").toLongLong(), MTimeOf(file));
        QCOMPARE(reader.text("Thumb::Size").toLongLong(), QFileInfo(file).size());
        QCOMPARE(reader.text("Thumb::Document::Pages"), QString("3"));
        QCOMPARE(reader.text("Thumb::Image::Width"), QString("1728"));
        // The picture keeps the page's proportions at most 256 pixels a side.
        QCOMPARE(reader.size().height(), 256);
        QVERIFY(reader.size().width() < 256 && reader.size().width() > 100);
        QCOMPARE(ModeOf(thumbnail), 0600);
        QCOMPARE(ModeOf(CacheRoot()), 0700);
        QCOMPARE(ModeOf(CacheRoot() + "/large"), 0700);
        // Nothing is left of the temporary files the entries were written to.
        QCOMPARE(QDir(CacheRoot() + "/large").entryList(QDir::Files).size(), 1);

        // The file that cannot be drawn is noted as the standard's failures are.
        const QString failed = CacheRoot() + "/fail/quillon-0.1.0/" + StandardName(Path("write/broken.tif"));
        const QImage failure = ReadPng(failed);
        QVERIFY2(!failure.isNull(), qPrintable(failed));
        QCOMPARE(failure.text("Thumb::MTime").toLongLong(), MTimeOf(Path("write/broken.tif")));
    }

    // What another program wrote for the file as it is now is what shows;
    // an entry for an older state of the file is replaced.
    void readsCurrentEntriesAndReplacesStaleOnes() {
        QDir(dir_.path()).mkdir("read");
        const QString current = Path("read/current.tif");
        const QString stale = Path("read/stale.tif");
        WriteFax(current, 1728, 2200, 4);
        WriteFax(stale, 1728, 2200, 5);
        WriteForeignThumbnail(CacheRoot() + "/large/" + StandardName(current), current, MTimeOf(current), 0, 4);
        WriteForeignThumbnail(CacheRoot() + "/large/" + StandardName(stale), stale, MTimeOf(stale) - 60, 0, 4);
        // Entries no thumbnail can be: damaged bytes, and a picture far
        // beyond any thumbnail size whose keys are right.
        const QString damaged = Path("read/damaged.tif");
        const QString huge = Path("read/huge.tif");
        WriteFax(damaged, 1728, 2200, 5);
        WriteFax(huge, 1728, 2200, 5);
        testing::WriteFileBytes((CacheRoot() + "/large/" + StandardName(damaged)).toStdString(),
                                {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0xff});
        {
            QImage big(4000, 4000, QImage::Format_Grayscale8);
            big.fill(0);
            big.setText("Thumb::URI", QUrl::fromLocalFile(huge).toEncoded());
            big.setText("Thumb::MTime", QString::number(MTimeOf(huge)));
            big.setText("Thumb::Image::Width", "1728");
            big.setText("Thumb::Image::Height", "2200");
            QVERIFY(big.save(CacheRoot() + "/large/" + StandardName(huge), "png"));
        }

        Listing l;
        Draw(l, Path("read"), CacheRoot(), true);
        const PageRect r = FitPageInCell(150, 160, 1728, 2200);
        // The black thumbnail fills the page's place, and its keys the summary.
        const int ci = IndexOf(l, "current.tif");
        const QImage fromCache = l.list.Picture(ci);
        QCOMPARE(fromCache.pixel(r.x + r.width / 2, r.y + r.height / 2), qRgb(0, 0, 0));
        QVERIFY(CountColour(fromCache, kBadge) > 20);
        QCOMPARE(*l.summaries.At(static_cast<size_t>(ci)), std::string("4,1,1728,2200,0"));

        // The stale one is drawn from the file, and its entry written anew.
        const int si = IndexOf(l, "stale.tif");
        QVERIFY(CountMidGreys(l.list.Picture(si), r) > 100);
        QCOMPARE(CountColour(l.list.Picture(si), kBadge), 0);
        QCOMPARE(*l.summaries.At(static_cast<size_t>(si)), std::string("1,1,1728,2200,7"));
        const QImage rewritten = ReadPng(CacheRoot() + "/large/" + StandardName(stale));
        QCOMPARE(rewritten.text("Thumb::MTime").toLongLong(), MTimeOf(stale));
        QCOMPARE(rewritten.text("X-Quillon::Summary"), QString("1,1,1728,2200,7"));
        for (const char* name : {"damaged.tif", "huge.tif"}) {
            const int i = IndexOf(l, name);
            QVERIFY2(CountMidGreys(l.list.Picture(i), r) > 100, name);
            QCOMPARE(ReadPng(CacheRoot() + "/large/" + StandardName(Path("read/") + name)).height(), 256);
        }
    }

    // The second visit draws from the cache what the first drew from the
    // files, as near as a 256-pixel picture allows.
    void revisitMatchesFirstVisit() {
        QDir(dir_.path()).mkdir("again");
        WriteFax(Path("again/a.tif"), 1728, 2200, 6, 2);
        WriteFax(Path("again/b.tif"), 1728, 1100, 7);
        const QString root = Path("again-cache");
        for (bool grey : {false, true}) {
            QDir(root).removeRecursively();
            Listing first;
            Draw(first, Path("again"), root, grey);
            Listing second;
            Draw(second, Path("again"), root, grey);
            for (int i = 0; i < 2; ++i) {
                QCOMPARE(*second.summaries.At(static_cast<size_t>(i)), *first.summaries.At(static_cast<size_t>(i)));
                const QImage a = first.list.Picture(i);
                const QImage b = second.list.Picture(i);
                int64_t difference = 0;
                for (int y = 0; y < a.height(); ++y) {
                    for (int x = 0; x < a.width(); ++x)
                        difference += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
                }
                // Mean difference under 12 levels a pixel.
                QVERIFY2(difference < int64_t{12} * a.width() * a.height(),
                         qPrintable(QString("grey %1, item %2: %3").arg(grey).arg(i).arg(difference)));
            }
        }
    }

    // Thumbnails of the cache's own files would feed on themselves.
    void filesInsideTheCacheAreNotStored() {
        const QString inside = CacheRoot() + "/inside";
        QDir().mkpath(inside);
        WriteFax(inside + "/a.tif", 300, 400, 8);
        Listing l;
        Draw(l, inside, CacheRoot());
        QVERIFY(!QFileInfo::exists(CacheRoot() + "/large/" + StandardName(inside + "/a.tif")));
        QCOMPARE(*l.summaries.At(0), std::string("1,1,300,400,7"));
    }

    // Grey levels show a fine pattern as grey; "black wins" as black and
    // white alone. Only a file of several pages wears the badge.
    void greyLevelsAndBadge() {
        QDir(dir_.path()).mkdir("grey");
        WriteFax(Path("grey/one.tif"), 1728, 2200, 9);
        WriteFax(Path("grey/two.tif"), 1728, 2200, 9, 2);
        const PageRect r = FitPageInCell(150, 160, 1728, 2200);
        for (bool grey : {false, true}) {
            Listing l;
            Draw(l, Path("grey"), QString(), grey);
            const QImage one = l.list.Picture(IndexOf(l, "one.tif"));
            QCOMPARE(CountMidGreys(one, r) > 100, grey);
            QCOMPARE(CountColour(one, kBadge), 0);
            QVERIFY(CountColour(l.list.Picture(IndexOf(l, "two.tif")), kBadge) > 20);
        }
    }

    // Enter opens the selected thumbnail; the context menu's commands act
    // on the item clicked, as the frame's own commands do.
    void enterAndContextMenu() {
        QDir(dir_.path()).mkdir("menu");
        for (const char* name : {"a.tif", "b.tif", "c.tif"}) WriteFax(Path("menu/") + name, 400, 500, 11, 2);
        auto frame = FrameOver(Path("menu"), Path("menu.ini"));
        QVERIFY(frame != nullptr);
        ThumbnailList& list = *frame->folderBar()->list();
        const auto file = [&](const char* name) { return Path(QString("menu/") + name).toStdString(); };

        list.setFocus();
        list.setCurrentRow(0);
        QTest::keyClick(&list, Qt::Key_Right);
        QCOMPARE(list.currentRow(), 1);
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(frame->viewMode, 1);
        QCOMPARE(frame->currentPath, file("b.tif"));
        frame->ShowFolderBar();

        ChooseFromContextMenu(list, 2, "Open");
        QCOMPARE(frame->viewMode, 1);
        QCOMPARE(frame->currentPath, file("c.tif"));
        frame->ShowFolderBar();

        std::string proposed;
        frame->chooseSaveName = [&](const std::string& p) {
            proposed = p;
            return std::string();
        };
        ChooseFromContextMenu(list, 0, "Save As...");
        QCOMPARE(frame->currentPath, file("a.tif"));
        QVERIFY2(QString::fromStdString(proposed).contains("/menu/a"), proposed.c_str());
        frame->ShowFolderBar();

        // Print stays in the folder bar and prints the file clicked.
        QString printTitle;
        WhenDialogShows([&](QWidget& dialog) {
            printTitle = dialog.windowTitle();
            if (auto* d = qobject_cast<QDialog*>(&dialog)) d->reject();
        });
        ChooseFromContextMenu(list, 1, "Print...");
        QCOMPARE(frame->printPath, file("b.tif"));
        QCOMPARE(frame->viewMode, 0);
        QVERIFY(!printTitle.isEmpty());

        bool propertiesShown = false;
        WhenDialogShows([&](QWidget& dialog) {
            propertiesShown = true;
            dialog.close();
        });
        ChooseFromContextMenu(list, 2, "Properties");
        QCOMPARE(frame->currentPath, file("c.tif"));
        QTRY_VERIFY(propertiesShown);
    }

    // Files that come, go or change their names show as they are on disk,
    // the folder never left.
    void followsTheFolderOnDisk() {
        QDir(dir_.path()).mkdir("watched");
        WriteFax(Path("watched/a.tif"), 300, 400, 12);
        WriteFax(Path("watched/b.tif"), 300, 400, 13);
        auto frame = FrameOver(Path("watched"), Path("watched.ini"));
        QVERIFY(frame != nullptr);
        ThumbnailList& list = *frame->folderBar()->list();
        list.setCurrentRow(1);
        QCOMPARE(Names(list), QStringList({"a.tif", "b.tif"}));

        WriteFax(Path("watched/0 new.tif"), 300, 400, 14);
        QTRY_COMPARE_WITH_TIMEOUT(Names(list), QStringList({"0 new.tif", "a.tif", "b.tif"}), 5000);
        // The chosen file stays chosen where it now is.
        QCOMPARE(list.currentItem()->text(), QString("b.tif"));
        // The new file's thumbnail comes once its job has run; the list
        // may be idle for a moment between the change and that job.
        QTRY_VERIFY_WITH_TIMEOUT(CountColour(list.Picture(0), qRgb(128, 128, 128)) > 100, 10000);
        QTRY_VERIFY(!list.running());

        QVERIFY(QFile::rename(Path("watched/a.tif"), Path("watched/z.tif")));
        QTRY_COMPARE_WITH_TIMEOUT(Names(list), QStringList({"0 new.tif", "b.tif", "z.tif"}), 5000);
        QVERIFY(QFile::remove(Path("watched/b.tif")));
        QTRY_COMPARE_WITH_TIMEOUT(Names(list), QStringList({"0 new.tif", "z.tif"}), 5000);
        QCOMPARE(frame->fileNames.size(), size_t{2});
    }

    // The folder, size and grey levels chosen are there at the next start.
    void settingsKeptBetweenRuns() {
        QDir(dir_.path()).mkdir("kept");
        WriteFax(Path("kept/a.tif"), 300, 400, 15);
        const QString ini = Path("kept.ini");
        {
            auto frame = FrameOver(Path("kept"), ini);
            QVERIFY(frame != nullptr);
            ClickMenuItem(*frame, "View", "Normal Thumbnail");
            QCOMPARE(frame->folderBar()->list()->cellSize(), QSize(260, 270));
            ClickMenuItem(*frame, "View", "Grey-Level Thumbnails");
            QVERIFY(frame->folderBar()->list()->greyLevels());
        }
        shell::MainFrame frame(std::make_unique<platform::QtSettingsStore>(ini));
        frame.folderBar()->list()->SetCacheRoot(QString());
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.folderBar()->list()->cellSize(), QSize(260, 270));
        QVERIFY(frame.folderBar()->list()->greyLevels());
        QSignalSpy done(frame.folderBar()->list(), &ThumbnailList::picturesDone);
        frame.OpenLastFolder();
        QCOMPARE(QString::fromStdString(frame.folderPath), Path("kept"));
        QVERIFY(done.count() > 0 || done.wait(20000));
        frame.UpdateCommandStates();
        QMenu* view = FindAction(frame.menuBar()->actions(), "View")->menu();
        QVERIFY(FindAction(view->actions(), "Normal Thumbnail")->isChecked());
        QVERIFY(FindAction(view->actions(), "Grey-Level Thumbnails")->isChecked());
        const PageRect r = FitPageInCell(260, 270, 300, 400);
        QVERIFY(CountMidGreys(frame.folderBar()->list()->Picture(0), r) > 100);

        // A folder gone since is not looked for.
        platform::QtSettingsStore(ini).WriteText("Software\\Brindlecot\\Quillon\\Folder Bar", "Last Folder",
                                                 Path("gone").toStdString());
        shell::MainFrame again(std::make_unique<platform::QtSettingsStore>(ini));
        again.OpenLastFolder();
        QVERIFY(again.folderPath.empty());
    }
};

QTEST_MAIN(FolderBarMoreTest)
#include "FolderBarMoreTest.moc"
