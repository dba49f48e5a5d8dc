// "Set Scaling": the zoom, in percent, from a fixed list of steps.
#pragma once

#include <QStringList>

#include "dialogs/Placement.h"

class QComboBox;

namespace quillon::dialogs {

// The zoom steps, in percent, in list order.
const QStringList& ZoomEntries();

// The entry a list's prefix search picks for `percent`: the first one,
// searching from the second entry and wrapping round to the first last,
// whose text begins with the number; the first entry when none does.
int ZoomEntryFor(int percent);

class ScalingDialog : public CentredDialog {
    Q_OBJECT
public:
    ScalingDialog(QWidget* owner, int percent);

    // The number of the chosen entry.
    int Percent() const;
    QComboBox* list() const { return list_; }

private:
    QComboBox* list_ = nullptr;
};

}  // namespace quillon::dialogs
