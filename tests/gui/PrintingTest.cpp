// Printing real fax files to PDF through Qt's printer, and the preview.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "folderbar/FolderBar.h"
#include "platform/QtSettingsStore.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/PageView.h"
#include "shell/PrintPreview.h"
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
    const QString pattern = dir + "/sheet%d.png";
    const std::string command =
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pnggray -r600 -sOutputFile=" + pattern.toStdString() + " " +
        pdf.toStdString();
    if (std::system(command.c_str()) != 0) return r;
    auto sheet = [&](int n) { return QString("%1/sheet%2.png").arg(dir).arg(n); };
    while (QFile::exists(sheet(r.pages + 1))) ++r.pages;
    QImageReader::setAllocationLimit(0);  // a 600 dpi sheet is past Qt's default limit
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

// A G4 TIFF of 1728 x 2200 pages at 200 x 200 dpi, page k (from 1) black
// in its top k x 2200 / (pages + 1) rows and white below: the height of
// the ink tells the pages apart on paper and on screen.
void WriteBarFax(const QString& path, int pages) {
    testing::TiffBuilder b;
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    for (int k = 1; k <= pages; ++k) {
        testing::PixelRows rows(2200, testing::PixelRow(1728, 0));
        for (int y = 0; y < k * 2200 / (pages + 1); ++y) rows[static_cast<size_t>(y)].assign(1728, 1);
        auto page = testing::FaxPage(1728, 2200, 4, 2200, {testing::Encode(rows, o)});
        for (auto& f : page.fields) {
            if (f.tag == 282 || f.tag == 283) f.values = {200, 1};
        }
        b.AddPage(page);
    }
    testing::WriteFileBytes(path.toStdString(), b.Build());
}

// Which page of a bar fax of `pages` pages each sheet of the PDF shows,
// from the sheets rendered by Ghostscript into `dir` at 36 dpi: the bar is
// the page's full width, so its height over its width gives the page; 0
// for a sheet without ink.
QList<int> BarPagesOfPdf(const QString& pdf, const QString& dir, int pages) {
    QList<int> found;
    QDir().mkpath(dir);
    const std::string command =
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pnggray -r36 -sOutputFile=" + dir.toStdString() + "/sheet%d.png " +
        pdf.toStdString();
    if (std::system(command.c_str()) != 0) return found;
    for (int n = 1; QFile::exists(QString("%1/sheet%2.png").arg(dir).arg(n)); ++n) {
        const QImage sheet = QImage(QString("%1/sheet%2.png").arg(dir).arg(n));
        const QRect ink = DarkBox(sheet.convertToFormat(QImage::Format_Grayscale8));
        const double step = ink.width() * (2200.0 / (pages + 1)) / 1728.0;
        found << (ink.isEmpty() ? 0 : static_cast<int>(std::lround(ink.height() / step)));
    }
    return found;
}

// The number of the bar-fax page the preview shows: the dark rows down the
// middle of its sheet over those of one step of the bar. The page prints
// `printedHeight` device pixels high on a sheet `paperHeight` high.
int BarPageShown(PrintPreview* preview, int pages, int printedHeight, int paperHeight) {
    const QImage shot = preview->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const QRect sheet = preview->sheetRect();
    int dark = 0;
    for (int y = sheet.top() + 1; y < sheet.bottom(); ++y) {
        if (shot.pixelColor(sheet.center().x(), y).lightness() < 128) ++dark;
    }
    const double step = static_cast<double>(printedHeight) * sheet.height() / paperHeight / (pages + 1);
    return static_cast<int>(std::lround(dark / step));
}

// The button of the toolbar that runs `action`.
QToolButton* ButtonFor(QToolBar* bar, QAction* action) {
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        if (button->defaultAction() == action) return button;
    }
    return nullptr;
}

QToolBar* ToolbarTitled(MainFrame* f, const QString& title) {
    for (QToolBar* bar : f->findChildren<QToolBar*>()) {
        if (bar->windowTitle() == title) return bar;
    }
    return nullptr;
}

