/*
 * Offers three exclusive radio buttons whose group ids equal their positions, so the same number
 * selects the button at opening and comes back from BitOrder().
 */
#include "dialogs/BitOrderDialog.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/DialogButtons.h"

namespace quillon::dialogs {

BitOrderDialog::BitOrderDialog(QWidget* owner, int bitOrder) : CentredDialog(owner) {
    setWindowTitle(QCoreApplication::translate("BitOrderDialog", "Set Bit Order"));
    auto* group = new QGroupBox(QCoreApplication::translate("BitOrderDialog", "Set Bit Order"), this);
    auto* groupLayout = new QVBoxLayout(group);
    buttons_ = new QButtonGroup(this);
    const char* const names[] = {QT_TRANSLATE_NOOP("BitOrderDialog", "Auto bit order"),
                                 QT_TRANSLATE_NOOP("BitOrderDialog", "Highest bit first"),
                                 QT_TRANSLATE_NOOP("BitOrderDialog", "Least bit first")};
    for (int position = 0; position < 3; ++position) {
        auto* button = new QRadioButton(QCoreApplication::translate("BitOrderDialog", names[position]), group);
        // The id is given explicitly because lookup and result both rely on it; reordering the
        // names would change what each number means to callers.
        buttons_->addButton(button, position);
        groupLayout->addWidget(button);
    }
    if (QAbstractButton* current = buttons_->button(bitOrder)) current->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(AddOkCancel(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Read live from the group, so it also reports a choice made before Cancel; the caller has to
// check how the dialog ended.
int BitOrderDialog::BitOrder() const { return buttons_->checkedId(); }

}  // namespace quillon::dialogs
