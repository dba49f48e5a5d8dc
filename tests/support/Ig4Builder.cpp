/*
 * Lays the file out front to back in one growing vector and notes where each part starts. The
 * strips come first, so their offsets are known when the strip table is filled, and the trailer
 * comes last because it holds the positions of both blocks. Each block is appended as zeros before
 * PutLe writes into it, since PutLe overwrites bytes and never extends the vector.
 */
#include "tests/support/Ig4Builder.h"

#include <algorithm>
#include <cstddef>

namespace quillon::testing {

namespace {

void PutLe(std::vector<uint8_t>& out, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

Ig4File BuildIg4(const Ig4Layout& layout) {
    Ig4File file;
    std::vector<uint8_t>& out = file.bytes;
    out.assign(kIg4LeadBytes, 0x20);
    file.firstStrip = kIg4LeadBytes;
    std::vector<uint32_t> offsets;
    for (const auto& strip : layout.strips) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), strip.begin(), strip.end());
    }
    const auto coded = static_cast<uint32_t>(out.size() - kIg4LeadBytes);

    file.imageBlock = static_cast<uint32_t>(out.size());
    out.resize(out.size() + 208, 0);
    // Only the mark changes; the numbers are written low byte first under "MM" too.
    out[file.imageBlock] = out[file.imageBlock + 1] = layout.motorola ? 'M' : 'I';
    PutLe(out, file.imageBlock + 4, layout.height, 2);
    PutLe(out, file.imageBlock + 6, layout.width, 2);

    file.stripTable = static_cast<uint32_t>(out.size());
    out.resize(out.size() + 272, 0);
    PutLe(out, file.stripTable, static_cast<uint32_t>(offsets.size()), 2);
    PutLe(out, file.stripTable + 2, layout.rowsPerStrip, 2);
    // The table has room for 66 offsets: 8 + 4 * 66 = 272 bytes. Strips past that still count and
    // keep their data but get no offset.
    for (size_t i = 0; i < offsets.size() && i < 66; ++i) {
        PutLe(out, file.stripTable + 8 + 4 * i, offsets[i], 4);
    }

    file.trailer = static_cast<uint32_t>(out.size());
    out.resize(out.size() + 336, 0);
    const uint8_t mark[5] = {0x1A, 0x1A, 0x55, 0x64, 0x73};
    std::copy(std::begin(mark), std::end(mark), out.begin() + file.trailer);
    PutLe(out, file.trailer + 28, coded + 4, 4);
    PutLe(out, file.trailer + 40, file.imageBlock, 4);
    PutLe(out, file.trailer + 56, file.stripTable, 4);
    return file;
}

}  // namespace quillon::testing
