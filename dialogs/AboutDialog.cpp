#include "dialogs/AboutDialog.h"

namespace quillon::dialogs {

void ShowAboutDialog(QWidget*) {}

}  // namespace quillon::dialogs
