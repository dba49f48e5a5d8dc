// The print preview: one sheet at a time, drawn as the printer would print
// it, either scaled into a sheet-shaped rectangle that fits the window or
// at its real size on the screen, scrolled when larger than the window.
// Only the sheet shown is drawn, when it first shows and again when its
// page or size changes, and at the size it shows, so a long file costs no
// more than a short one and nothing is kept once the preview goes.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <functional>

#include "shell/PrintRules.h"

namespace quillon::shell {

class PrintPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Draws page `index` (0-based) for a device of `sheet`'s geometry: the
    // painter's units are device pixels and its origin the printable
    // corner. False when there is no such page.
    using DrawPage = std::function<bool(QPainter& painter, const PrintSheet& sheet, int index)>;

    // The whole sheet in the window, or the sheet at the size it will have
    // on paper (at the screen's logical dots per inch).
    enum class Zoom { kFit, kActualSize };

    PrintPreview(const PrintSheet& sheet, int pageCount, DrawPage draw, QWidget* parent = nullptr);

    // The page shown, 1-based as the print dialog counts; pages outside
    // 1 to pageCount() are not taken.
    int currentPage() const { return currentPage_; }
    void setCurrentPage(int page);
    int pageCount() const { return pageCount_; }

    Zoom zoom() const { return zoom_; }
    void setZoom(Zoom zoom);

    // Where the sheet shows, in the widget's coordinates (part of it may
    // be scrolled out of sight at the actual size).
    QRect sheetRect() const;
    // How many times a page has been drawn for the screen.
    int pagesDrawn() const { return pagesDrawn_; }

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QImage DrawSheet(QSize pixels);
    // The sheet's size on the screen at the actual size.
    QSize ActualSheetSize() const;
    // The sheet in the viewport's coordinates.
    QRect SheetInViewport() const;
    void UpdateScrollBars();

    PrintSheet sheet_;
    int pageCount_ = 0;
    DrawPage draw_;
    int currentPage_ = 1;
    Zoom zoom_ = Zoom::kFit;
    // The sheet last drawn, its page and size in device pixels.
    QImage shown_;
    int shownPage_ = 0;
    int pagesDrawn_ = 0;
};

}  // namespace quillon::shell
