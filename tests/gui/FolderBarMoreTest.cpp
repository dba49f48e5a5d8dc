// The folder bar's thumbnail cache shared with file managers, its grey
// pictures and page-count badge, and how it follows the user and the disk.
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <sys/stat.h>

#include "folderbar/FolderBar.h"
#include "folderbar/FolderListing.h"
#include "folderbar/ThumbnailCache.h"
#include "folderbar/ThumbnailList.h"
#include "folderbar/ThumbnailRules.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/TiffBuilder.h"

using namespace quillon;
using namespace quillon::folderbar;

namespace {

void WriteFax(const QString& path, int width, int height, uint32_t seed, int pages = 1) {
    testing::TiffBuilder b;
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    for (int i = 0; i < pages; ++i) {
        b.AddPage(testing::FaxPage(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 4,
                                   static_cast<uint32_t>(height),
                                   {testing::Encode(testing::PatternRows(width, height, seed), o)}));
    }
    testing::WriteFileBytes(path.toStdString(), b.Build());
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

}  // namespace

class FolderBarMoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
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
    int IndexOf(const Listing& l, const std::string& name) {
        return static_cast<int>(std::find(l.names.begin(), l.names.end(), name) - l.names.begin());
    }

private slots:
    void standardSizeFolders() {
        const struct {
            int box;
            const char* folder;
        } cases[] = {{100, "normal"}, {128, "normal"}, {148, "large"}, {256, "large"}, {258, "x-large"},
                     {468, "x-large"}, {2000, "x-large"}};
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
                    for (int x = 0; x < a.width(); ++x) difference += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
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
};

QTEST_MAIN(FolderBarMoreTest)
#include "FolderBarMoreTest.moc"
