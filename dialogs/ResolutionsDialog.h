// "Set resolutions": the page's horizontal and vertical fax resolution,
// chosen from the standard steps.
#pragma once

#include "dialogs/Placement.h"
#include "dialogs/SettingsDialogs.h"

class QComboBox;

namespace quillon::dialogs {

class ResolutionsDialog : public CentredDialog {
    Q_OBJECT
public:
    ResolutionsDialog(QWidget* owner, ResolutionPositions positions);

    // The entry positions, as last chosen.
    ResolutionPositions Positions() const { return positions_; }
    QComboBox* horizontal() const { return horizontal_; }
    QComboBox* vertical() const { return vertical_; }

private:
    ResolutionPositions positions_;
    QComboBox* horizontal_ = nullptr;
    QComboBox* vertical_ = nullptr;
};

}  // namespace quillon::dialogs
