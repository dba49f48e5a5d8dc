// "Set Advanced Parameters": the detection thresholds and the widths the
// trial decoding of raw fax data tries.
#pragma once

#include "dialogs/Placement.h"
#include "dialogs/SettingsDialogs.h"

class QCheckBox;

namespace quillon::dialogs {

class NumberField;

class AdvancedDialog : public CentredDialog {
    Q_OBJECT
public:
    AdvancedDialog(QWidget* owner, const AdvancedValues& values);

    // The values read by the last accepted OK, each cut to its width.
    const AdvancedValues& Values() const { return values_; }

    NumberField* threshold() const { return threshold_; }
    NumberField* flagNum() const { return flagNum_; }
    NumberField* minWidth() const { return minWidth_; }
    QCheckBox* rawFaxFile() const { return rawFaxFile_; }
    QCheckBox* nonStandardWidth() const { return nonStandardWidth_; }

public slots:
    // Stays open, with a beep and the focus in the field, while a number
    // field holds no number.
    void accept() override;

private:
    QWidget* BuildDetectionGroup();
    QWidget* BuildWidthGroup();
    void ShowValues(const AdvancedValues& values);

    AdvancedValues values_;
    NumberField* threshold_ = nullptr;
    NumberField* flagNum_ = nullptr;
    NumberField* minWidth_ = nullptr;
    QCheckBox* rawFaxFile_ = nullptr;
    QCheckBox* nonStandardWidth_ = nullptr;
};

}  // namespace quillon::dialogs
