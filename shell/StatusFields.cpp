/*
 * Builds the status bar's fields and switches it between showing them all and showing one prompt.
 * Each field is a container with an optional icon and a label; AddField returns the label for
 * later text changes and records the fixed-width containers in fixedFields_. ShowPrompt and
 * ShowFields hide and show that list and share the message label.
 */
#include "shell/StatusFields.h"

#include <QIcon>

#include <QHBoxLayout>
#include <QPixmap>

#include "shell/CommandIds.h"
#include "shell/StringTable.h"
#include "shell/Translation.h"

namespace quillon::shell {

StatusFields::StatusFields(QStatusBar* bar) : QObject(bar) {
    bar->setSizeGripEnabled(true);
    message_ = AddField(bar, ":/icons/status-message.xpm", 0, true);
    message_->setText(Translated(kStringsContext, StringFor(kStrReady)));
    coding_ = AddField(bar, nullptr, 200, false);
    page_ = AddField(bar, ":/icons/status-page.xpm", 120, false);
    size_ = AddField(bar, ":/icons/status-size.xpm", 110, false);
    zoom_ = AddField(bar, ":/icons/status-zoom.xpm", 70, false);
}

QLabel* StatusFields::AddField(QStatusBar* bar, const char* icon, int width, bool stretch) {
    auto* field = new QWidget(bar);
    auto* layout = new QHBoxLayout(field);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    if (icon != nullptr) {
        auto* image = new QLabel(field);
        // QIcon finds the @2x drawing beside the file for dense screens.
        image->setPixmap(QIcon(icon).pixmap(QSize(16, 16), image->devicePixelRatioF()));
        layout->addWidget(image);
    }
    auto* text = new QLabel(field);
    layout->addWidget(text, 1);
    if (stretch) {
        bar->addWidget(field, 1);
    } else {
        field->setFixedWidth(width);
        bar->addPermanentWidget(field);
        // The container is recorded, not the label, so that hiding it takes the icon away too.
        fixedFields_.push_back(field);
    }
    return text;
}

void StatusFields::ShowPrompt(const QString& prompt) {
    for (QWidget* w : fixedFields_) w->hide();
    message_->setText(prompt);
}

void StatusFields::ShowFields() {
    for (QWidget* w : fixedFields_) w->show();
    // The ready text is set afresh; whatever the message said before the prompt is not restored.
    message_->setText(Translated(kStringsContext, StringFor(kStrReady)));
}

}  // namespace quillon::shell
