/*
 * Edits a copy of the advanced settings: the constructor builds the fields, then fills them from
 * the given values, and OK runs accept(), which reads them back into values_. Until an OK
 * succeeds, Values() returns what the dialog was opened with, so Cancel changes nothing.
 */
#include "dialogs/AdvancedDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "dialogs/DialogButtons.h"
#include "dialogs/NumberField.h"

namespace quillon::dialogs {

namespace {

uint8_t CheckedByte(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

}  // namespace

AdvancedDialog::AdvancedDialog(QWidget* owner, const AdvancedValues& values) : CentredDialog(owner), values_(values) {
    setWindowTitle(QCoreApplication::translate("AdvancedDialog", "Set Advanced Parameters"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildDetectionGroup());
    layout->addWidget(BuildWidthGroup());
    layout->addWidget(AddOkCancel(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Must follow both build calls, which create the fields it writes to.
    ShowValues(values);
}

QWidget* AdvancedDialog::BuildDetectionGroup() {
    auto* group = new QGroupBox(QCoreApplication::translate("AdvancedDialog", "Detection Control"), this);
    auto* form = new QFormLayout(group);
    threshold_ = new NumberField(group);
    flagNum_ = new NumberField(group);
    rawFaxFile_ = new QCheckBox(QCoreApplication::translate("AdvancedDialog", "Raw Fax File"), group);
    form->addRow(QCoreApplication::translate("AdvancedDialog", "Threshold"), threshold_);
    form->addRow(QCoreApplication::translate("AdvancedDialog", "Flag Num"), flagNum_);
    form->addRow(rawFaxFile_);
    return group;
}

QWidget* AdvancedDialog::BuildWidthGroup() {
    auto* group = new QGroupBox(QCoreApplication::translate("AdvancedDialog", "More widths"), this);
    auto* form = new QFormLayout(group);
    nonStandardWidth_ =
        new QCheckBox(QCoreApplication::translate("AdvancedDialog", "Support none-standard fax width "), group);
    // The field stays enabled whatever the box above says, so accept() reads it, and can refuse
    // it, with the box unchecked too.
    minWidth_ = new NumberField(group);
    form->addRow(nonStandardWidth_);
    form->addRow(QCoreApplication::translate("AdvancedDialog", "Min Width"), minWidth_);
    return group;
}

void AdvancedDialog::ShowValues(const AdvancedValues& values) {
    threshold_->SetNumber(values.threshold);
    flagNum_->SetNumber(values.flagNum);
    minWidth_->SetNumber(values.minWidth);
    // Any non-zero byte shows as checked, and accept() writes a checked box back as 1, so a 5
    // becomes 1.
    rawFaxFile_->setChecked(values.rawFaxFile != 0);
    nonStandardWidth_->setChecked(values.nonStandardWidth != 0);
}

void AdvancedDialog::accept() {
    // The fields are read, and refused, in this order.
    NumberField* const fields[] = {threshold_, flagNum_, minWidth_};
    // Numbers are collected here first and stored only after all three were read, so a refusal at
    // the last field leaves values_ untouched.
    int64_t numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::optional<int64_t> number = fields[i]->Number();
        if (!number) {
            fields[i]->Refuse();
            return;
        }
        numbers[i] = *number;
    }
    // Larger numbers are not refused: the settings keep their low bits.
    values_.threshold = static_cast<uint16_t>(numbers[0]);
    // Number() lets through up to 32 bits, so 300 typed here is stored as 300 - 256 = 44.
    values_.flagNum = static_cast<uint8_t>(numbers[1]);
    values_.minWidth = static_cast<int16_t>(numbers[2]);
    values_.rawFaxFile = CheckedByte(rawFaxFile_);
    values_.nonStandardWidth = CheckedByte(nonStandardWidth_);
    CentredDialog::accept();
}

}  // namespace quillon::dialogs
