/*
 * Builds a fixed-size modal box of icon, texts and two links, and closes it with accept() on Enter
 * or a left press. Keys and presses on the bare background reach the dialog's own handlers;
 * presses on the group box, icon and plain texts arrive through eventFilter(), which BuildGroup()
 * installs on them. The links stay out of that path, since HyperLink takes its own presses and
 * follows its target on release.
 */
#include "dialogs/AboutDialog.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include "dialogs/HyperLink.h"

namespace quillon::dialogs {

namespace {

constexpr char kFallbackVersion[] = "0.1.0";

// The type test must come first: the filter receives every kind of event of the watched widgets,
// and the cast is valid only for mouse events.
bool IsLeftPress(const QEvent* event) {
    return event->type() == QEvent::MouseButtonPress &&
           static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
}

}  // namespace

QString VersionText() {
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) version = kFallbackVersion;
    return QCoreApplication::translate("AboutDialog", "Quillon Version ") + version;
}

AboutDialog::AboutDialog(QWidget* owner) : CentredDialog(owner) {
    setWindowTitle(QCoreApplication::translate("AboutDialog", "About Quillon"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildGroup());
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The dialog itself holds the focus at opening, so that Enter closes
    // it; Tab moves to the links.
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);
}

QWidget* AboutDialog::BuildGroup() {
    auto* group = new QGroupBox(QCoreApplication::translate("AboutDialog", "About Quillon"), this);
    auto* icon = new QLabel(group);
    icon->setPixmap(QPixmap(":/icons/quillon-32.xpm"));
    icon->setAlignment(Qt::AlignTop);
    auto* name = new QLabel(VersionText(), group);
    auto* maker = new QLabel(
        QCoreApplication::translate("AboutDialog", "A viewer and converter for fax image files,\nmade by Brindlecot."),
        group);
    homePage_ = new HyperLink(QCoreApplication::translate("AboutDialog", "Home Page"), kHomePageAddress, group);
    // Only this link offers the copy menu; the support link keeps HyperLink's default, which
    // ignores the right-click.
    homePage_->SetCopyMenu(true);
    support_ = new HyperLink(QCoreApplication::translate("AboutDialog", "Support:   ") + kSupportAddress,
                             QString("mailto:") + kSupportAddress, group);

    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(maker);
    texts->addSpacing(8);
    texts->addWidget(homePage_);
    texts->addWidget(support_);
    auto* row = new QHBoxLayout(group);
    row->addWidget(icon);
    row->addSpacing(12);
    row->addLayout(texts, 1);
    // The texts, the icon and the group box close the dialog on a click
    // as its bare background does.
    for (QWidget* widget : std::initializer_list<QWidget*>{group, icon, name, maker}) {
        widget->installEventFilter(this);
    }
    return group;
}

void AboutDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    CentredDialog::keyPressEvent(event);  // Esc rejects
}

void AboutDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        accept();
        return;
    }
    CentredDialog::mousePressEvent(event);
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (IsLeftPress(event)) {
        accept();
        // Returning true ends the press here; passed on, it could travel up to a parent widget and
        // call accept() again.
        return true;
    }
    return CentredDialog::eventFilter(watched, event);
}

void ShowAboutDialog(QWidget* owner) {
    // exec() blocks until the dialog closes, so a stack object is enough. Its result is dropped
    // because accepting and rejecting mean the same here.
    AboutDialog dialog(owner);
    dialog.exec();
}

}  // namespace quillon::dialogs
