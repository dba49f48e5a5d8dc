#include "shell/PrintPreview.h"

#include <QPaintEvent>
#include <QPainter>

namespace quillon::shell {

namespace {

constexpr int kMargin = 12;  // grey all round the sheet
constexpr int kShadow = 4;

}  // namespace

PrintPreview::PrintPreview(const PrintSheet& sheet, int pageCount, DrawPage draw, QWidget* parent)
    : QFrame(parent), sheet_(sheet), pageCount_(pageCount), draw_(std::move(draw)) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
}

void PrintPreview::setCurrentPage(int page) {
    if (page < 1 || page > pageCount_ || page == currentPage_) return;
    currentPage_ = page;
    update();
}

QRect PrintPreview::sheetRect() const {
    const QRect area = contentsRect();
    const SheetRect r = FitSheet(sheet_.width, sheet_.height, area.width() - kShadow, area.height() - kShadow, kMargin);
    return QRect(area.x() + r.x, area.y() + r.y, r.width, r.height);
}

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

void PrintPreview::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QRect sheet = sheetRect();
    if (sheet.isEmpty()) return;
    const QSize pixels = sheet.size() * devicePixelRatio();
    if (shown_.size() != pixels || shownPage_ != currentPage_) {
        shown_ = QImage();  // the old sheet goes before the new one is made
        shown_ = DrawSheet(pixels);
        shown_.setDevicePixelRatio(devicePixelRatio());
        shownPage_ = currentPage_;
    }
    QPainter painter(this);
    painter.fillRect(sheet.translated(kShadow, kShadow), palette().color(QPalette::Shadow));
    painter.drawImage(sheet.topLeft(), shown_);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(sheet.adjusted(0, 0, -1, -1));
}

}  // namespace quillon::shell
