// The colours of the main toolbar's own look: the greyed images of
// disabled buttons and the fill of hot and checked buttons.
#pragma once

#include <cstdint>

namespace quillon::shell {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The menu colour lightened towards white, the base of disabled images.
Rgb LightenTowardsWhite(Rgb menu);
// A pixel of a disabled button's image: its grey level mixed with the
// lightened menu colour.
Rgb DisabledImagePixel(Rgb pixel, Rgb lightenedMenu);
// 70 % of the window colour and 30 % of the highlight colour; the plain
// window colour on displays of at most 256 colours.
Rgb HotButtonFill(Rgb window, Rgb highlight, bool fewColours);

}  // namespace quillon::shell
