#include "shell/ToolbarButton.h"

#include <algorithm>

#include <QPainter>
#include <QPen>
#include <QStyleOptionToolButton>

#include "shell/ToolbarLook.h"

namespace quillon::shell {

namespace {

constexpr int kImageSize = 16;

Rgb ToRgb(QColor c) {
    return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue())};
}
QRgb ToQRgb(Rgb c) { return qRgb(c.r, c.g, c.b); }

// The image with every pixel of `transparent` colour made transparent.
QImage WithTransparency(const QImage& image, QRgb transparent) {
    // A format with 32 bits per pixel is needed here, both to hold alpha and to let the rows be
    // read as QRgb.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // The masks leave alpha out of the comparison; 0 is a fully transparent pixel.
            if ((row[x] & 0xFFFFFF) == (transparent & 0xFFFFFF)) row[x] = 0;
        }
    }
    return out;
}

QImage Recoloured(const QImage& strip, Rgb lightened) {
    QImage out = strip.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const Rgb p{static_cast<uint8_t>(qRed(row[x])), static_cast<uint8_t>(qGreen(row[x])),
                        static_cast<uint8_t>(qBlue(row[x]))};
            row[x] = ToQRgb(DisabledImagePixel(p, lightened));
        }
    }
    return out;
}

}  // namespace

ToolbarImages LoadToolbarImages(const QImage& strip, QColor menuColour) {
    ToolbarImages images;
    if (strip.isNull()) return images;
    const QImage rgb = strip.convertToFormat(QImage::Format_RGB32);
    const QImage grey = Recoloured(rgb, LightenTowardsWhite(ToRgb(menuColour)));
    // Each list's transparent colour is its own top-left pixel.
    const QImage normal = WithTransparency(rgb, rgb.pixel(0, 0));
    const QImage disabled = WithTransparency(grey, grey.pixel(0, 0));
    // A strip drawn at twice the size (or more) is cut in squares of its
    // height, each shown in the same 16 x 16 of the window.
    const int side = std::max(rgb.height(), kImageSize);
    const qreal ratio = static_cast<qreal>(side) / kImageSize;
    for (int x = 0; x + side <= rgb.width(); x += side) {
        images.normal.push_back(normal.copy(x, 0, side, side));
        images.disabled.push_back(disabled.copy(x, 0, side, side));
        images.normal.back().setDevicePixelRatio(ratio);
        images.disabled.back().setDevicePixelRatio(ratio);
    }
    return images;
}

ToolbarButton::ToolbarButton(QImage normal, QImage disabled, QWidget* parent)
    : QToolButton(parent), normal_(std::move(normal)), disabled_(std::move(disabled)) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void ToolbarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    const bool enabled = isEnabled();
    const bool hot = enabled && underMouse();
    const bool pressed = isDown();
    const bool checked = isChecked();
    if (hot || checked) {
        const QPalette& pal = palette();
        const bool fewColours = painter.device()->depth() <= 8;
        const QColor fill(
            ToQRgb(HotButtonFill(ToRgb(pal.color(QPalette::Base)), ToRgb(pal.color(QPalette::Highlight)), fewColours)));
        painter.fillRect(r, fill);
        painter.setPen(pal.color(QPalette::Highlight));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    const QImage& image = enabled ? normal_ : disabled_;
    if (hot && !pressed) {
        // Raised: a one-colour shadow, then the image up and to the left.
        QImage shadow = image;
        const QColor shade = palette().color(QPalette::Inactive, QPalette::Window).darker(150);
        for (int y = 0; y < shadow.height(); ++y) {
            for (int x = 0; x < shadow.width(); ++x) {
                if (qAlpha(shadow.pixel(x, y)) != 0) shadow.setPixel(x, y, shade.rgb());
            }
        }
        painter.drawImage(r.left() + 4, r.top() + 4, shadow);
        painter.drawImage(r.left() + 2, r.top() + 2, image);
    } else {
        painter.drawImage(r.left() + 3, r.top() + 3, image);
    }
    // Reached by Tab, a button shows that the keys now go to it.
    // A click does not focus a button, so the mark shows for Tab alone.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        painter.drawRect(r.adjusted(1, 1, -2, -2));
    }
}

}  // namespace quillon::shell
