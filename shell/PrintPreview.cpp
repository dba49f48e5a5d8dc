#include "shell/PrintPreview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdint>

namespace quillon::shell {

namespace {

constexpr int kMargin = 12;  // grey all round the sheet
constexpr int kShadow = 4;
// A sheet at the actual size is a few thousand pixels at most; a device
// reporting absurd geometry must not make the screen image unbounded.
constexpr int64_t kLargestSide = 6000;

// `length` device pixels at `deviceDpi` as screen pixels at `screenDpi`.
int ScreenLength(int length, int deviceDpi, int screenDpi) {
    if (length <= 0 || deviceDpi <= 0 || screenDpi <= 0) return 0;
    const int64_t screen = (static_cast<int64_t>(length) * screenDpi + deviceDpi / 2) / deviceDpi;
    return static_cast<int>(std::clamp<int64_t>(screen, 1, kLargestSide));
}

// Where a sheet of `length` starts along an `area` scrolled by `scroll`:
// centred when it fits with its margins, else after the margin.
int SheetStart(int length, int area, int scroll) {
    const int needed = length + 2 * kMargin + kShadow;
    return needed <= area ? (area - length - kShadow) / 2 : kMargin - scroll;
}

// The scroll bar over a sheet of `length` in an `area`.
void SetRange(QScrollBar* bar, int length, int area) {
    const int needed = length + 2 * kMargin + kShadow;
    bar->setRange(0, std::max(needed - area, 0));
    bar->setPageStep(std::max(area, 1));
    bar->setSingleStep(std::max(area / 20, 1));
}

}  // namespace

PrintPreview::PrintPreview(const PrintSheet& sheet, int pageCount, DrawPage draw, QWidget* parent)
    : QAbstractScrollArea(parent), sheet_(sheet), pageCount_(pageCount), draw_(std::move(draw)) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    UpdateScrollBars();
}

void PrintPreview::setCurrentPage(int page) {
    if (page < 1 || page > pageCount_ || page == currentPage_) return;
    currentPage_ = page;
    viewport()->update();
    emit currentPageChanged(page);
}

void PrintPreview::setZoom(Zoom zoom) {
    if (zoom == zoom_) return;
    zoom_ = zoom;
    UpdateScrollBars();
    viewport()->update();
}

QSize PrintPreview::ActualSheetSize() const {
    return {ScreenLength(sheet_.width, sheet_.dpiX, logicalDpiX()),
            ScreenLength(sheet_.height, sheet_.dpiY, logicalDpiY())};
}

QRect PrintPreview::SheetInViewport() const {
    const QRect area = viewport()->rect();
    if (zoom_ == Zoom::kFit) {
        const SheetRect r =
            FitSheet(sheet_.width, sheet_.height, area.width() - kShadow, area.height() - kShadow, kMargin);
        return QRect(r.x, r.y, r.width, r.height);
    }
    const QSize size = ActualSheetSize();
    return QRect(SheetStart(size.width(), area.width(), horizontalScrollBar()->value()),
                 SheetStart(size.height(), area.height(), verticalScrollBar()->value()), size.width(), size.height());
}

QRect PrintPreview::sheetRect() const { return SheetInViewport().translated(viewport()->geometry().topLeft()); }

void PrintPreview::UpdateScrollBars() {
    const QSize size = zoom_ == Zoom::kActualSize ? ActualSheetSize() : QSize();
    // Fitted, the sheet never needs them.
    const Qt::ScrollBarPolicy policy = zoom_ == Zoom::kFit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
    SetRange(horizontalScrollBar(), size.width(), viewport()->width());
    SetRange(verticalScrollBar(), size.height(), viewport()->height());
}

void PrintPreview::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void PrintPreview::scrollContentsBy(int, int) { viewport()->update(); }

QImage PrintPreview::DrawSheet(QSize pixels) {
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull()) return image;
    image.fill(Qt::white);
    if (sheet_.width <= 0 || sheet_.height <= 0 || !draw_) return image;
    QPainter painter(&image);
    painter.scale(static_cast<double>(pixels.width()) / sheet_.width,
                  static_cast<double>(pixels.height()) / sheet_.height);
    painter.translate(sheet_.cornerX, sheet_.cornerY);
    draw_(painter, sheet_, currentPage_ - 1);
    ++pagesDrawn_;
    return image;
}

void PrintPreview::paintEvent(QPaintEvent*) {
    const QRect sheet = SheetInViewport();
    if (sheet.isEmpty()) return;
    const qreal ratio = viewport()->devicePixelRatio();
    const QSize pixels = sheet.size() * ratio;
    if (shown_.size() != pixels || shownPage_ != currentPage_) {
        shown_ = QImage();  // the old sheet goes before the new one is made
        shown_ = DrawSheet(pixels);
        shown_.setDevicePixelRatio(ratio);
        shownPage_ = currentPage_;
    }
    QPainter painter(viewport());
    painter.fillRect(sheet.translated(kShadow, kShadow), palette().color(QPalette::Shadow));
    painter.drawImage(sheet.topLeft(), shown_);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(sheet.adjusted(0, 0, -1, -1));
}

}  // namespace quillon::shell
