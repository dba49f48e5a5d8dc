#include "dialogs/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

namespace quillon::dialogs {

namespace {

// Left or top edge of a span of `length` centred over [overStart, overStart
// + overLength) and kept inside [areaStart, areaStart + areaLength).
int CentredEdge(int length, int overStart, int overLength, int areaStart, int areaLength) {
    const int centred = overStart + (overLength - length) / 2;
    const int pushedBack = std::min(centred, areaStart + areaLength - length);
    return std::max(pushedBack, areaStart);
}

bool OwnerShown(const QWidget* owner) {
    return owner != nullptr && owner->isVisible() && !owner->window()->isMinimized();
}

QScreen* ScreenFor(const QWidget* dialog, const QWidget* owner) {
    if (owner != nullptr && owner->screen() != nullptr) return owner->screen();
    if (dialog->screen() != nullptr) return dialog->screen();
    return QGuiApplication::primaryScreen();
}

}  // namespace

QPoint CentredInside(QSize size, const QRect& over, const QRect& workArea) {
    return {CentredEdge(size.width(), over.left(), over.width(), workArea.left(), workArea.width()),
            CentredEdge(size.height(), over.top(), over.height(), workArea.top(), workArea.height())};
}

void PlaceOverOwner(QWidget* dialog, const QWidget* owner) {
    const QScreen* screen = ScreenFor(dialog, owner);
    if (screen == nullptr) return;
    const QRect workArea = screen->availableGeometry();
    const QRect over = OwnerShown(owner) ? owner->window()->frameGeometry() : workArea;
    dialog->move(CentredInside(dialog->frameGeometry().size(), over, workArea));
}

CentredDialog::CentredDialog(QWidget* owner) : QDialog(owner) { setWindowFlag(Qt::WindowContextHelpButtonHint, false); }

void CentredDialog::showEvent(QShowEvent* event) {
    // Qt has sized the dialog to its layout by now; a spontaneous show is
    // the window coming back from the taskbar, which keeps its place.
    if (!event->spontaneous()) PlaceOverOwner(this, parentWidget());
    QDialog::showEvent(event);
}

}  // namespace quillon::dialogs