// Clicks `item` in the menu bar's menu `title` with the mouse, as a user does.
void ChooseFromMenu(MainFrame* f, const QString& title, QAction* item) {
    QMenuBar* bar = f->menuBar();
    QAction* menuAction = nullptr;
    for (QAction* a : bar->actions()) {
        if (a->text() == title) menuAction = a;
    }
    QVERIFY2(menuAction != nullptr && menuAction->menu() != nullptr, qPrintable(title));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menuAction).center());
    QMenu* menu = menuAction->menu();
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(item->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QTRY_VERIFY(!menu->isVisible());
}

// Acts on the print dialog once exec() shows it; rejected after a while
// should `act` leave it open, so that no test hangs.
void WhenPrintDialogShows(std::function<void(QPrintDialog*)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        QTimer::singleShot(5000, dialog, &QDialog::reject);
        act(dialog);
    });
}

void SetChecked(QCheckBox* box, bool on) {
    QVERIFY(box != nullptr);
    if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    QCOMPARE(box->isChecked(), on);
}

// The "Page x of n" field of the preview's toolbar.
QString PageFieldOf(QToolBar* bar) {
    for (QLabel* label : bar->findChildren<QLabel*>()) {
        if (label->text().startsWith("Page ")) return label->text();
    }
    return {};
}

