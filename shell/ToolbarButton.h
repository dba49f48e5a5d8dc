// The main toolbar's own look: flat 16 x 16 images, a disabled image made
// from each image by the grey-level rule, and hot and checked buttons
// filled with a tint of the highlight colour and framed in it, their image
// raised over a shadow while hot.
#pragma once

#include <QImage>
#include <QToolButton>
#include <vector>

namespace quillon::shell {

// The toolbar strip cut into 16 x 16 images whose top-left pixel colour is
// transparent, and the matching disabled images. A strip 32 pixels high
// is cut into 32 x 32 images of two device pixels per pixel.
struct ToolbarImages {
    std::vector<QImage> normal;
    std::vector<QImage> disabled;
};
ToolbarImages LoadToolbarImages(const QImage& strip, QColor menuColour);

class ToolbarButton : public QToolButton {
    Q_OBJECT
public:
    ToolbarButton(QImage normal, QImage disabled, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override { return {24, 23}; }

private:
    QImage normal_;
    QImage disabled_;
};

}  // namespace quillon::shell
