// The code lists of ITU-T T.4 (Tables 2, 3 and 4, and the code words of
// uncompressed mode), written as the standard prints them: bit strings,
// first transmitted bit on the left. The decoding trees and lookup tables
// are generated from these lists at compile time (CodeTrees.h,
// CodeLookup.h), and the test encoder writes the run and mode codes.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillon::t4 {

// The tables keep the rows of the ITU-T T.4 code lists.
// clang-format off

struct RunCode {
    int32_t run;
    std::string_view bits;
};

// Table 2: terminating codes, runs 0..63.
inline constexpr RunCode kWhiteTerminating[64] = {
    {0, "00110101"},  {1, "000111"},    {2, "0111"},      {3, "1000"},      {4, "1011"},
    {5, "1100"},      {6, "1110"},      {7, "1111"},      {8, "10011"},     {9, "10100"},
    {10, "00111"},    {11, "01000"},    {12, "001000"},   {13, "000011"},   {14, "110100"},
    {15, "110101"},   {16, "101010"},   {17, "101011"},   {18, "0100111"},  {19, "0001100"},
    {20, "0001000"},  {21, "0010111"},  {22, "0000011"},  {23, "0000100"},  {24, "0101000"},
    {25, "0101011"},  {26, "0010011"},  {27, "0100100"},  {28, "0011000"},  {29, "00000010"},
    {30, "00000011"}, {31, "00011010"}, {32, "00011011"}, {33, "00010010"}, {34, "00010011"},
    {35, "00010100"}, {36, "00010101"}, {37, "00010110"}, {38, "00010111"}, {39, "00101000"},
    {40, "00101001"}, {41, "00101010"}, {42, "00101011"}, {43, "00101100"}, {44, "00101101"},
    {45, "00000100"}, {46, "00000101"}, {47, "00001010"}, {48, "00001011"}, {49, "01010010"},
    {50, "01010011"}, {51, "01010100"}, {52, "01010101"}, {53, "00100100"}, {54, "00100101"},
    {55, "01011000"}, {56, "01011001"}, {57, "01011010"}, {58, "01011011"}, {59, "01001010"},
    {60, "01001011"}, {61, "00110010"}, {62, "00110011"}, {63, "00110100"},
};

inline constexpr RunCode kBlackTerminating[64] = {
    {0, "0000110111"},   {1, "010"},          {2, "11"},           {3, "10"},
    {4, "011"},          {5, "0011"},         {6, "0010"},         {7, "00011"},
    {8, "000101"},       {9, "000100"},       {10, "0000100"},     {11, "0000101"},
    {12, "0000111"},     {13, "00000100"},    {14, "00000111"},    {15, "000011000"},
    {16, "0000010111"},  {17, "0000011000"},  {18, "0000001000"},  {19, "00001100111"},
    {20, "00001101000"}, {21, "00001101100"}, {22, "00000110111"}, {23, "00000101000"},
    {24, "00000010111"}, {25, "00000011000"}, {26, "000011001010"}, {27, "000011001011"},
    {28, "000011001100"}, {29, "000011001101"}, {30, "000001101000"}, {31, "000001101001"},
    {32, "000001101010"}, {33, "000001101011"}, {34, "000011010010"}, {35, "000011010011"},
    {36, "000011010100"}, {37, "000011010101"}, {38, "000011010110"}, {39, "000011010111"},
    {40, "000001101100"}, {41, "000001101101"}, {42, "000011011010"}, {43, "000011011011"},
    {44, "000001010100"}, {45, "000001010101"}, {46, "000001010110"}, {47, "000001010111"},
    {48, "000001100100"}, {49, "000001100101"}, {50, "000001010010"}, {51, "000001010011"},
    {52, "000000100100"}, {53, "000000110111"}, {54, "000000111000"}, {55, "000000100111"},
    {56, "000000101000"}, {57, "000001011000"}, {58, "000001011001"}, {59, "000000101011"},
    {60, "000000101100"}, {61, "000001011010"}, {62, "000001100110"}, {63, "000001100111"},
};

