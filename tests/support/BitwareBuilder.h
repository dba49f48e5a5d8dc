// Builds Bitware BFX files for tests: the 2048-byte header with its page
// records, then each page's coded data in order. No outside tool writes
// the family, so the unit and judge tests wrap coded pages in it here.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace quillon::testing {

struct BitwarePageLayout {
    uint16_t width = 1728;
    uint16_t height = 0;
    std::vector<uint8_t> data;
};

inline constexpr size_t kBitwareTestHeaderSize = 2048;

// Offset of page record `index` in a built file.
inline size_t BitwareRecordAt(int index) { return 16 + 16 * static_cast<size_t>(index); }

inline void PutBitwareLe(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Overwrites the record of page `index`.
inline void SetBitwareRecord(std::vector<uint8_t>& bytes, int index, uint16_t width, uint16_t height, uint32_t length,
                             uint32_t offset) {
    const size_t at = BitwareRecordAt(index);
    PutBitwareLe(bytes, at, width, 2);
    PutBitwareLe(bytes, at + 2, height, 2);
    PutBitwareLe(bytes, at + 4, length, 4);
    PutBitwareLe(bytes, at + 8, offset, 4);
}

inline void SetBitwarePageCount(std::vector<uint8_t>& bytes, uint16_t count) { PutBitwareLe(bytes, 9, count, 2); }

// The file: "BIT  FAX", the page count, the resolution byte (0 = 100,
// 1 = 200, else 400 lines per inch) and one record per page pointing at
// its data.
inline std::vector<uint8_t> BuildBitwareFile(const std::vector<BitwarePageLayout>& pages, uint8_t resolution = 1) {
    std::vector<uint8_t> bytes(kBitwareTestHeaderSize, 0);
    std::memcpy(bytes.data(), "BIT  FAX", 8);
    SetBitwarePageCount(bytes, static_cast<uint16_t>(pages.size()));
    bytes[14] = resolution;
    for (size_t i = 0; i < pages.size(); ++i) {
        const BitwarePageLayout& page = pages[i];
        if (i < 127) {
            SetBitwareRecord(bytes, static_cast<int>(i), page.width, page.height,
                             static_cast<uint32_t>(page.data.size()), static_cast<uint32_t>(bytes.size()));
        }
        bytes.insert(bytes.end(), page.data.begin(), page.data.end());
    }
    return bytes;
}

}  // namespace quillon::testing
