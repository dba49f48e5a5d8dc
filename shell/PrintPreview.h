// The print preview: one sheet at a time, drawn as the printer would print
// it and scaled into a sheet-shaped rectangle that fits the window. Only
// the sheet shown is drawn, when it first shows and again when its page or
// size changes, and at the size it shows, so a long file costs no more
// than a short one and nothing is kept once the preview goes.
#pragma once

#include <QFrame>
#include <QImage>
#include <functional>

#include "shell/PrintRules.h"

namespace quillon::shell {

class PrintPreview : public QFrame {
    Q_OBJECT
public:
    // Draws page `index` (0-based) for a device of `sheet`'s geometry: the
    // painter's units are device pixels and its origin the printable
    // corner. False when there is no such page.
    using DrawPage = std::function<bool(QPainter& painter, const PrintSheet& sheet, int index)>;

    PrintPreview(const PrintSheet& sheet, int pageCount, DrawPage draw, QWidget* parent = nullptr);

    // The page shown, 1-based as the print dialog counts; pages outside
    // 1 to pageCount() are not taken.
    int currentPage() const { return currentPage_; }
    void setCurrentPage(int page);
    int pageCount() const { return pageCount_; }

    // Where the sheet shows, in the widget's coordinates.
    QRect sheetRect() const;
    // How many times a page has been drawn for the screen.
    int pagesDrawn() const { return pagesDrawn_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage DrawSheet(QSize pixels);

    PrintSheet sheet_;
    int pageCount_ = 0;
    DrawPage draw_;
    int currentPage_ = 1;
    // The sheet last drawn, its page and size in device pixels.
    QImage shown_;
    int shownPage_ = 0;
    int pagesDrawn_ = 0;
};

}  // namespace quillon::shell
