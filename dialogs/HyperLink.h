// A text that follows its target on a click, Enter or Space: link
// coloured and underlined, a hand cursor, the target as its tool tip, and
// the visited colour once followed.
#pragma once

#include <QLabel>

#include "dialogs/LinkLaunch.h"

namespace quillon::dialogs {

class HyperLink : public QLabel {
    Q_OBJECT
public:
    HyperLink(const QString& text, const QString& target, QWidget* parent);

    const QString& Target() const { return target_; }
    bool Visited() const { return visited_; }
    // Follows the target; marks the link visited when that worked.
    bool Follow();
    // Puts the target on the clipboard, when it is short enough to be a
    // shortcut's target.
    void CopyTarget() const;
    // With it, a right-click offers "Copy Shortcuts".
    void SetCopyMenu(bool enabled) { copyMenu_ = enabled; }

    // How the link is followed; tests replace it.
    LinkLaunchers launchers = SystemLaunchers();

signals:
    void followed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString target_;
    bool visited_ = false;
    bool copyMenu_ = false;
};

}  // namespace quillon::dialogs
