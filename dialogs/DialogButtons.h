// The OK and Cancel buttons every settings dialog ends with.
#pragma once

class QDialog;
class QDialogButtonBox;

namespace quillon::dialogs {

// "OK" and "Cancel" wired to the dialog's accept() and reject().
QDialogButtonBox* AddOkCancel(QDialog* dialog);

}  // namespace quillon::dialogs
