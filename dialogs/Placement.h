// Where a dialog opens: centred over its owner window, or over the
// screen's work area when the owner is hidden or minimised, and moved
// back inside the work area when it would stick out.
#pragma once

#include <QDialog>
#include <QRect>

namespace quillon::dialogs {

// Top-left corner of a dialog of `size` centred over `over` and kept
// inside `workArea`. A dialog larger than the work area keeps its top
// left corner (and so its title bar) on the screen.
QPoint CentredInside(QSize size, const QRect& over, const QRect& workArea);

// Moves `dialog` to its place over `owner` (may be null).
void PlaceOverOwner(QWidget* dialog, const QWidget* owner);

// A dialog that places itself over its parent each time it is shown.
class CentredDialog : public QDialog {
    Q_OBJECT
public:
    explicit CentredDialog(QWidget* owner);

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace quillon::dialogs