// Table 3a: make-up codes, runs 64..1728.
inline constexpr RunCode kWhiteMakeUp[27] = {
    {64, "11011"},       {128, "10010"},      {192, "010111"},     {256, "0110111"},
    {320, "00110110"},   {384, "00110111"},   {448, "01100100"},   {512, "01100101"},
    {576, "01101000"},   {640, "01100111"},   {704, "011001100"},  {768, "011001101"},
    {832, "011010010"},  {896, "011010011"},  {960, "011010100"},  {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"},
    {1344, "011011010"}, {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"},
    {1600, "010011010"}, {1664, "011000"},    {1728, "010011011"},
};

inline constexpr RunCode kBlackMakeUp[27] = {
    {64, "0000001111"},     {128, "000011001000"},  {192, "000011001001"},
    {256, "000001011011"},  {320, "000000110011"},  {384, "000000110100"},
    {448, "000000110101"},  {512, "0000001101100"}, {576, "0000001101101"},
    {640, "0000001001010"}, {704, "0000001001011"}, {768, "0000001001100"},
    {832, "0000001001101"}, {896, "0000001110010"}, {960, "0000001110011"},
    {1024, "0000001110100"}, {1088, "0000001110101"}, {1152, "0000001110110"},
    {1216, "0000001110111"}, {1280, "0000001010010"}, {1344, "0000001010011"},
    {1408, "0000001010100"}, {1472, "0000001010101"}, {1536, "0000001011010"},
    {1600, "0000001011011"}, {1664, "0000001100100"}, {1728, "0000001100101"},
};

// Table 3b: extended make-up codes, runs 1792..2560, the same for both colours.
inline constexpr RunCode kExtendedMakeUp[13] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},
    {1984, "000000010010"}, {2048, "000000010011"}, {2112, "000000010100"},
    {2176, "000000010101"}, {2240, "000000010110"}, {2304, "000000010111"},
    {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

// End of line: eleven zeros and a one, after any number of fill zeros.
inline constexpr std::string_view kEol = "000000000001";

// The one-dimensional extension code 000000001xxx with xxx = 111: in place
// of a run code, it enters uncompressed mode at the start of a run of the
// colour due. (The other extensions are not defined and stay invalid.)
inline constexpr std::string_view kOneDUncompressed = "000000001111";

// Table 4: the two-dimensional mode codes, numbered as the mode tree's
// leaves are.
enum Mode : uint8_t {
    kModeV0 = 0,
    kModeVR1 = 1,
    kModeVR2 = 2,
    kModeVR3 = 3,
    kModeVL1 = 4,
    kModeVL2 = 5,
    kModeVL3 = 6,
    kModeHorizontal = 7,
    kModePass = 8,
    kModeUncompressed = 9,  // the 2D extension code 0000001xxx with xxx = 111: uncompressed mode
};

struct ModeCode {
    Mode mode;
    std::string_view bits;
};

inline constexpr ModeCode kModeCodes[10] = {
    {kModeV0, "1"},           {kModeVR1, "011"},      {kModeVR2, "000011"},
    {kModeVR3, "0000011"},    {kModeVL1, "010"},      {kModeVL2, "000010"},
    {kModeVL3, "0000010"},    {kModeHorizontal, "001"}, {kModePass, "0001"},
    {kModeUncompressed, "0000001111"},
};

// The code words of uncompressed mode (T.4, the optional uncompressed
// mode; T.6 takes the same). Image patterns give pixels and stay in the
// mode; exit codes give their white pixels and leave it, and the bit T
// after them is the colour of the run that follows (0 white, 1 black).
// Each is `whites` white pixels, then one black pixel if `black`; exit
// codes are printed without T, which the trees and tables read with the
// code, as one code for each tag.
struct UncompressedCode {
    uint8_t whites;
    bool black;
    bool exit;
    std::string_view bits;
};

inline constexpr UncompressedCode kUncompressedCodes[11] = {
    {0, true, false, "1"},          {1, true, false, "01"},          {2, true, false, "001"},
    {3, true, false, "0001"},       {4, true, false, "00001"},       {5, false, false, "000001"},
    {0, false, true, "0000001"},    {1, false, true, "00000001"},    {2, false, true, "000000001"},
    {3, false, true, "0000000001"}, {4, false, true, "00000000001"},
};

// clang-format on

}  // namespace quillon::t4
