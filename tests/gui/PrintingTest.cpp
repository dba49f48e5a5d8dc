// Printing real fax files to PDF through Qt's printer, and the preview.
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <cstdlib>

#include "folderbar/FolderBar.h"
#include "platform/QtSettingsStore.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/TiffBuilder.h"

using namespace quillon;
using namespace quillon::shell;

namespace {

// A G4 TIFF of black 1728 x 2200 pages at 200 x 200 dpi (black shows
// exactly where the page lands on the sheet).
void WriteBlackFax(const QString& path, int pages) {
    // TIFF tags 282 and 283 are the horizontal and vertical resolution. Each is stored as
    // numerator and denominator, so {200, 1} replaces whatever FaxPage put there with exactly 200.
    // The scale checked in the first test rests on that value.
    testing::TiffBuilder b;
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    testing::PixelRows rows(2200, testing::PixelRow(1728, 1));
    for (int i = 0; i < pages; ++i) {
        auto page = testing::FaxPage(1728, 2200, 4, 2200, {testing::Encode(rows, o)});
        for (auto& f : page.fields) {
            if (f.tag == 282 || f.tag == 283) f.values = {200, 1};
        }
        b.AddPage(page);
    }
    testing::WriteFileBytes(path.toStdString(), b.Build());
}

// A 600 dpi letter sheet (5100 x 6600 pixels) printable from 150 pixels in.
void SetUpLetterPdf(QPrinter& printer, const QString& file) {
    // The resolution equals the -r600 given to Ghostscript in RenderPdf, so one printer pixel
    // comes back as one image pixel and positions can be compared directly. A quarter-inch margin
    // is 0.25 * 600 = 150 pixels, which leaves 4800 x 6300 printable.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
}

// When Ghostscript fails this stays at 0 pages with a null image, so callers check the page count
// before they look at the picture.
struct Rendered {
    int pages = 0;
    QImage first;
};

// The PDF's pages rendered by Ghostscript at 600 dpi.
Rendered RenderPdf(const QString& pdf, const QString& dir) {
    Rendered r;
    // Ghostscript replaces %d with the sheet number, starting at 1.
    const QString pattern = dir + "/sheet%d.png";
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pnggray -r600 -sOutputFile=" +
                                pattern.toStdString() + " " + pdf.toStdString();
    if (std::system(command.c_str()) != 0) return r;
    // Sheets are counted by probing sheet1.png, sheet2.png and so on until one is missing. Files
    // left by an earlier, longer rendering would be counted too, so each rendering gets a folder
    // of its own, made by the caller beforehand.
    auto sheet = [&](int n) { return QString("%1/sheet%2.png").arg(dir).arg(n); };
    while (QFile::exists(sheet(r.pages + 1))) ++r.pages;
    QImageReader::setAllocationLimit(0);  // a 600 dpi sheet is past Qt's default limit
    // DarkBox reads one byte per pixel straight from the scan lines, which holds only for this
    // 8-bit format.
    r.first = QImage(sheet(1)).convertToFormat(QImage::Format_Grayscale8);
    return r;
}

// The bounding box of the dark pixels.
QRect DarkBox(const QImage& image) {
    // The box starts out null, and uniting a null rectangle with a pixel gives just that pixel. An
    // image with no pixel below 128 therefore returns a null box.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] < 128) box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box;
}

bool HaveGhostscript() { return std::system("command -v gs >/dev/null 2>&1") == 0; }

}  // namespace

// The test slots share one temporary folder, so each uses its own file names. The settings file is
// named after the running test function, which keeps one test's settings from reaching the next.
class PrintingTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
    std::unique_ptr<MainFrame> MakeFrame() {
        auto frame = std::make_unique<MainFrame>(
            std::make_unique<platform::QtSettingsStore>(Path(QString(QTest::currentTestFunction()) + ".ini")));
        frame->resize(1000, 800);
        frame->show();
        return frame;
    }

