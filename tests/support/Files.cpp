/*
 * Moves whole files between disk and memory in binary mode, and converts PBM pictures to and from
 * rows with one element per pixel. The PBM reader takes its header token by token and then reads
 * pixels from the same stream. The writer assembles the whole file in memory first and leaves the
 * disk to WriteFileBytes. BmpOfSize fills in a header by byte offset and touches no file.
 */
#include "tests/support/Files.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "codec/ByteOrder.h"

namespace quillon::testing {

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

namespace {

// The next header token of a PBM file, skipping comments.
std::string NextToken(std::istream& in) {
    std::string token;
    for (;;) {
        const int c = in.get();
        if (c == EOF) return token;
        if (c == '#') {
            std::string comment;
            std::getline(in, comment);
            continue;
        }
        if (std::isspace(c)) {
            // The white space that ends a token is consumed with it. In a P4 file the pixel bytes
            // start right after the one white space behind the height, so reading further here
            // would eat into the picture.
            if (!token.empty()) return token;
            continue;
        }
        token += static_cast<char>(c);
    }
}

}  // namespace

bool ReadPbm(const std::string& path, PixelRows& rows) {
    std::ifstream in(path, std::ios::binary);
    const std::string magic = NextToken(in);
    // atoi gives 0 for a missing or non-numeric token, which the check below then refuses.
    const int width = std::atoi(NextToken(in).c_str());
    const int height = std::atoi(NextToken(in).c_str());
    if ((magic != "P4" && magic != "P1") || width <= 0 || height <= 0) return false;
    rows.assign(static_cast<size_t>(height), PixelRow(static_cast<size_t>(width), 0));
    if (magic == "P1") {
        for (auto& row : rows) {
            for (auto& pixel : row) pixel = NextToken(in) == "1" ? 1 : 0;
        }
        return static_cast<bool>(in) || in.eof();
    }
    const size_t stride = (static_cast<size_t>(width) + 7) / 8;
    std::vector<char> packed(stride);
    for (auto& row : rows) {
        if (!in.read(packed.data(), static_cast<std::streamsize>(stride))) return false;
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5. The mask
        // drops the sign bits a negative char brings in.
        for (int x = 0; x < width; ++x) row[x] = (packed[x / 8] >> (7 - x % 8)) & 1;
    }
    return true;
}

bool WritePbm(const std::string& path, const PixelRows& rows, bool plain) {
    const size_t width = rows.empty() ? 0 : rows[0].size();
    std::string text =
        std::string(plain ? "P1\n" : "P4\n") + std::to_string(width) + " " + std::to_string(rows.size()) + "\n";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    for (const PixelRow& row : rows) {
        if (plain) {
            for (size_t x = 0; x < width; ++x) {
                bytes.push_back(row[x] ? '1' : '0');
                // 32 pixels with their separators make lines of 64 characters, within plain PBM's
                // limit of 70.
                bytes.push_back(x + 1 == width || x % 32 == 31 ? '\n' : ' ');
            }
            continue;
        }
        std::vector<uint8_t> packed((width + 7) / 8, 0);
        for (size_t x = 0; x < width; ++x) {
            if (row[x]) packed[x / 8] = static_cast<uint8_t>(packed[x / 8] | (0x80 >> (x % 8)));
        }
        bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    return WriteFileBytes(path, bytes);
}

std::string FixturePath(const std::string& name) { return std::string(QUILLON_FIXTURE_DIR) + "/" + name; }

std::vector<uint8_t> BmpOfSize(int32_t width, int32_t height) {
    // 62 bytes are the 14-byte file header, the 40-byte info header and two 4-byte palette
    // entries. The 16 bytes behind them stay the same whatever size is claimed.
    std::vector<uint8_t> b(62 + 16, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLe32(&b[2], static_cast<uint32_t>(b.size()));
    PutLe32(&b[10], 62);
    PutLe32(&b[14], 40);
    PutLe32(&b[18], static_cast<uint32_t>(width));
    // The cast keeps the bits of a negative height, which in a BMP means rows stored from the top
    // down.
    PutLe32(&b[22], static_cast<uint32_t>(height));
    PutLe16(&b[26], 1);
    PutLe16(&b[28], 1);
    b[58] = b[59] = b[60] = 0xFF;  // colour 1 white
    return b;
}

}  // namespace quillon::testing
