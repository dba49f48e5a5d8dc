/*
 * Works out toolbar colours channel by channel in integers; the result of LightenTowardsWhite is
 * the tone that DisabledImagePixel mixes into each grey level.
 */
#include "shell/ToolbarLook.h"

namespace quillon::shell {

namespace {

// Integer arithmetic with rounding to nearest.
uint8_t Lighten(uint8_t c) { return static_cast<uint8_t>(c + ((255 - c) * 115 * 2 + 255) / (2 * 255)); }

// The weights add up to 255 but the shift divides by 256, so the result cannot overflow and white
// on white gives 254.
uint8_t Mix(uint8_t level, uint8_t tone) { return static_cast<uint8_t>((110 * level + 145 * tone) >> 8); }

uint8_t Blend(uint8_t window, uint8_t highlight) {
    return static_cast<uint8_t>((window * 70 + 50) / 100 + (highlight * 30 + 50) / 100);
}

}  // namespace

Rgb LightenTowardsWhite(Rgb m) { return {Lighten(m.r), Lighten(m.g), Lighten(m.b)}; }

Rgb DisabledImagePixel(Rgb p, Rgb t) {
    const auto level = static_cast<uint8_t>((p.r + p.g + p.b) / 3);
    return {Mix(level, t.r), Mix(level, t.g), Mix(level, t.b)};
}

Rgb HotButtonFill(Rgb window, Rgb highlight, bool fewColours) {
    if (fewColours) return window;
    return {Blend(window.r, highlight.r), Blend(window.g, highlight.g), Blend(window.b, highlight.b)};
}

}  // namespace quillon::shell
