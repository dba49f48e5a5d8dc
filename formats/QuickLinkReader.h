// Reader for QuickLink QFX files. Not built yet: it opens nothing, so a document
// dispatches to it and finds no file.
#pragma once

#include <cstdint>
#include <string>

#include "codec/BilevelPage.h"
#include "document/FaxFormatReader.h"
#include "document/TiffOutput.h"

namespace quillon {

class QuickLinkReader : public FaxFormatReader {
public:
    void OpenFile(const std::string&) {}
    int CheckSignature() { return -1; }
    uint16_t CountPages() { return 0; }
    void LoadPage(int, BilevelPage&) {}
    void WriteTiff(TiffOutput&, uint16_t) {}
};

}  // namespace quillon
