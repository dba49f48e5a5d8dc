// Printing and the print preview. Both work on the printing document, so
// the page in the view is left as it is.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <algorithm>

#include "codec/PageTransforms.h"
#include "container/LimitTexts.h"
#include "folderbar/FolderBar.h"
#include "platform/PageBitmap.h"
#include "shell/MainFrame.h"
#include "shell/PageView.h"
#include "shell/PrintPreview.h"
#include "shell/PrintRules.h"

namespace quillon::shell {

bool MainFrame::PreparePrintDocument() {
    printRotation = 0;
    if (viewMode == 1) {
        printPath = currentPath;
        printRotation = rotation;
    } else {
        const int item = folderBar_->list()->lastChanged();
        if (item < 0 || static_cast<size_t>(item) >= fileNames.size()) return false;
        printPath = folderPath + "/" + fileNames[static_cast<size_t>(item)];
    }
    if (printPath.empty()) return false;
    printDocument_.SetScratchFolder(printScratch_);
    printDocument_.SetDetectionSettings(viewDocument_.settings);
    printKind = ClassifyFile(printPath);
    printDocument_.Open(printPath, printKind);
    if (!printDocument_.HasImage()) return false;
    printPageCount = printDocument_.pageCount;
    return true;
}

namespace {

// The sheet as the device reports it. The printable extent is taken as the
// sheet less twice the offset of its printable corner, the painter's origin.
PrintSheet SheetOf(const QPrinter& device) {
    const QRect paper = device.paperRect(QPrinter::DevicePixel).toRect();
    const QPoint corner = device.pageRect(QPrinter::DevicePixel).toRect().topLeft() - paper.topLeft();
    PrintSheet sheet;
    sheet.width = paper.width();
    sheet.height = paper.height();
    sheet.cornerX = corner.x();
    sheet.cornerY = corner.y();
    sheet.dpiX = device.logicalDpiX();
    sheet.dpiY = device.logicalDpiY();
    return sheet;
}

// The sheets to send for pages `from` to `to`. Qt leaves the page order to
// the application on every device, and the copies wherever the printing
// system cannot make them itself (a PDF file, a printer without CUPS);
// where it can, one copy goes and it makes the rest.
PrintOrder OrderOf(const QPrinter& device, int from, int to) {
    PrintOrder order;
    order.from = std::max(from, 1);
    order.to = to;
    order.copies = device.supportsMultipleCopies() ? 1 : std::max(device.copyCount(), 1);
    order.collate = device.collateCopies();
    order.reverse = device.pageOrder() == QPrinter::LastPageFirst;
    return order;
}

}  // namespace

bool MainFrame::PrintPage(QPainter& painter, QPrinter& device, int index) {
    return PrintPage(painter, SheetOf(device), index);
}

bool MainFrame::PrintPage(QPainter& painter, const PrintSheet& sheet, int index) {
    if (index < 0 || index >= printPageCount) return false;
    printDocument_.LoadPage(printKind, index);
    // Printed as shown: turned with the view. A page too large to turn
    // prints as it is.
    if (printRotation != 0 && RotatePageProblem(printDocument_.page, printRotation).empty()) {
        BilevelPage turned = RotatePage(printDocument_.page, printRotation);
        if (turned.width > 0) printDocument_.page = std::move(turned);
    }
    BilevelPage& page = printDocument_.page;
    const QImage bitmap = platform::MakePageBitmap(page);
    const PrintPlacement place = PlaceOnSheet(PageSizeInHundredths(page), sheet);
    if (!bitmap.isNull() && place.width > 0 && place.height > 0) {
        platform::StretchBitmap(painter, QRect(place.x, place.y, place.width, place.height), bitmap, rasterOp);
    }
    return true;
}

void MainFrame::PrintPages(QPrinter& device, int from, int to) {
    device.setDocName(QString::fromStdString(printPath));
    const PrintOrder order = OrderOf(device, from, std::min(to, printPageCount));
    QPainter painter;
    if (!painter.begin(&device)) return;
    const int64_t sheets = SheetCount(order);
    for (int64_t sheet = 0; sheet < sheets; ++sheet) {
        if (sheet > 0 && !device.newPage()) break;
        painter.save();
        const bool more = PrintPage(painter, device, PageOnSheet(order, sheet) - 1);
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
    // Each sheet is drawn when it shows, never the whole file up front.
    preview_ = new PrintPreview(
        SheetOf(*printer_), printPageCount,
        [this](QPainter& painter, const PrintSheet& sheet, int index) { return PrintPage(painter, sheet, index); },
        clients_);
    connect(preview_, &PrintPreview::currentPageChanged, this, &MainFrame::ShowPreviewPageField);
    clients_->addWidget(preview_);
    clients_->setCurrentWidget(preview_);
    preview_->setCurrentPage(1);
    ShowPreviewPageField();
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

void MainFrame::SetPreviewZoom(bool actualSize) {
    if (preview_ != nullptr) preview_->setZoom(actualSize ? PrintPreview::Zoom::kActualSize : PrintPreview::Zoom::kFit);
}

void MainFrame::ShowPreviewPageField() {
    if (preview_ == nullptr || previewPageField_ == nullptr) return;
    previewPageField_->setText(QCoreApplication::translate("PrintPreview", "Page %1 of %2")
                                   .arg(preview_->currentPage())
                                   .arg(preview_->pageCount()));
}

}  // namespace quillon::shell
