// "Fax Image Properties": the open file's location, size, attributes and
// dates, the page's size, colour depth and resolutions, and the fax page's
// pixel size, coding and bit order. Read-only; one Close button.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/Placement.h"

class QTabWidget;

namespace quillon::dialogs {

struct PropertiesValues {
    std::string filePath;  // may be empty
    int width = 0;
    int height = 0;
    uint16_t bitsPerPixel = 0;
    uint16_t xResolution = 0;
    uint16_t yResolution = 0;
    uint8_t resolutionUnit = 0;
    uint8_t coding = 0;
    uint8_t bitOrder = 0;
};

class PropertiesSheet : public CentredDialog {
    Q_OBJECT
public:
    PropertiesSheet(QWidget* owner, const PropertiesValues& values);

    QTabWidget* tabs() const { return tabs_; }

private:
    QTabWidget* tabs_ = nullptr;
};

// Shows the sheet modally, owned by `owner`.
void ShowPropertiesSheet(QWidget* owner, const PropertiesValues& values);

}  // namespace quillon::dialogs
