#include "cli/ImageWriters.h"

#include <array>
#include <cstring>
#include <vector>

#include "codec/ByteOrder.h"
#include "document/OutputFile.h"

namespace quillon::cli {

namespace {

// Appends a row with black as 1 bits (blackIsOne) or as 0 bits, padding
// cleared.
void AppendRow(std::vector<uint8_t>& out, const BilevelPage& page, int32_t y, bool blackIsOne) {
    const size_t n = (static_cast<size_t>(page.width) + 7) / 8;
    const uint8_t* bits = page.Row(y);
    const size_t at = out.size();
    out.resize(at + n);
    uint8_t* row = out.data() + at;
    if ((page.pixelSense == kBlackIsOne) != blackIsOne) {
        for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(~bits[i]);
    } else {
        std::memcpy(row, bits, n);
    }
    if (page.width % 8 != 0) row[n - 1] &= static_cast<uint8_t>(0xFF00 >> (page.width % 8));
}

bool HasRaster(const BilevelPage& page) {
    return page.pixels && page.width > 0 && page.height > 0 &&
           static_cast<size_t>(page.height) * static_cast<size_t>(page.stride) <= page.pixels.size();
}

uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void WriteChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> chunk;
    PutBe32(chunk, static_cast<uint32_t>(body.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    PutBe32(chunk, Crc32(chunk.data() + 4, chunk.size() - 4));
    out.insert(out.end(), chunk.begin(), chunk.end());
}

// A zlib stream of stored (uncompressed) deflate blocks: valid for every
// PNG reader and needs no compressor.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(~n));
        out.push_back(static_cast<uint8_t>(~n >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBe32(out, (b << 16) | a);
    return out;
}

// The image goes to its file whole or not at all (see OutputFile).
bool WriteWhole(const std::vector<uint8_t>& bytes, const std::string& path) {
    OutputFile file;
    if (!file.Create(path)) return false;
    if (!bytes.empty() && file.Write(bytes.data(), bytes.size()) != bytes.size()) return false;
    return file.Commit();
}

}  // namespace

bool WritePbm(const BilevelPage& page, const std::string& path) {
    if (!HasRaster(page)) return false;
    const std::string header = "P4\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    out.reserve(out.size() + static_cast<size_t>(page.height) * ((static_cast<size_t>(page.width) + 7) / 8));
    for (int32_t y = 0; y < page.height; ++y) AppendRow(out, page, y, true);
    return WriteWhole(out, path);
}

bool WritePng(const BilevelPage& page, const std::string& path) {
    if (!HasRaster(page)) return false;
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBe32(header, static_cast<uint32_t>(page.width));
    PutBe32(header, static_cast<uint32_t>(page.height));
    header.insert(header.end(), {1, 0, 0, 0, 0});  // 1-bit greyscale: 0 black, 1 white
    WriteChunk(out, "IHDR", header);
    std::vector<uint8_t> raw;
    for (int32_t y = 0; y < page.height; ++y) {
        raw.push_back(0);  // no filter
        AppendRow(raw, page, y, false);
    }
    WriteChunk(out, "IDAT", StoredZlib(raw));
    WriteChunk(out, "IEND", {});
    return WriteWhole(out, path);
}

}  // namespace quillon::cli
