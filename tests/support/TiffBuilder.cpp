#include "tests/support/TiffBuilder.h"

#include <algorithm>

namespace quillon::testing {

namespace {

class Bytes {
public:
    explicit Bytes(bool bigEndian) : big_(bigEndian) {}
    void U16(uint32_t v) {
        const auto a = static_cast<uint8_t>(v), b = static_cast<uint8_t>(v >> 8);
        if (big_) {
            out.push_back(b);
            out.push_back(a);
        } else {
            out.push_back(a);
            out.push_back(b);
        }
    }
    void U32(uint32_t v) {
        if (big_) {
            U16(v >> 16);
            U16(v & 0xFFFF);
        } else {
            U16(v & 0xFFFF);
            U16(v >> 16);
        }
    }
    void PatchU32(size_t at, uint32_t v) {
        Bytes tmp(big_);
        tmp.U32(v);
        std::copy(tmp.out.begin(), tmp.out.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    }
    uint32_t size() const { return static_cast<uint32_t>(out.size()); }
    std::vector<uint8_t> out;

private:
    bool big_;
};

size_t TypeSize(uint16_t type) { return type == 2 ? 1 : type == 3 ? 2 : type == 5 ? 8 : 4; }

void PutValue(Bytes& b, uint16_t type, uint32_t v) {
    if (type == 2) {
        b.out.push_back(static_cast<uint8_t>(v));
    } else if (type == 3) {
        b.U16(v);
    } else {
        b.U32(v);
    }
}

}  // namespace

TiffBuilder::TiffBuilder(bool bigEndian, uint16_t mark, uint16_t magic)
    : bigEndian_(bigEndian), mark_(mark != 0 ? mark : (bigEndian ? 0x4D4D : 0x4949)), magic_(magic) {}

void TiffBuilder::AddPage(const TiffPageLayout& page) { pages_.push_back(page); }

std::vector<uint8_t> TiffBuilder::Build(int loopToPage) const {
    Bytes b(bigEndian_);
    b.out.push_back(static_cast<uint8_t>(mark_));
    b.out.push_back(static_cast<uint8_t>(mark_ >> 8));
    b.U16(magic_);
    b.U32(0);
    size_t link = 4;
    std::vector<uint32_t> directories;
    for (const TiffPageLayout& page : pages_) {
        std::vector<TiffField> fields = page.fields;
        // Strip data first, then out-of-line values, then the directory.
        std::vector<uint32_t> offsets, counts;
        for (const auto& strip : page.strips) {
            offsets.push_back(b.size());
            counts.push_back(static_cast<uint32_t>(strip.size()));
            b.out.insert(b.out.end(), strip.begin(), strip.end());
        }
        if (!page.omitStrips) {
            fields.push_back({273, page.stripTableType, offsets});
            fields.push_back({279, page.stripTableType, counts});
        }
        std::sort(fields.begin(), fields.end(), [](const TiffField& x, const TiffField& y) { return x.tag < y.tag; });
        std::vector<uint32_t> valueOffsets(fields.size(), 0);
        for (size_t i = 0; i < fields.size(); ++i) {
            const TiffField& f = fields[i];
            const size_t count = f.type == 5 ? f.values.size() / 2 : f.values.size();
            if (count * TypeSize(f.type) <= 4) continue;
            if (b.size() % 2) b.out.push_back(0);
            valueOffsets[i] = b.size();
            for (uint32_t v : f.values) PutValue(b, f.type, v);
        }
        if (b.size() % 2) b.out.push_back(0);
        const uint32_t directory = b.size();
        directories.push_back(directory);
        b.PatchU32(link, directory);
        b.U16(static_cast<uint32_t>(fields.size()));
        for (size_t i = 0; i < fields.size(); ++i) {
            const TiffField& f = fields[i];
            const size_t count = f.type == 5 ? f.values.size() / 2 : f.values.size();
            b.U16(f.tag);
            b.U16(f.type);
            b.U32(static_cast<uint32_t>(count));
            if (valueOffsets[i] != 0 || count * TypeSize(f.type) > 4) {
                b.U32(valueOffsets[i]);
            } else if (f.type == 2) {
                for (size_t j = 0; j < 4; ++j) b.out.push_back(j < count ? static_cast<uint8_t>(f.values[j]) : 0);
            } else if (f.type == 3) {
                b.U16(count > 0 ? f.values[0] : 0);
                b.U16(count > 1 ? f.values[1] : 0);
            } else {
                b.U32(count > 0 ? f.values[0] : 0);
            }
        }
        link = b.size();
        b.U32(0);
    }
    if (loopToPage >= 0 && loopToPage < static_cast<int>(directories.size())) {
        b.PatchU32(link, directories[static_cast<size_t>(loopToPage)]);
    }
    return b.out;
}

TiffField AsciiField(uint16_t tag, const std::string& text) {
    TiffField field{tag, 2, {}};
    for (unsigned char c : text) field.values.push_back(c);
    field.values.push_back(0);
    return field;
}

TiffPageLayout FaxPage(uint32_t width, uint32_t length, uint16_t compression, uint32_t rowsPerStrip,
                       std::vector<std::vector<uint8_t>> strips) {
    TiffPageLayout page;
    page.fields = {
        {256, 4, {width}},        {257, 4, {length}}, {258, 3, {1}},      {259, 3, {compression}}, {262, 3, {0}},
        {278, 4, {rowsPerStrip}}, {282, 5, {204, 1}}, {283, 5, {196, 1}}, {296, 3, {2}},
    };
    page.strips = std::move(strips);
    return page;
}

}  // namespace quillon::testing
