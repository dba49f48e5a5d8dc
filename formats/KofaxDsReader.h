// Reader for Kofax DS files: a header, then a chain of 55-byte records,
// each followed by a payload that holds one page as a complete TIFF file.
// A page is shown by unpacking its TIFF file into the document's scratch
// file and reading that with a TiffReader of its own; conversion decodes
// every page that way and writes it packed with PackBits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/BilevelPage.h"
#include "container/FaxFormatReader.h"
#include "container/FaxReader.h"
#include "container/TiffOutput.h"

namespace quillon {

class KofaxDsReader : public FaxFormatReader {
public:
    static constexpr uint32_t kHeaderBytes = 280;
    static constexpr uint32_t kRecordBytes = 55;
    // Some files carry 512 bytes of something else before the header.
    static constexpr uint32_t kLateHeaderOffset = 512;

    // 0; -1 without a file; -2 when neither offset 0 nor offset 512 holds
    // the header's mark (the file is closed).
    int CheckSignature();
    // Walks the record chain into the page table; no page closes the file.
    uint16_t CountPages();
    // Writes page `index`'s TIFF file to `path`. 0; -1 for no file or no
    // such page; -2 when its record or payload cannot be read; -3 when the
    // file at `path` cannot be written in full.
    int ReadPageData(int index, const std::string& path);
    // Page 0 of the page's TIFF file. Without a file nothing changes;
    // otherwise a page whose TIFF file cannot be had or decoded leaves
    // `page` empty, with a note of why (PageProblem).
    void LoadPage(int index, BilevelPage& page);
    void WriteTiff(TiffOutput& output, uint16_t pageCount);

    std::array<uint8_t, kHeaderBytes> fileHeader{};
    uint32_t recordsStart = 0;
    // Where page TIFF files are unpacked: the document gives every reader
    // a path inside its own scratch folder. Empty means nowhere, and no
    // page can be shown.
    std::string scratchTiffPath;

private:
    struct Record {
        uint32_t payloadLength = 0;
        uint32_t skippedLength = 0;  // leading payload bytes before the TIFF file
        bool endsChain = false;
    };

    bool ReadRecord(uint64_t offset, Record& record);
    // Empty, or why page `index` gives no page.
    std::string LoadEmbedded(int index, BilevelPage& page);
    std::string_view HeaderText() const;
};

static_assert(FaxReader<KofaxDsReader>);

}  // namespace quillon