private slots:
    void printsEachPageScaledAndCentred() {
        if (!HaveGhostscript()) QSKIP("gs is needed to read the PDF back");
        WriteBlackFax(Path("five.tif"), 5);
        auto f = MakeFrame();
        f->OpenInView(Path("five.tif").toStdString());
        // Preparing chooses the document and sets printPath and printPageCount; PrintPages comes
        // after it in each test here.
        QVERIFY(f->PreparePrintDocument());
        QCOMPARE(f->printPageCount, 5);
        QPrinter printer(QPrinter::HighResolution);
        SetUpLetterPdf(printer, Path("pages.pdf"));
        // The range counts from 1 and includes both ends: 2 to 3 gives two sheets, 1 to 5 below
        // gives five.
        f->PrintPages(printer, 2, 3);
        QDir(dir_.path()).mkdir("two");
        const Rendered r = RenderPdf(Path("pages.pdf"), Path("two"));
        QCOMPARE(r.pages, 2);
        QCOMPARE(r.first.size(), QSize(5100, 6600));
        // At 92 %: 4769 x 6072 pixels at (15, 114) in the printable area.
        const QRect box = DarkBox(r.first);
        // A page of 1728 x 2200 at 200 dpi is 5184 x 6600 pixels at 600 dpi. The width is the
        // tighter fit: 4800 / 5184 is 92.6 %, taken as 92 %, giving 4769 x 6072. Half of the space
        // left over is (4800 - 4769) / 2 = 15 across and (6300 - 6072) / 2 = 114 down, and the 150
        // pixel margin is added to each. The tolerances allow for rounding in the PDF and its
        // rendering.
        QVERIFY2(std::abs(box.left() - (150 + 15)) <= 2, qPrintable(QString::number(box.left())));
        QVERIFY2(std::abs(box.top() - (150 + 114)) <= 2, qPrintable(QString::number(box.top())));
        QVERIFY2(std::abs(box.width() - 4769) <= 3, qPrintable(QString::number(box.width())));
        QVERIFY2(std::abs(box.height() - 6072) <= 3, qPrintable(QString::number(box.height())));

        QPrinter all(QPrinter::HighResolution);
        SetUpLetterPdf(all, Path("all.pdf"));
        f->PrintPages(all, 1, 5);
        QDir(dir_.path()).mkdir("five");
        QCOMPARE(RenderPdf(Path("all.pdf"), Path("five")).pages, 5);
    }

    void reversedImagePrintsInverted() {
        if (!HaveGhostscript()) QSKIP("gs is needed to read the PDF back");
        WriteBlackFax(Path("one.tif"), 1);
        auto f = MakeFrame();
        f->OpenInView(Path("one.tif").toStdString());
        f->RunCommand(kCmdReversed);
        QVERIFY(f->PreparePrintDocument());
        QPrinter printer(QPrinter::HighResolution);
        SetUpLetterPdf(printer, Path("reversed.pdf"));
        f->PrintPages(printer, 1, 1);
        QDir(dir_.path()).mkdir("rev");
        const Rendered r = RenderPdf(Path("reversed.pdf"), Path("rev"));
        // This has to come before the next check: a failed rendering has a null image, whose dark
        // box is null as well, and would pass for a white page.
        QCOMPARE(r.pages, 1);
        QVERIFY(DarkBox(r.first).isNull());  // a black page, reversed, is white
    }

    void printsTheThumbnailLastPointedAt() {
        QDir(dir_.path()).mkdir("folder");
        // The three files have 1, 3 and 2 pages, so the page count alone tells which of them was
        // picked.
        WriteBlackFax(Path("folder/a.tif"), 1);
        WriteBlackFax(Path("folder/b.tif"), 3);
        WriteBlackFax(Path("shown.tif"), 2);
        auto f = MakeFrame();
        f->OpenInView(Path("shown.tif").toStdString());
        f->OnFolderSelected(Path("folder").toStdString());
        f->ShowFolderBar();
        QVERIFY(!f->PreparePrintDocument());  // nothing pointed at yet
        const auto& names = f->fileNames;
        // The position in fileNames is used as the list row, so this relies on the bar listing
        // files in the same order.
        const int b = static_cast<int>(std::find(names.begin(), names.end(), "b.tif") - names.begin());
        f->folderBar()->list()->setCurrentRow(b);
        QVERIFY(f->PreparePrintDocument());
        QCOMPARE(f->printPath, Path("folder/b.tif").toStdString());
        QCOMPARE(f->printPageCount, 3);
    }

    void previewTogglesBackToTheSameClient() {
        WriteBlackFax(Path("p.tif"), 3);
        auto f = MakeFrame();
        f->OpenInView(Path("p.tif").toStdString());
        // value(0) gives null when there is no toolbar, which the last check catches. The pointer
        // is taken before the preview opens, so it is the same toolbar that must be showing
        // afterwards.
        QToolBar* main = f->findChildren<QToolBar*>().value(0);
        f->RunCommand(kCmdPrintPreview);
        QVERIFY(f->previewActive);
        QVERIFY(f->preview() != nullptr);
        // The states are refreshed by hand before they are read. With three pages the preview
        // starts on the first, where only Next is enabled; two steps forward reach the last, where
        // only Previous is.
        f->UpdateCommandStates();
        QVERIFY(!f->Action(kCmdPreviewPrev)->isEnabled());
        QVERIFY(f->Action(kCmdPreviewNext)->isEnabled());
        f->RunCommand(kCmdPreviewNext);
        f->RunCommand(kCmdPreviewNext);
        f->UpdateCommandStates();
        QVERIFY(f->Action(kCmdPreviewPrev)->isEnabled());
        QVERIFY(!f->Action(kCmdPreviewNext)->isEnabled());
        f->RunCommand(kCmdPrintPreview);
        QVERIFY(!f->previewActive);
        QCOMPARE(f->viewMode, 1);
        QVERIFY(main != nullptr && !main->isHidden());
    }
};

QTEST_MAIN(PrintingTest)
#include "PrintingTest.moc"
