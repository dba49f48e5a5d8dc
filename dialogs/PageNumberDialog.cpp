/*
 * Lists pages 1 to pageCount in a combo box and keeps the chosen 0-based index in page_, which
 * follows each change at once, so Page() reports the last choice even after Cancel.
 */
#include "dialogs/PageNumberDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>

#include "dialogs/DialogButtons.h"

namespace quillon::dialogs {

PageNumberDialog::PageNumberDialog(QWidget* owner, int currentPage, int pageCount)
    : CentredDialog(owner), page_(currentPage) {
    setWindowTitle(QCoreApplication::translate("PageNumberDialog", "Input page number"));
    list_ = new QComboBox(this);
    // Labels count from 1 and indexes from 0: the entry shown as 3 has index 2, so currentPage
    // needs no conversion.
    for (int number = 1; number <= pageCount; ++number) list_->addItem(QString::asprintf("%d", number));
    list_->setCurrentIndex(currentPage);
    // Connected only now: filling the list chose its first entry by itself.
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) { page_ = index; });
    total_ = new QLabel(QCoreApplication::translate("PageNumberDialog", "Total pages of FAX: %1").arg(pageCount), this);

    auto* form = new QFormLayout(this);
    form->addRow(QCoreApplication::translate("PageNumberDialog", "Goto page number"), list_);
    form->addRow(total_);
    form->addRow(AddOkCancel(this));
    form->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace quillon::dialogs
