/*
 * Asks for a number of seconds in a single field and checks it when the dialog is accepted.
 * seconds_ starts as the caller's value and changes only after the check passes, so a refused or
 * cancelled entry leaves it alone.
 */
#include "dialogs/SlideIntervalDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/DialogButtons.h"
#include "dialogs/NumberField.h"

namespace quillon::dialogs {

SlideIntervalDialog::SlideIntervalDialog(QWidget* owner, unsigned seconds) : CentredDialog(owner), seconds_(seconds) {
    setWindowTitle(QCoreApplication::translate("SlideIntervalDialog", "Set Slide Show Interval"));
    field_ = new NumberField(this);
    field_->SetNumber(seconds);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QCoreApplication::translate("SlideIntervalDialog", "Interval"), this));
    row->addWidget(field_, 1);
    row->addWidget(new QLabel(QCoreApplication::translate("SlideIntervalDialog", "s"), this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(AddOkCancel(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void SlideIntervalDialog::accept() {
    const std::optional<int64_t> number = field_->Number();
    // Tells "no number" apart from 0, which passes. Negative values must stop here because the
    // cast below would turn -1 into a huge interval.
    if (!number || *number < 0) {
        field_->Refuse();
        return;
    }
    seconds_ = static_cast<unsigned>(*number);
    // Comes last because it ends exec() with Accepted, after which the caller reads Seconds().
    CentredDialog::accept();
}

}  // namespace quillon::dialogs
