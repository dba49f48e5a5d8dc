#include "dialogs/PropertiesSheet.h"

namespace quillon::dialogs {

void ShowPropertiesSheet(QWidget*, const PropertiesValues&) {}

}  // namespace quillon::dialogs
