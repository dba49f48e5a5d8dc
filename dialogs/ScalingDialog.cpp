/*
 * Shows the fixed zoom steps in a drop-down list and reads the answer back from the chosen entry's
 * text. ZoomEntries supplies the list and ZoomEntryFor maps a percentage to the entry selected at
 * the start.
 */
#include "dialogs/ScalingDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/DialogButtons.h"

namespace quillon::dialogs {

const QStringList& ZoomEntries() {
    // Built on the first call and shared by all later ones.
    static const QStringList entries = {"1",   "5",    "10",   "15",   "20",   "25",   "30",
                                        "50",  "75",   "100",  "150",  "200",  "300",  "500",
                                        "750", "1000", "2000", "3000", "5000", "7500", "10000"};
    return entries;
}

// Compares digits, not amounts: 2 passes over "5", "10" and "15" and stops at "20", index 4. 40
// begins no entry, so the result is 0.
int ZoomEntryFor(int percent) {
    const QString prefix = QString::number(percent);
    const QStringList& entries = ZoomEntries();
    const auto count = static_cast<int>(entries.size());
    for (int step = 1; step <= count; ++step) {
        // Steps run from 1 to count, and the last one wraps to index 0.
        const int index = step % count;
        if (entries[index].startsWith(prefix)) return index;
    }
    return 0;
}

ScalingDialog::ScalingDialog(QWidget* owner, int percent) : CentredDialog(owner) {
    setWindowTitle(QCoreApplication::translate("ScalingDialog", "Set Scaling"));
    list_ = new QComboBox(this);
    list_->addItems(ZoomEntries());
    list_->setCurrentIndex(ZoomEntryFor(percent));

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QCoreApplication::translate("ScalingDialog", "Zoom "), this));
    row->addWidget(list_, 1);
    row->addWidget(new QLabel("%", this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(AddOkCancel(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The constructor's percentage is not kept; the result is always a number from the list.
int ScalingDialog::Percent() const { return list_->currentText().toInt(); }

}  // namespace quillon::dialogs
