// Builds Kofax DS files for tests: the header (at the start, or behind 512
// bytes of something else), one record per page followed by its payload,
// and a closing record that repeats the header's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::testing {

struct KofaxDsPage {
    std::vector<uint8_t> tiff;     // the page's TIFF file
    std::vector<uint8_t> skipped;  // payload bytes in front of it
    std::string text = "PAGE";     // the record's text
};

struct KofaxDsLayout {
    std::string headerText = "KOFAX IMAGE";
    bool headerAt512 = false;
    std::vector<KofaxDsPage> pages;
    bool closingRecord = true;
};

inline constexpr uint32_t kKofaxDsHeaderBytes = 280;
inline constexpr uint32_t kKofaxDsRecordBytes = 55;

std::vector<uint8_t> BuildKofaxDs(const KofaxDsLayout& layout);

}  // namespace quillon::testing
