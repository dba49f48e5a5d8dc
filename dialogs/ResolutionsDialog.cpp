/*
 * Offers two drop-down lists whose entry indexes are the positions themselves. Each new choice
 * goes into positions_ through the callback given to MakeList. positions_ starts as the caller's
 * values, so OK without a change returns them as they came.
 */
#include "dialogs/ResolutionsDialog.h"

#include <QComboBox>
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
    // Set before connecting, so neither filling the list nor the opening position calls store;
    // only later changes do.
    list->setCurrentIndex(position);
    // parent is the context object, so the connection ends with the dialog whose member store
    // writes to.
    QObject::connect(list, &QComboBox::currentIndexChanged, parent, store);
    return list;
}

}  // namespace

ResolutionsDialog::ResolutionsDialog(QWidget* owner, ResolutionPositions positions)
    : CentredDialog(owner), positions_(positions) {
    setWindowTitle("Set resolutions");
    // The order of the entries gives a position its meaning: picking "High (R16)" stores 2.
    horizontal_ = MakeList(this, {"Standard (R8)", "Fine (R12)", "High (R16)"}, positions.horizontal,
                           [this](int position) { positions_.horizontal = position; });
    vertical_ = MakeList(this,
                         {"Standard (3.85lines/mm)", "Fine (7.7lines/mm)", "SFine (11.55lines/mm)",
                          "High (15.4lines/mm)"},
                         positions.vertical, [this](int position) { positions_.vertical = position; });
    auto* form = new QFormLayout(this);
    form->addRow("Horizontal", horizontal_);
    form->addRow("Vertical", vertical_);
    form->addRow(AddOkCancel(this));
    form->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace quillon::dialogs
