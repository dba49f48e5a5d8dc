// The client window that shows the page of the open file: a monochrome
// bitmap of the page, sized from its resolutions and the zoom at one
// screen pixel per hundredth of an inch, centred when it is smaller than
// the window and scrolled when it is larger. It is drawn at the screen's
// device pixels; shrunk below 100 %, it is averaged into grey.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QString>
#include <optional>

#include "document/FaxDocument.h"
#include "platform/PageBitmap.h"
#include "shell/ViewRules.h"

namespace quillon::shell {

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    void SetDocument(FaxDocument* document) { document_ = document; }
    void SetZoom(float zoom) { zoom_ = zoom; }
    void SetRasterOp(platform::RasterOp op) { rasterOp_ = op; }
    // Text shown in the middle of the view while it has no page (why the
    // page gives none); empty for none.
    void SetNotice(const QString& text) { notice_ = text; }
    const QString& notice() const { return notice_; }
    platform::RasterOp rasterOp() const { return rasterOp_; }

    // Rebuilds the bitmap and recomputes size, position and scroll range,
    // from the top left of the page.
    void LayOutPage();
    // The same after a zoom: the page's point under `keep` (a point of the
    // viewport) stays there, as far as the scroll range allows.
    void LayOutPageKeeping(QPoint keep);
    // What a fit of the current page goes by in this view and on its screen.
    FitInput FitInputFor();

    const QImage& bitmap() const { return bitmap_; }
    // The picture painted, at device pixels; null when the page is too
    // large at its zoom to keep whole (then painted a part at a time).
    const QImage& displayImage() const { return display_; }
    const PageLayout& layout() const { return layout_; }
    QPoint scrollOffset() const;

signals:
    // A double-click anywhere: back to the folder bar.
    void backToFolders();
    // Ctrl and the wheel: `steps` zoom steps in (positive) or out about
    // the viewport point `at`.
    void zoomStepsAt(int steps, QPoint at);
    // The viewport changed size (after the view's own response to it).
    void viewportResized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void LayOut(std::optional<QPoint> keep);
    void UpdateScrollBars();
    void BuildDisplayImage(Size display);
    const QImage& DisplayImageFor(platform::RasterOp op);

    FaxDocument* document_ = nullptr;
    float zoom_ = 1.0f;
    platform::RasterOp rasterOp_ = platform::RasterOp::kPlainCopy;
    QImage bitmap_;           // the page, one pixel per page pixel
    QImage display_;          // the page at its display size in device pixels, unless that is too large to keep
    QImage displayInverted_;  // display_ inverted, made when first asked for (grey pictures only)
    PageLayout layout_;
    QString notice_;
    int wheelRemainder_ = 0;
    int zoomWheelRemainder_ = 0;
    // A page laid out before its window was first shown was placed for a
    // size nobody saw (the window is maximised after): until the user
    // scrolls, every resize lays it out again, so it shows centred.
    bool placedUnseen_ = false;
    bool scrollingForLayout_ = false;
};

}  // namespace quillon::shell
