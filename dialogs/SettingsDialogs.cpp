#include "dialogs/SettingsDialogs.h"

#include <QInputDialog>
#include <QStringList>

namespace quillon::dialogs {

std::optional<uint8_t> SettingsDialogs::AskBitOrder(QWidget* owner, uint8_t bitOrder) {
    const QStringList items = {"Auto bit order", "Highest bit first", "Least bit first"};
    bool ok = false;
    const QString chosen = QInputDialog::getItem(owner, "Set Bit Order", "Bit order", items,
                                                 bitOrder <= 2 ? bitOrder : 0, false, &ok);
    if (!ok) return std::nullopt;
    return static_cast<uint8_t>(items.indexOf(chosen));
}

std::optional<AdvancedValues> SettingsDialogs::AskAdvanced(QWidget* owner, const AdvancedValues& values) {
    bool ok = false;
    const int threshold =
        QInputDialog::getInt(owner, "Set Advanced Parameters", "Threshold", values.threshold, 0, 65535, 1, &ok);
    if (!ok) return std::nullopt;
    AdvancedValues out = values;
    out.threshold = static_cast<uint16_t>(threshold);
    return out;
}

std::optional<ResolutionPositions> SettingsDialogs::AskResolutions(QWidget* owner, ResolutionPositions positions) {
    bool ok = false;
    const QStringList vertical = {"100", "200", "300", "400"};
    const QString chosen =
        QInputDialog::getItem(owner, "Set resolutions", "Vertical resolution", vertical, positions.vertical, false, &ok);
    if (!ok) return std::nullopt;
    positions.vertical = static_cast<int>(vertical.indexOf(chosen));
    return positions;
}

std::optional<int> SettingsDialogs::AskScaling(QWidget* owner, int percent) {
    bool ok = false;
    const int value = QInputDialog::getInt(owner, "Set Scaling", "Scale (%)", percent, 1, 400, 1, &ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<int> SettingsDialogs::AskPageNumber(QWidget* owner, int currentPage, int pageCount) {
    bool ok = false;
    const int value =
        QInputDialog::getInt(owner, "Input page number", "Page", currentPage + 1, 1, std::max(pageCount, 1), 1, &ok);
    return ok ? std::optional<int>(value - 1) : std::nullopt;
}

std::optional<unsigned> SettingsDialogs::AskSlideInterval(QWidget* owner, unsigned seconds) {
    bool ok = false;
    const int value = QInputDialog::getInt(owner, "Set Slide Show Interval", "Seconds", static_cast<int>(seconds), 1,
                                           3600, 1, &ok);
    return ok ? std::optional<unsigned>(static_cast<unsigned>(value)) : std::nullopt;
}

}  // namespace quillon::dialogs
