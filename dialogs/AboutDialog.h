// "About Quillon": the program's name and version, and links to the home
// page and the support address.
#pragma once

class QWidget;

namespace quillon::dialogs {

// Shows the dialog modally, owned by `owner`.
void ShowAboutDialog(QWidget* owner);

}  // namespace quillon::dialogs
