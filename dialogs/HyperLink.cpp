#include "dialogs/HyperLink.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace quillon::dialogs {

namespace {

// Longer targets do not fit a shortcut's target field and are not copied.
constexpr qsizetype kLongestCopiedTarget = 258;

}  // namespace

HyperLink::HyperLink(const QString& text, const QString& target, QWidget* parent)
    : QLabel(text, parent), target_(target) {
    setTextFormat(Qt::PlainText);
    setForegroundRole(QPalette::Link);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    setToolTip(target);
    // Reached by Tab only, so that Enter at opening closes the dialog.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool HyperLink::Follow() {
    if (!FollowLink(target_, launchers)) return false;
    visited_ = true;
    setForegroundRole(QPalette::LinkVisited);
    update();
    emit followed();
    return true;
}

void HyperLink::CopyTarget() const {
    if (target_.isEmpty() || target_.size() > kLongestCopiedTarget) return;
    QGuiApplication::clipboard()->setText(target_);
}

// The press is taken here so that it does not reach the dialog, which
// closes on a click outside the links.
void HyperLink::mousePressEvent(QMouseEvent* event) { event->accept(); }

void HyperLink::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Follow();
    event->accept();
}

void HyperLink::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: Follow(); break;
        default: QLabel::keyPressEvent(event); return;
    }
    event->accept();
}

void HyperLink::contextMenuEvent(QContextMenuEvent* event) {
    if (!copyMenu_) {
        event->ignore();
        return;
    }
    QMenu menu(QCoreApplication::translate("HyperLink", "Hyper Link"), this);
    QAction* copy = menu.addAction(QCoreApplication::translate("HyperLink", "Copy Shortcuts"));
    copy->setStatusTip(QCoreApplication::translate("HyperLink", "Copy Hyperlink Shortcuts"));
    connect(copy, &QAction::triggered, this, &HyperLink::CopyTarget);
    menu.exec(event->globalPos());
}

}  // namespace quillon::dialogs
