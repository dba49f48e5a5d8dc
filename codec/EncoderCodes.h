// The T.4 codes as the encoder writes them: each code's bits as a number
// (first transmitted bit most significant) and its length, generated at
// compile time from the same code lists the decoder's trees and lookup
// tables are built from (CodeTables.h). Internal to the codec.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "codec/CodeTables.h"

namespace quillon::encoder_codes {

struct Code {
    uint32_t bits = 0;
    uint32_t length = 0;
};

constexpr Code FromText(std::string_view text) {
    Code code;
    for (char c : text) code.bits = (code.bits << 1) | (c == '1' ? 1u : 0u);
    code.length = static_cast<uint32_t>(text.size());
    return code;
}

// The codes of one colour: terminating codes by run (0..63) and make-up
// codes by run / 64 (1..40), the extended make-up codes of both colours
// from 1792 on.
struct ColourCodes {
    std::array<Code, 64> terminating{};
    std::array<Code, 41> makeUp{};
};

template <size_t N>
constexpr void PlaceMakeUps(ColourCodes& codes, const t4::RunCode (&list)[N]) {
    for (const t4::RunCode& code : list) codes.makeUp[static_cast<size_t>(code.run / 64)] = FromText(code.bits);
}

constexpr ColourCodes BuildColourCodes(bool white) {
    ColourCodes codes;
    const auto& terminating = white ? t4::kWhiteTerminating : t4::kBlackTerminating;
    for (const t4::RunCode& code : terminating) codes.terminating[static_cast<size_t>(code.run)] = FromText(code.bits);
    PlaceMakeUps(codes, white ? t4::kWhiteMakeUp : t4::kBlackMakeUp);
    PlaceMakeUps(codes, t4::kExtendedMakeUp);
    return codes;
}

inline constexpr ColourCodes kWhite = BuildColourCodes(true);
inline constexpr ColourCodes kBlack = BuildColourCodes(false);

constexpr Code ModeCode(t4::Mode mode) {
    for (const t4::ModeCode& code : t4::kModeCodes) {
        if (code.mode == mode) return FromText(code.bits);
    }
    return {};
}

// Vertical modes by a1 - b1 + 3 (VL3 .. V0 .. VR3).
inline constexpr std::array<Code, 7> kVertical = {
    ModeCode(t4::kModeVL3), ModeCode(t4::kModeVL2), ModeCode(t4::kModeVL1), ModeCode(t4::kModeV0),
    ModeCode(t4::kModeVR1), ModeCode(t4::kModeVR2), ModeCode(t4::kModeVR3)};
inline constexpr Code kPass = ModeCode(t4::kModePass);
inline constexpr Code kHorizontal = ModeCode(t4::kModeHorizontal);
inline constexpr Code kEol = FromText(t4::kEol);

// The longest run one make-up code and one terminating code can give; a
// longer run is sent as make-up codes of 2560 until the rest is below it.
inline constexpr int32_t kLongestSingleMakeUpRun = 2560 + 63;

}  // namespace quillon::encoder_codes
