/*
 * Runs each settings dialog modally and hands back its result by value. Every method follows the
 * same path: build the dialog on the stack from the current setting, run it, and read its getter
 * only after OK. The getter has to be read before the method returns, since the dialog is
 * destroyed there.
 */
#include "dialogs/SettingsDialogs.h"

#include <algorithm>

#include "dialogs/AdvancedDialog.h"
#include "dialogs/BitOrderDialog.h"
#include "dialogs/PageNumberDialog.h"
#include "dialogs/ResolutionsDialog.h"
#include "dialogs/ScalingDialog.h"
#include "dialogs/SlideIntervalDialog.h"

namespace quillon::dialogs {

namespace {

// exec() blocks until the dialog ends. Escape or closing the window does not give Accepted, so
// both count as Cancel.
bool RanToOk(QDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

}  // namespace

std::optional<uint8_t> SettingsDialogs::AskBitOrder(QWidget* owner, uint8_t bitOrder) {
    BitOrderDialog dialog(owner, bitOrder);
    if (!RanToOk(dialog)) return std::nullopt;
    // The setting is one byte: "none checked" (-1) arrives as 255.
    return static_cast<uint8_t>(dialog.BitOrder());
}

std::optional<AdvancedValues> SettingsDialogs::AskAdvanced(QWidget* owner, const AdvancedValues& values) {
    AdvancedDialog dialog(owner, values);
    if (!RanToOk(dialog)) return std::nullopt;
    return dialog.Values();
}

std::optional<ResolutionPositions> SettingsDialogs::AskResolutions(QWidget* owner, ResolutionPositions positions) {
    ResolutionsDialog dialog(owner, positions);
    if (!RanToOk(dialog)) return std::nullopt;
    return dialog.Positions();
}

std::optional<int> SettingsDialogs::AskScaling(QWidget* owner, int percent) {
    ScalingDialog dialog(owner, percent);
    if (!RanToOk(dialog)) return std::nullopt;
    return dialog.Percent();
}

// Both the page passed in and the one returned count from 0.
std::optional<int> SettingsDialogs::AskPageNumber(QWidget* owner, int currentPage, int pageCount) {
    PageNumberDialog dialog(owner, currentPage, pageCount);
    if (!RanToOk(dialog)) return std::nullopt;
    return dialog.Page();
}

// An accepted 3000000 comes back as 2147483. That many seconds make 2147483000 ms, which fits an
// int; one second more would make 2147484000, past the limit of 2147483647.
std::optional<unsigned> SettingsDialogs::AskSlideInterval(QWidget* owner, unsigned seconds) {
    SlideIntervalDialog dialog(owner, seconds);
    if (!RanToOk(dialog)) return std::nullopt;
    // Any unsigned number is taken; past the timer's reach it means the
    // longest interval the timer holds (some 24 days).
    return std::min(dialog.Seconds(), kLongestSlideSeconds);
}

}  // namespace quillon::dialogs
