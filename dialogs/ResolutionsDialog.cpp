/*
 * Offers two drop-down lists and keeps their current positions in positions_, which starts as the
 * caller's values. Every change of choice is stored at once through a lambda, so Positions() never
 * has to ask the lists. Since changes are stored before OK is pressed, a caller should read them
 * only once the dialog has been accepted.
 */
#include "dialogs/ResolutionsDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>

#include "dialogs/DialogButtons.h"

namespace quillon::dialogs {

namespace {

// A drop-down list of `entries` with `position` chosen, reporting each
// change of choice to `store`.
template <typename Store>
QComboBox* MakeList(QWidget* parent, const QStringList& entries, int position, Store store) {
    auto* list = new QComboBox(parent);
    list->addItems(entries);
    // Chosen before the signal is connected, so the opening position does not call `store`;
    // positions_ already holds it.
    list->setCurrentIndex(position);
    // With `parent` as the context object, Qt drops the connection when the dialog is destroyed,
    // and the `this` captured by `store` is not used after that.
    QObject::connect(list, &QComboBox::currentIndexChanged, parent, store);
    return list;
}

}  // namespace

ResolutionsDialog::ResolutionsDialog(QWidget* owner, ResolutionPositions positions)
    : CentredDialog(owner), positions_(positions) {
    setWindowTitle(QCoreApplication::translate("ResolutionsDialog", "Set resolutions"));
    // The index of an entry is the value stored, so the order must match ResolutionPositions:
    // choosing the second entry stores 1.
    horizontal_ = MakeList(this,
                           {QCoreApplication::translate("ResolutionsDialog", "Standard (R8)"),
                            QCoreApplication::translate("ResolutionsDialog", "Fine (R12)"),
                            QCoreApplication::translate("ResolutionsDialog", "High (R16)")},
                           positions.horizontal, [this](int position) { positions_.horizontal = position; });
    vertical_ = MakeList(this,
                         {QCoreApplication::translate("ResolutionsDialog", "Standard (3.85lines/mm)"),
                          QCoreApplication::translate("ResolutionsDialog", "Fine (7.7lines/mm)"),
                          QCoreApplication::translate("ResolutionsDialog", "SFine (11.55lines/mm)"),
                          QCoreApplication::translate("ResolutionsDialog", "High (15.4lines/mm)")},
                         positions.vertical, [this](int position) { positions_.vertical = position; });
    auto* form = new QFormLayout(this);
    form->addRow(QCoreApplication::translate("ResolutionsDialog", "Horizontal"), horizontal_);
    form->addRow(QCoreApplication::translate("ResolutionsDialog", "Vertical"), vertical_);
    form->addRow(AddOkCancel(this));
    // Ties the dialog to its size hint, so the user cannot resize it.
    form->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace quillon::dialogs
