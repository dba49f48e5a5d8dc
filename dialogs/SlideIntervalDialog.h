// "Set Slide Show Interval": whole seconds between the slide show's pages.
#pragma once

#include "dialogs/Placement.h"

namespace quillon::dialogs {

class NumberField;

// The longest interval the slide show's timer holds, in whole seconds:
// its milliseconds must fit an int.
inline constexpr unsigned kLongestSlideSeconds = 2147483;

class SlideIntervalDialog : public CentredDialog {
    Q_OBJECT
public:
    SlideIntervalDialog(QWidget* owner, unsigned seconds);

    // The seconds read by the last accepted OK.
    unsigned Seconds() const { return seconds_; }
    NumberField* field() const { return field_; }

public slots:
    // Stays open, with a beep and the focus in the field, while the field
    // holds no unsigned number; 0 is one.
    void accept() override;

private:
    unsigned seconds_ = 0;
    NumberField* field_ = nullptr;
};

}  // namespace quillon::dialogs
