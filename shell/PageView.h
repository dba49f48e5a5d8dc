// The client window that shows the page of the open file: a monochrome
// bitmap of the page, sized from its resolutions and the zoom at one
// screen pixel per hundredth of an inch, centred when it is smaller than
// the window and scrolled when it is larger.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QString>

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

    // Rebuilds the bitmap and recomputes size, position and scroll range.
    void LayOutPage();

    const QImage& bitmap() const { return bitmap_; }
    const PageLayout& layout() const { return layout_; }
    QPoint scrollOffset() const;

signals:
    // A double-click anywhere: back to the folder bar.
    void backToFolders();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollBars();

    FaxDocument* document_ = nullptr;
    float zoom_ = 1.0f;
    platform::RasterOp rasterOp_ = platform::RasterOp::kPlainCopy;
    QImage bitmap_;   // the page, one pixel per page pixel
    QImage display_;  // the page stretched to its display size, unless that is too large to keep
    PageLayout layout_;
    QString notice_;
    int wheelRemainder_ = 0;
};

}  // namespace quillon::shell
