// Reader for Xerox EDMICS MMR files: a 740-byte header with big-endian
// numbers, then one page of Group 4 data stored least significant bit
// first. Conversion copies the coded data unchanged.
#pragma once

#include <array>
#include <cstdint>

#include "codec/BilevelPage.h"
#include "container/FaxFormatReader.h"
#include "container/FaxReader.h"
#include "container/TiffOutput.h"

namespace quillon {

class XeroxEdReader : public FaxFormatReader {
public:
    static constexpr uint32_t kHeaderBytes = 740;

    // 0; -1 without a file; -2 when the header cannot be read; -3 when its
    // first four bytes are wrong. Any failure closes the file.
    int CheckSignature();
    uint16_t CountPages() { return 1; }
    // The coded data, from the end of the header to the end of the file,
    // into `data`. 0, or -2 when it cannot be read.
    int ReadPageData();
    // The file has one page: the index is not looked at.
    void LoadPage(int index, BilevelPage& page);
    void WriteTiff(TiffOutput& output, uint16_t pageCount);

    std::array<uint8_t, kHeaderBytes> fileHeader{};
    uint16_t resolution = 0;
    uint32_t width = 0;
    uint32_t height = 0;

private:
    // The header's size is one a page can have.
    bool HasPageSize() const;
};

static_assert(FaxReader<XeroxEdReader>);

}  // namespace quillon