// One notch of the mouse wheel over `widget`, downwards.
void WheelDown(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

bool HaveGhostscript() { return std::system("command -v gs >/dev/null 2>&1") == 0; }

// Skips without Ghostscript, or fails when the build asks for every judge.
#ifdef QUILLON_REQUIRE_JUDGES
#define QUILLON_NEED_GHOSTSCRIPT() \
    if (!HaveGhostscript()) QFAIL("gs is needed to read the PDF back")
#else
#define QUILLON_NEED_GHOSTSCRIPT() \
    if (!HaveGhostscript()) QSKIP("gs is needed to read the PDF back")
#endif

}  // namespace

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
        QUILLON_NEED_GHOSTSCRIPT();
        WriteBlackFax(Path("five.tif"), 5);
        auto f = MakeFrame();
        f->OpenInView(Path("five.tif").toStdString());
        QVERIFY(f->PreparePrintDocument());
        QCOMPARE(f->printPageCount, 5);
        QPrinter printer(QPrinter::HighResolution);
        SetUpLetterPdf(printer, Path("pages.pdf"));
        f->PrintPages(printer, 2, 3);
        QDir(dir_.path()).mkdir("two");
        const Rendered r = RenderPdf(Path("pages.pdf"), Path("two"));
        QCOMPARE(r.pages, 2);
        QCOMPARE(r.first.size(), QSize(5100, 6600));
        // At 92 %: 4769 x 6072 pixels at (15, 114) in the printable area.
        const QRect box = DarkBox(r.first);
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
        QUILLON_NEED_GHOSTSCRIPT();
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
        QToolBar* main = f->findChildren<QToolBar*>().value(0);
        f->RunCommand(kCmdPrintPreview);
        QVERIFY(f->previewActive);
        QVERIFY(f->preview() != nullptr);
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
    // The print dialog's Copies, Collate and Reverse, chosen with the mouse
    // and keyboard after the toolbar's Print button, printed to a PDF file:
    // where Qt leaves them to the program (a PDF file), the sheets come in
    // the order asked for.
    void printsTheCopiesAndOrderTheDialogAsks_data() {
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QList<int>>("sheets");
        QTest::newRow("1") << 1 << false << false << QList<int>{1, 2, 3};
        QTest::newRow("1 collated") << 1 << true << false << QList<int>{1, 2, 3};
        QTest::newRow("1 reversed") << 1 << false << true << QList<int>{3, 2, 1};
        QTest::newRow("1 collated reversed") << 1 << true << true << QList<int>{3, 2, 1};
        QTest::newRow("2") << 2 << false << false << QList<int>{1, 1, 2, 2, 3, 3};
        QTest::newRow("2 collated") << 2 << true << false << QList<int>{1, 2, 3, 1, 2, 3};
        QTest::newRow("2 reversed") << 2 << false << true << QList<int>{3, 3, 2, 2, 1, 1};
        QTest::newRow("2 collated reversed") << 2 << true << true << QList<int>{3, 2, 1, 3, 2, 1};
        QTest::newRow("3") << 3 << false << false << QList<int>{1, 1, 1, 2, 2, 2, 3, 3, 3};
        QTest::newRow("3 collated") << 3 << true << false << QList<int>{1, 2, 3, 1, 2, 3, 1, 2, 3};
        QTest::newRow("3 reversed") << 3 << false << true << QList<int>{3, 3, 3, 2, 2, 2, 1, 1, 1};
        QTest::newRow("3 collated reversed") << 3 << true << true << QList<int>{3, 2, 1, 3, 2, 1, 3, 2, 1};
    }

    void printsTheCopiesAndOrderTheDialogAsks() {
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(bool, reverse);
        QFETCH(QList<int>, sheets);
        QUILLON_NEED_GHOSTSCRIPT();
        WriteBarFax(Path("bars.tif"), 3);
        auto f = MakeFrame();
        f->OpenInView(Path("bars.tif").toStdString());
        // "Print to File (PDF)" is the dialog's choice for a printer set to PDF.
        const QString pdf = Path(QString("copies-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '-'));
        f->printer().setOutputFormat(QPrinter::PdfFormat);
        f->printer().setOutputFileName(pdf);
        bool accepted = false;
        WhenPrintDialogShows([&](QPrintDialog* dialog) {
            auto* count = dialog->findChild<QSpinBox*>("copies");
            QVERIFY(count != nullptr);
            QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(count, QString::number(copies));
            QCOMPARE(count->value(), copies);
            SetChecked(dialog->findChild<QCheckBox*>("collate"), collate);
            SetChecked(dialog->findChild<QCheckBox*>("reverse"), reverse);
            QPushButton* print = nullptr;
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                if (b->text().remove('&') == "Print") print = b;
            }
            QVERIFY(print != nullptr);
            accepted = true;
            QTest::mouseClick(print, Qt::LeftButton);
        });
        QToolButton* button = ButtonFor(ToolbarTitled(f.get(), "Toolbar"), f->Action(kCmdPrint));
        QVERIFY(button != nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(accepted);
        QVERIFY2(QFile::exists(pdf), qPrintable(pdf));
        QCOMPARE(BarPagesOfPdf(pdf, pdf + ".sheets", 3), sheets);
    }

    // The preview draws the sheet it shows and no other: one for the first
    // page of a long file, one more for each page turned to with its
    // toolbar, each showing that page; and it is gone once closed.
    void previewDrawsOnlyTheSheetItShows() {
        const int pages = 12;
        WriteBarFax(Path("long.tif"), pages);
        auto f = MakeFrame();
        f->OpenInView(Path("long.tif").toStdString());
        ChooseFromMenu(f.get(), "&File", f->Action(kCmdPrintPreview));
        QPointer<PrintPreview> preview = f->preview();
        QVERIFY(preview != nullptr);
        QTRY_COMPARE(preview->pagesDrawn(), 1);
        // The page as printing places it on the printer's sheet.
        QPrinter& printer = f->printer();
        const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
        const QPoint corner = printer.pageRect(QPrinter::DevicePixel).toRect().topLeft() - paper.topLeft();
        const PrintSheet sheet{paper.width(), paper.height(),        corner.x(),
                               corner.y(),    printer.logicalDpiX(), printer.logicalDpiY()};
        const int printed = PlaceOnSheet({864, 1100}, sheet).height;
        auto shown = [&] { return BarPageShown(preview, pages, printed, paper.height()); };
        QCOMPARE(shown(), 1);
        QCOMPARE(preview->pagesDrawn(), 1);  // the sheet shown again is not drawn again

        QToolBar* previewBar = ToolbarTitled(f.get(), "Preview");
        QToolButton* next = ButtonFor(previewBar, f->Action(kCmdPreviewNext));
        QToolButton* prev = ButtonFor(previewBar, f->Action(kCmdPreviewPrev));
        QVERIFY(next != nullptr && prev != nullptr);
        for (int page = 2; page <= 4; ++page) {
            QTRY_VERIFY(next->isEnabled());
            QTest::mouseClick(next, Qt::LeftButton);
            QCOMPARE(preview->currentPage(), page);
            QCOMPARE(shown(), page);
            QCOMPARE(preview->pagesDrawn(), page);
        }
        QTRY_VERIFY(prev->isEnabled());
        QTest::mouseClick(prev, Qt::LeftButton);
        QCOMPARE(shown(), 3);
        QCOMPARE(preview->pagesDrawn(), 5);  // only the sheet shown is kept

        // A larger window draws the sheet again, larger.
        const int before = preview->sheetRect().height();
        f->resize(1200, 1000);
        QTRY_VERIFY(preview->sheetRect().height() > before);
        QCOMPARE(shown(), 3);
        QCOMPARE(preview->pagesDrawn(), 6);

        QToolButton* close = ButtonFor(previewBar, f->Action(kCmdClosePreview));
        QVERIFY(close != nullptr);
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!f->previewActive);
        QTRY_VERIFY(preview.isNull());
    }

    // The preview's band: which page of how many shows, the sheet fitted
    // or at its size on paper (scrolled when larger than the window), and
    // printing from the preview, which closes it.
    void previewBandCountsZoomsAndPrints() {
        QUILLON_NEED_GHOSTSCRIPT();
        WriteBarFax(Path("band.tif"), 3);
        auto f = MakeFrame();
        f->OpenInView(Path("band.tif").toStdString());
        ChooseFromMenu(f.get(), "&File", f->Action(kCmdPrintPreview));
        QPointer<PrintPreview> preview = f->preview();
        QVERIFY(preview != nullptr);
        QToolBar* bar = ToolbarTitled(f.get(), "Preview");
        QVERIFY(bar != nullptr);
        QCOMPARE(PageFieldOf(bar), QString("Page 1 of 3"));
        QToolButton* next = ButtonFor(bar, f->Action(kCmdPreviewNext));
        QVERIFY(next != nullptr);
        QTRY_VERIFY(next->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(PageFieldOf(bar), QString("Page 2 of 3"));

        QToolButton* fit = ButtonFor(bar, f->Action(kCmdPreviewFit));
        QToolButton* actual = ButtonFor(bar, f->Action(kCmdPreviewActualSize));
        QVERIFY(fit != nullptr && actual != nullptr);
        QCOMPARE(actual->text(), QString("100 %"));
        QTRY_VERIFY(fit->isChecked() && !actual->isChecked());
        const QRect fitted = preview->sheetRect();
        QVERIFY(preview->rect().contains(fitted));

        // At 100 % the sheet has its paper size at the screen's dots per inch.
        QTest::mouseClick(actual, Qt::LeftButton);
        QTRY_VERIFY(actual->isChecked() && !fit->isChecked());
        const QRect paper = f->printer().paperRect(QPrinter::DevicePixel).toRect();
        const double inchesWide = static_cast<double>(paper.width()) / f->printer().logicalDpiX();
        const double inchesHigh = static_cast<double>(paper.height()) / f->printer().logicalDpiY();
        QRect sheet = preview->sheetRect();
        QVERIFY2(std::abs(sheet.width() - inchesWide * preview->logicalDpiX()) <= 1,
                 qPrintable(QString::number(sheet.width())));
        QVERIFY2(std::abs(sheet.height() - inchesHigh * preview->logicalDpiY()) <= 1,
                 qPrintable(QString::number(sheet.height())));
        QCOMPARE(preview->currentPage(), 2);
        // Taller than the window: the wheel scrolls it.
        QVERIFY(sheet.height() > preview->height());
        QTRY_VERIFY(preview->verticalScrollBar()->isVisible());
        WheelDown(preview->viewport());
        QTRY_VERIFY(preview->sheetRect().top() < sheet.top());

        QTest::mouseClick(fit, Qt::LeftButton);
        QTRY_VERIFY(fit->isChecked());
        QCOMPARE(preview->sheetRect(), fitted);

        // Print in the band prints the file and leaves the preview.
        const QString pdf = Path("band.pdf");
        f->printer().setOutputFormat(QPrinter::PdfFormat);
        f->printer().setOutputFileName(pdf);
        bool shown = false;
        WhenPrintDialogShows([&](QPrintDialog* dialog) {
            shown = true;
            dialog->accept();
        });
        QToolButton* print = ButtonFor(bar, f->Action(kCmdPrint));
        QVERIFY(print != nullptr);
        QCOMPARE(print->text(), QString("Print"));
        QTest::mouseClick(print, Qt::LeftButton);
        QVERIFY(shown);
        QVERIFY(!f->previewActive);
        QTRY_VERIFY(preview.isNull());
        QCOMPARE(BarPagesOfPdf(pdf, pdf + ".sheets", 3), QList<int>({1, 2, 3}));
    }

    // Showing the folder bar or opening a file while the preview is up
    // closes the preview: its toolbar goes and the main toolbar comes back.
    void foldersOrFileOpenCloseThePreview_data() {
        QTest::addColumn<QString>("route");
        QTest::newRow("View > Folder Bar") << "folder bar";
        QTest::newRow("File > Open") << "open menu";
        QTest::newRow("Ctrl+O") << "open key";
    }

    void foldersOrFileOpenCloseThePreview() {
        QFETCH(QString, route);
        WriteBlackFax(Path("shown.tif"), 2);
        WriteBlackFax(Path("other.tif"), 3);
        auto f = MakeFrame();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        f->OpenInView(Path("shown.tif").toStdString());
        f->chooseOpenName = [this] { return Path("other.tif").toStdString(); };
        QToolBar* mainBar = ToolbarTitled(f.get(), "Toolbar");
        QToolBar* previewBar = ToolbarTitled(f.get(), "Preview");
        QVERIFY(mainBar != nullptr && previewBar != nullptr);
        ChooseFromMenu(f.get(), "&File", f->Action(kCmdPrintPreview));
        QVERIFY(f->previewActive);
        QVERIFY(mainBar->isHidden() && !previewBar->isHidden());

        if (route == "folder bar") ChooseFromMenu(f.get(), "&View", f->Action(kCmdFolderBar));
        if (route == "open menu") ChooseFromMenu(f.get(), "&File", f->Action(kCmdOpen));
        if (route == "open key") QTest::keyClick(f.get(), Qt::Key_O, Qt::ControlModifier);

        QVERIFY(!f->previewActive);
        QVERIFY(f->preview() == nullptr);
        QVERIFY(!mainBar->isHidden());
        QVERIFY(previewBar->isHidden());
        auto* clients = qobject_cast<QStackedWidget*>(f->centralWidget());
        QVERIFY(clients != nullptr);
        if (route == "folder bar") {
            QCOMPARE(clients->currentWidget(), static_cast<QWidget*>(f->folderBar()));
        } else {
            QCOMPARE(clients->currentWidget(), static_cast<QWidget*>(f->pageView()));
            QCOMPARE(f->currentPath, Path("other.tif").toStdString());
        }
        // The preview opens again over the new client as before.
        f->UpdateCommandStates();
        ChooseFromMenu(f.get(), "&File", f->Action(kCmdPrintPreview));
        QCOMPARE(f->previewActive, route != "folder bar");  // nothing pointed at in an empty folder bar
    }
};

QTEST_MAIN(PrintingTest)
#include "PrintingTest.moc"
