#include "shell/PageView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

namespace quillon::shell {

namespace {

const QColor kBackground(119, 119, 119);

}  // namespace

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    viewport()->setCursor(Qt::ArrowCursor);
    viewport()->setAutoFillBackground(false);
}

void PageView::LayOutPage() {
    Size display{100, 100};
    bitmap_ = QImage();
    display_ = QImage();
    if (document_ != nullptr) {
        BilevelPage& page = document_->page;
        display = DisplaySize(page, zoom_);
        bitmap_ = platform::MakePageBitmap(page);
    } else {
        display = {static_cast<int32_t>(100 * zoom_), static_cast<int32_t>(100 * zoom_)};
    }
    // Stretched once per layout, so painting and scrolling only copy.
    if (!bitmap_.isNull() && display.width > 0 && display.height > 0) {
        display_ = bitmap_.scaled(display.width, display.height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    const QSize client = viewport()->size();
    layout_ = shell::LayOutPage({client.width(), client.height()}, display);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

void PageView::UpdateScrollBars() {
    const QSize client = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, layout_.scrollRange.width - client.width()));
    verticalScrollBar()->setRange(0, std::max(0, layout_.scrollRange.height - client.height()));
    horizontalScrollBar()->setSingleStep(layout_.lineStep.width);
    verticalScrollBar()->setSingleStep(layout_.lineStep.height);
    horizontalScrollBar()->setPageStep(std::max(client.width(), 1));
    verticalScrollBar()->setPageStep(std::max(client.height(), 1));
}

QPoint PageView::scrollOffset() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), kBackground);
    if (display_.isNull()) return;
    const QPoint at = QPoint(layout_.left, layout_.top) - scrollOffset();
    painter.drawImage(at, rasterOp_ == platform::RasterOp::kInvertedCopy ? platform::Inverted(display_) : display_);
}

// The page keeps its place; only the scroll ranges follow the size.
void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit backToFolders();
}

void PageView::scrollContentsBy(int, int) { viewport()->update(); }

// The wheel scrolls down the page when it is taller than the window, else
// across it; every 120 units scroll the system's wheel line count in line
// steps, the rest carried over.
void PageView::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    const bool horizontalWheel = angle.x() != 0 && angle.y() == 0;
    const int delta = horizontalWheel ? angle.x() : angle.y();
    wheelRemainder_ += delta;
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ %= 120;
    if (notches == 0) return;
    const int lines = QApplication::wheelScrollLines();
    const bool vertical = !horizontalWheel && layout_.display.height > viewport()->height();
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    const int step = vertical ? layout_.lineStep.height : layout_.lineStep.width;
    bar->setValue(bar->value() - notches * lines * step);
    event->accept();
}

}  // namespace quillon::shell
