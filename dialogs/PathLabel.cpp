#include "dialogs/PathLabel.h"

#include <QPainter>
#include <algorithm>

namespace quillon::dialogs {

PathLabel::PathLabel(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

void PathLabel::SetPath(const QString& path) {
    path_ = path;
    UpdateToolTip();
    update();
}

QString PathLabel::ShownText() const {
    return fontMetrics().elidedText(path_, Qt::ElideMiddle, width(), Qt::TextSingleLine);
}

// A long path must not widen the sheet: it is shortened instead.
QSize PathLabel::sizeHint() const {
    constexpr int kWidestHint = 320;
    return {std::min(fontMetrics().horizontalAdvance(path_), kWidestHint), fontMetrics().height()};
}

QSize PathLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void PathLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ShownText());
}

void PathLabel::resizeEvent(QResizeEvent* event) {
    // The layout gives the label its width only after the path is set.
    UpdateToolTip();
    QWidget::resizeEvent(event);
}

void PathLabel::UpdateToolTip() {
    const bool shortened = fontMetrics().horizontalAdvance(path_) > width();
    setToolTip(shortened ? path_ : QString());
}

}  // namespace quillon::dialogs
