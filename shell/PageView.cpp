#include "shell/PageView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "codec/GreyScale.h"

namespace quillon::shell {

namespace {

const QColor kBackground(119, 119, 119);

// A stretched copy of the whole page costs a pass over every display pixel
// and a byte for eight of them. An A4 fax page at 400 % is some 15 million
// pixels; a page's resolutions, though, may ask for up to 100 screen pixels
// per page pixel, and a copy of that size would take gigabytes and minutes.
// Past this size only the part in the window is stretched, at each paint.
constexpr int64_t kMaxStretchedPixels = int64_t{64} << 20;

// The part of `bitmap` that shows in `visible` when the whole of it is
// stretched over `target`, stretched there by nearest neighbour.
void StretchVisiblePart(QPainter& painter, const QRect& target, const QRect& visible, const QImage& bitmap,
                        platform::RasterOp op) {
    const QRect shown = target.intersected(visible);
    if (shown.isEmpty()) return;
    const double sx = static_cast<double>(bitmap.width()) / target.width();
    const double sy = static_cast<double>(bitmap.height()) / target.height();
    // Whole bytes of the bitmap's rows, so the copy moves bytes, not bits.
    const int x0 = std::clamp(static_cast<int>((shown.left() - target.left()) * sx) / 8 * 8, 0, bitmap.width() - 1);
    const int y0 = std::clamp(static_cast<int>((shown.top() - target.top()) * sy), 0, bitmap.height() - 1);
    const int x1 =
        std::clamp(static_cast<int>(std::ceil((shown.right() + 1 - target.left()) * sx)), x0 + 1, bitmap.width());
    const int y1 =
        std::clamp(static_cast<int>(std::ceil((shown.bottom() + 1 - target.top()) * sy)), y0 + 1, bitmap.height());
    const QImage part = bitmap.copy(x0, y0, x1 - x0, y1 - y0);
    const QRectF to(target.left() + x0 / sx, target.top() + y0 / sy, (x1 - x0) / sx, (y1 - y0) / sy);
    painter.save();
    painter.setClipRect(shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(to, op == platform::RasterOp::kInvertedCopy ? platform::Inverted(part) : part);
    painter.restore();
}

// A page that gives none is said so where it would be, in words that wrap
// to the window.
void DrawNotice(QPainter& painter, const QRect& area, const QString& text) {
    const int margin = std::min(area.width(), area.height()) / 10;
    painter.setPen(Qt::white);
    painter.drawText(area.adjusted(margin, margin, -margin, -margin), Qt::AlignCenter | Qt::TextWordWrap, text);
}

// `page` averaged into a grey picture of `width` x `height`; null when
// there is no memory for it.
QImage GreyPicture(const BilevelPage& page, int width, int height) {
    const GreyImage grey = AverageToGrey(page, width, height);
    if (grey.empty()) return {};
    QImage picture(width, height, QImage::Format_Grayscale8);
    if (picture.isNull()) return {};
    for (int y = 0; y < height; ++y) std::memcpy(picture.scanLine(y), grey.Row(y), static_cast<size_t>(width));
    return picture;
}

// The page's point under `keep`, as a share of the page's width and height.
struct PageShare {
    double x = 0.5;
    double y = 0.5;
};

}  // namespace

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    viewport()->setCursor(Qt::ArrowCursor);
    viewport()->setAutoFillBackground(false);
}

void PageView::LayOutPage() { LayOut(std::nullopt); }

void PageView::LayOutPageKeeping(QPoint keep) { LayOut(keep); }

FitInput PageView::FitInputFor() {
    FitInput in;
    if (document_ != nullptr) in.hundredths = PageSizeInHundredths(document_->page);
    const QSize area = maximumViewportSize();
    in.client = {area.width(), area.height()};
    in.scrollBarExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    // Qt gives the physical density in the window's own (device
    // independent) pixels, the unit the zoom works in.
    if (const QScreen* s = screen(); s != nullptr && s->physicalDotsPerInch() > 1.0) {
        in.dotsPerInch = s->physicalDotsPerInch();
    }
    return in;
}

void PageView::LayOut(std::optional<QPoint> keep) {
    PageShare share;
    if (keep && layout_.display.width > 0 && layout_.display.height > 0) {
        const QPoint scroll = scrollOffset();
        share.x = static_cast<double>(keep->x() + scroll.x() - layout_.left) / layout_.display.width;
        share.y = static_cast<double>(keep->y() + scroll.y() - layout_.top) / layout_.display.height;
    }
    Size display{100, 100};
    bitmap_ = QImage();
    display_ = QImage();
    displayInverted_ = QImage();
    if (document_ != nullptr) {
        BilevelPage& page = document_->page;
        display = DisplaySize(page, zoom_);
        bitmap_ = platform::MakePageBitmap(page);
    } else {
        display = {static_cast<int32_t>(100 * zoom_), static_cast<int32_t>(100 * zoom_)};
    }
    BuildDisplayImage(display);
    scrollingForLayout_ = true;
    const QSize client = viewport()->size();
    layout_ = shell::LayOutPage({client.width(), client.height()}, display);
    UpdateScrollBars();
    if (keep) {
        horizontalScrollBar()->setValue(
            static_cast<int>(std::lround(share.x * layout_.display.width + layout_.left - keep->x())));
        verticalScrollBar()->setValue(
            static_cast<int>(std::lround(share.y * layout_.display.height + layout_.top - keep->y())));
    } else {
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    }
    scrollingForLayout_ = false;
    placedUnseen_ = !window()->isVisible();
    viewport()->update();
}

// Stretched or averaged once per layout, so painting and scrolling only
// copy. The picture has the screen's device pixels: on a screen of two
// device pixels per pixel a page at 100 % keeps twice the detail.
void PageView::BuildDisplayImage(Size display) {
    if (bitmap_.isNull() || display.width <= 0 || display.height <= 0) return;
    const qreal ratio = devicePixelRatioF();
    const int64_t width = std::llround(display.width * ratio);
    const int64_t height = std::llround(display.height * ratio);
    if (width <= 0 || height <= 0 || width * height > kMaxStretchedPixels) return;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // Dropping rows and columns to shrink loses thin strokes; averaging
    // keeps them as grey.
    if (zoom_ < 1.0f && (w < bitmap_.width() || h < bitmap_.height())) display_ = GreyPicture(document_->page, w, h);
    if (display_.isNull()) display_ = bitmap_.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    display_.setDevicePixelRatio(ratio);
}

const QImage& PageView::DisplayImageFor(platform::RasterOp op) {
    if (op != platform::RasterOp::kInvertedCopy) return display_;
    if (displayInverted_.isNull()) {
        displayInverted_ = display_.format() == QImage::Format_Mono ? platform::Inverted(display_) : display_.copy();
        if (displayInverted_.format() != QImage::Format_Mono) displayInverted_.invertPixels();
    }
    return displayInverted_;
}

void PageView::UpdateScrollBars() {
    // The page keeps the place it got at layout, gap included, so once the
    // window shrinks the gap is part of what must be scrolled over.
    const QSize client = viewport()->size();
    const int width = layout_.left + layout_.scrollRange.width;
    const int height = layout_.top + layout_.scrollRange.height;
    horizontalScrollBar()->setRange(0, std::max(0, width - client.width()));
    verticalScrollBar()->setRange(0, std::max(0, height - client.height()));
    horizontalScrollBar()->setSingleStep(layout_.lineStep.width);
    verticalScrollBar()->setSingleStep(layout_.lineStep.height);
    horizontalScrollBar()->setPageStep(std::max(client.width(), 1));
    verticalScrollBar()->setPageStep(std::max(client.height(), 1));
}

QPoint PageView::scrollOffset() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), kBackground);
    if (bitmap_.isNull() && !notice_.isEmpty()) {
        DrawNotice(painter, viewport()->rect(), notice_);
        return;
    }
    const QPoint at = QPoint(layout_.left, layout_.top) - scrollOffset();
    // Moved to a screen of another density: the picture is made again for it.
    if (!display_.isNull() && display_.devicePixelRatio() != devicePixelRatioF()) {
        display_ = QImage();
        displayInverted_ = QImage();
        BuildDisplayImage(layout_.display);
    }
    if (display_.isNull()) {
        if (bitmap_.isNull() || layout_.display.width <= 0 || layout_.display.height <= 0) return;
        const QRect target(at, QSize(layout_.display.width, layout_.display.height));
        StretchVisiblePart(painter, target, viewport()->rect(), bitmap_, rasterOp_);
        return;
    }
    painter.drawImage(at, DisplayImageFor(rasterOp_));
}

// The page keeps its place; only the scroll ranges follow the size, but
// for a page placed before the window showed.
void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (scrollingForLayout_) return;
    if (placedUnseen_) {
        LayOut(std::nullopt);
        placedUnseen_ = true;
    } else {
        UpdateScrollBars();
    }
    emit viewportResized();
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit backToFolders();
}

void PageView::scrollContentsBy(int, int) {
    if (!scrollingForLayout_) placedUnseen_ = false;
    viewport()->update();
}

// The wheel scrolls down the page when it is taller than the window, else
// across it; every 120 units scroll the system's wheel line count in line
// steps, the rest carried over.
//
// With Ctrl held, every 120 units are a zoom step about the pointer.
void PageView::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        zoomWheelRemainder_ += angle.y() != 0 ? angle.y() : angle.x();
        const int steps = zoomWheelRemainder_ / 120;
        zoomWheelRemainder_ %= 120;
        if (steps != 0) emit zoomStepsAt(steps, event->position().toPoint());
        event->accept();
        return;
    }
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
