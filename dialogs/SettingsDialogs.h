// The settings dialogs the frame's commands open. Each returns the chosen
// values after OK, or nothing after Cancel. The frame asks through this
// interface, so tests can answer for the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

namespace quillon::dialogs {

struct AdvancedValues {
    uint16_t threshold = 50;
    uint8_t flagNum = 3;
    uint8_t nonStandardWidth = 1;
    int16_t minWidth = 1728;
    uint8_t rawFaxFile = 0;
    bool operator==(const AdvancedValues&) const = default;
};

struct ResolutionPositions {
    int horizontal = 0;  // 0: 200, 1: 300, 2: 400 dpi
    int vertical = 0;    // 0: 100, 1: 200, 2: 300, 3: 400 lpi
};

class SettingsDialogs {
public:
    virtual ~SettingsDialogs() = default;
    virtual std::optional<uint8_t> AskBitOrder(QWidget* owner, uint8_t bitOrder);
    virtual std::optional<AdvancedValues> AskAdvanced(QWidget* owner, const AdvancedValues& values);
    virtual std::optional<ResolutionPositions> AskResolutions(QWidget* owner, ResolutionPositions positions);
    virtual std::optional<int> AskScaling(QWidget* owner, int percent);
    // The chosen page index (0-based) of `pageCount` pages.
    virtual std::optional<int> AskPageNumber(QWidget* owner, int currentPage, int pageCount);
    virtual std::optional<unsigned> AskSlideInterval(QWidget* owner, unsigned seconds);
};

}  // namespace quillon::dialogs
