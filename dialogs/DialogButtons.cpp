/*
 * Adds the shared OK and Cancel row; the dialog owns the box, and the caller places it in a
 * layout.
 */
#include "dialogs/DialogButtons.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace quillon::dialogs {

QDialogButtonBox* AddOkCancel(QDialog* dialog) {
    auto* box = new QDialogButtonBox(dialog);
    box->addButton(QCoreApplication::translate("DialogButtons", "OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    box->addButton(QCoreApplication::translate("DialogButtons", "Cancel"), QDialogButtonBox::RejectRole);
    // accept() is virtual, so an override such as AdvancedDialog's runs here and can keep the
    // dialog open.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

}  // namespace quillon::dialogs
