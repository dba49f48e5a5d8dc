// Printing and the print preview. Both work on the printing document, so
// the page in the view is left as it is.
#include <QAction>
#include <QApplication>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

#include "folderbar/FolderBar.h"
#include "platform/PageBitmap.h"
#include "shell/MainFrame.h"
#include "shell/PageView.h"
#include "shell/PrintRules.h"

namespace quillon::shell {

// Chooses the file to print and opens it in printDocument_. In the page view that is the open
// file; in the folder view it is the thumbnail last changed to. On false there is nothing to
// print, and callers must not use printPageCount.
bool MainFrame::PreparePrintDocument() {
    if (viewMode == 1) {
        printPath = currentPath;
    } else {
        const int item = folderBar_->list()->lastChanged();
        if (item < 0 || static_cast<size_t>(item) >= fileNames.size()) return false;
        printPath = folderPath + "/" + fileNames[static_cast<size_t>(item)];
    }
    if (printPath.empty()) return false;
    // The file names match the view's, but they lie in printScratch_ rather than viewScratch_, so
    // the two documents don't overwrite each other's work files.
    printDocument_.SetTempPaths(printScratch_.File("qlstmp.tmp"), printScratch_.File("segtemp.tmp"),
                                printScratch_.File("qlvtif.tmp"));
    // Opened under the view's settings, so a file whose reading depends on them prints as it is
    // shown.
    printDocument_.SetDetectionSettings(viewDocument_.settings);
    printKind = ClassifyFile(printPath);
    printDocument_.Open(printPath, printKind);
    if (!printDocument_.HasImage()) return false;
    printPageCount = printDocument_.pageCount;
    return true;
}

// Draws one zero-based page on the current sheet. False means the index is past the end. A page
// that gives no bitmap or no area leaves its sheet blank and still returns true, so the pages
// after it are printed.
bool MainFrame::PrintPage(QPainter& painter, QPrinter& device, int index) {
    if (index >= printPageCount) return false;
    printDocument_.LoadPage(printKind, index);
    BilevelPage& page = printDocument_.page;
    const QImage bitmap = platform::MakePageBitmap(page);
    const Size hundredths = PageSizeInHundredths(page);
    // The printable extent as the device reports it: the sheet less twice
    // the offset of its printable corner. The painter's origin is that corner.
    const QRect sheet = device.paperRect(QPrinter::DevicePixel).toRect();
    const QPoint corner = device.pageRect(QPrinter::DevicePixel).toRect().topLeft() - sheet.topLeft();
    // The corner's offset is taken off both sides: a sheet 5000 dots wide with the corner at 100
    // leaves 4800.
    const int printableWidth = sheet.width() - 2 * corner.x();
    const int printableHeight = sheet.height() - 2 * corner.y();
    const PrintPlacement place =
        PlacePrintedPage(hundredths, device.logicalDpiX(), device.logicalDpiY(), printableWidth, printableHeight);
    if (!bitmap.isNull() && place.width > 0 && place.height > 0) {
        platform::StretchBitmap(painter, QRect(place.x, place.y, place.width, place.height), bitmap, rasterOp);
    }
    return true;
}

// Prints the pages from and to, counted from 1 and both included; 2 to 4 gives the indexes 1, 2
// and 3. Print passes the real printer and the preview passes the device it is handed, so both
// draw through the same code.
void MainFrame::PrintPages(QPrinter& device, int from, int to) {
    device.setDocName(QString::fromStdString(printPath));
    QPainter painter;
    if (!painter.begin(&device)) return;
    for (int index = from - 1; index <= to - 1 && index < printPageCount; ++index) {
        // begin has already opened the first sheet, so a new one is asked for just before the
        // later pages. Asking on the first pass would put a blank sheet in front.
        if (index > from - 1) device.newPage();
        painter.save();
        const bool more = PrintPage(painter, device, index);
        painter.restore();
        if (!more) break;
    }
    painter.end();
}

// The document is prepared before the dialog because the dialog's page range needs printPageCount.
void MainFrame::Print() {
    if (!PreparePrintDocument()) return;
    QPrintDialog dialog(printer_.get(), QApplication::activeWindow());
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, printPageCount);
    dialog.setFromTo(1, printPageCount);
    if (dialog.exec() != QDialog::Accepted) return;
    int from = 1;
    int to = printPageCount;
    if (printer_->printRange() == QPrinter::PageRange) {
        from = std::max(printer_->fromPage(), 1);
        // The range is held within the document: 2 to 9 of a three-page file prints 2 and 3.
        to = std::min(printer_->toPage(), printPageCount);
    }
    PrintPages(*printer_, from, to);
    if (previewActive) ClosePrintPreview();
}

// The margins are kept for the dialog's next showing only; the printout
// fits the printer's own printable area.
void MainFrame::PageSetup() {
    const QMarginsF printing = printer_->pageLayout().margins();
    // The dialog opens with the margins kept from last time, at first the 10 mm set by the
    // constructor.
    printer_->setPageMargins(pageSetupMargins_, QPageLayout::Millimeter);
    QPageSetupDialog dialog(printer_.get(), QApplication::activeWindow());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Read in millimetres to match how they are handed in above. Cancelling leaves the kept
    // margins unchanged.
    if (accepted) pageSetupMargins_ = printer_->pageLayout().margins(QPageLayout::Millimeter);
    printer_->setPageMargins(printing, printer_->pageLayout().units());
    if (accepted && previewActive) ClosePrintPreview();
}

void MainFrame::TogglePrintPreview() {
    if (!PreparePrintDocument()) return;
    if (previewActive) {
        ClosePrintPreview();
        return;
    }
    // The widget asks for its pages through paintRequested, which runs PrintPages over the whole
    // document. printDocument_, printPath and printPageCount must therefore stay as prepared while
    // the preview is open.
    preview_ = new QPrintPreviewWidget(printer_.get(), clients_);
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* device) {
        PrintPages(*device, 1, printPageCount);
    });
    preview_->setViewMode(QPrintPreviewWidget::SinglePageView);
    preview_->setZoomMode(QPrintPreviewWidget::FitInView);
    clients_->addWidget(preview_);
    clients_->setCurrentWidget(preview_);
    preview_->setCurrentPage(1);
    // The two toolbars change places for the preview. toolbarShown_ isn't altered, so closing can
    // restore the user's choice.
    mainToolbar_->hide();
    previewToolbar_->show();
    previewActive = true;
    ScheduleCommandStateUpdate();
}

// Does nothing without a preview, so callers needn't check first.
void MainFrame::ClosePrintPreview() {
    if (preview_ == nullptr) return;
    // Opening the preview doesn't change viewMode, which therefore still tells which client to
    // return to.
    clients_->setCurrentWidget(viewMode == 1 ? static_cast<QWidget*>(pageView_) : folderBar_);
    clients_->removeWidget(preview_);
    // Deletion waits for the event loop, so a signal of the widget that is still being handled can
    // finish. The pointer is cleared at once because State and MovePreviewPage test it.
    preview_->deleteLater();
    preview_ = nullptr;
    previewToolbar_->hide();
    mainToolbar_->setVisible(toolbarShown_);
    previewActive = false;
    ScheduleCommandStateUpdate();
}

// Preview pages count from 1. A step that would leave 1 to printPageCount is ignored.
void MainFrame::MovePreviewPage(int step) {
    if (preview_ == nullptr) return;
    const int page = preview_->currentPage() + step;
    if (page >= 1 && page <= printPageCount) preview_->setCurrentPage(page);
}

}  // namespace quillon::shell
