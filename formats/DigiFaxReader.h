// Reader for DIGI-FAX G3F files. Every page starts with a 64-byte header
// whose bytes 1 to 16 are "PC Research, Inc"; the pages are found by
// searching the whole file for that text, and each page's coded data runs
// up to the next header. The pages are Group 3 coded without saying how,
// so each is detected in memory and decoded as a standard 1728-pixel page;
// conversion copies the coded bytes unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/BilevelPage.h"
#include "container/FaxFormatReader.h"
#include "container/FaxReader.h"
#include "container/TiffOutput.h"

namespace quillon {

inline constexpr size_t kDigiFaxHeaderSize = 64;
inline constexpr std::string_view kDigiFaxPageText = "PC Research, Inc";

// The first occurrence of kDigiFaxPageText in text[from, size), by Sunday's
// Quick Search, or `size` when there is none. Each window costs at most
// the text's 16 byte comparisons, so a search is linear in `size` whatever
// the data; `compared`, when given, adds up the comparisons made.
size_t FindDigiFaxPageText(const uint8_t* text, size_t size, size_t from, uint64_t* compared = nullptr);

class DigiFaxReader : public FaxFormatReader {
public:
    // The document copies its detection settings into threshold and
    // flagNum before every page load.
    static constexpr bool detectsPages = true;

    // 0; -1 without a file; -2 when 64 bytes cannot be read, -3 when they
    // are no page header (the file is closed on either).
    int CheckSignature();
    // A page at 0 and one before every later occurrence of the page text,
    // up to the 1024 the page table holds.
    uint16_t CountPages();
    // 0 with the page's header in pageHeader and its coded bytes in `data`;
    // -1 for an index outside the pages or a page too short for its
    // header; -2 when the bytes cannot be read.
    int ReadPageData(int index);
    // Detects and decodes page `index` at 1728 pixels. Without a file
    // nothing changes; otherwise a page that cannot be read, detected or
    // decoded leaves `page` empty, with a note of why (PageProblem).
    void LoadPage(int index, BilevelPage& page);
    // Every page that decodes, its coded bytes copied unchanged.
    void WriteTiff(TiffOutput& output, uint16_t pageCount);

    std::array<uint8_t, kDigiFaxHeaderSize> pageHeader{};
    uint16_t threshold = 50;
    uint8_t flagNum = 3;
    uint32_t width = 1728;
    uint32_t heightLimit = 3288;
    uint32_t totalSize = 0;

private:
    bool FindPages();
    // Empty, or why page `index` gives no page.
    std::string LoadDetected(int index, BilevelPage& page);
};

static_assert(FaxReader<DigiFaxReader>);

}  // namespace quillon
