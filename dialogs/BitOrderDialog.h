// "Set Bit Order": automatic, highest bit first or least bit first.
#pragma once

#include "dialogs/Placement.h"

class QButtonGroup;

namespace quillon::dialogs {

class BitOrderDialog : public CentredDialog {
    Q_OBJECT
public:
    // `bitOrder` 0, 1 or 2 checks that button; any other value none.
    BitOrderDialog(QWidget* owner, int bitOrder);

    // Position of the checked button, -1 when none is.
    int BitOrder() const;
    QButtonGroup* buttons() const { return buttons_; }

private:
    QButtonGroup* buttons_ = nullptr;
};

}  // namespace quillon::dialogs
