#include "container/TiffProblems.h"

#include "codec/ByteOrder.h"

namespace quillon {

namespace {

// The codings the reader decodes: uncompressed, the CCITT family, PackBits.
bool IsReadableCompression(uint16_t compression) {
    switch (compression) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 32771:
        case 32773: return true;
        default: return false;
    }
}

std::string CompressionName(uint16_t compression) {
    switch (compression) {
        case 5: return "LZW";
        case 6:
        case 7: return "JPEG";
        case 8:
        case 32946: return "ZIP (Deflate)";
        case 34712: return "JPEG 2000";
        case 34925: return "LZMA";
        case 50000: return "Zstandard";
        case 50001: return "WebP";
        default: return "scheme " + std::to_string(compression);
    }
}

}  // namespace

std::string DepthProblem(const TiffPageTags& tags) {
    if (tags.bitsPerSample == 1 && tags.samplesPerPixel == 1) return {};
    const uint32_t bits = uint32_t{tags.bitsPerSample} * tags.samplesPerPixel;
    const std::string depth = std::to_string(bits) + "-bit ";
    if (tags.samplesPerPixel > 1 || tags.photometric == 2) return depth + "colour, not a bilevel fax page";
    if (tags.photometric == 3) return depth + "palette colour, not a bilevel fax page";
    return depth + "grey, not a bilevel fax page";
}

namespace {

std::string MissingTagProblem(const TiffPageTags& tags) {
    if (tags.imageWidth == 0) return "unreadable: tag ImageWidth is missing or 0";
    if (tags.imageLength == 0) return "unreadable: tag ImageLength is missing or 0";
    if (tags.stripCount == 0) return "unreadable: tag StripOffsets is missing";
    return {};
}

}  // namespace

std::string CopyProblem(const TiffPageTags& tags) {
    if (tags.tiled) return "tiled, not in strips as fax pages are";
    std::string depth = DepthProblem(tags);
    return depth.empty() ? MissingTagProblem(tags) : depth;
}

// The compression comes before the depth: a JPEG page is 8 bits deep, and
// its coding is what the user recognises.
std::string PageTagsProblem(const TiffPageTags& tags) {
    if (tags.tiled) return "tiled, not in strips as fax pages are";
    if (!IsReadableCompression(tags.compression)) {
        return CompressionName(tags.compression) + "-compressed, which is not a fax coding";
    }
    std::string depth = DepthProblem(tags);
    return depth.empty() ? MissingTagProblem(tags) : depth;
}

std::string HeaderProblem(int signature, const std::array<uint8_t, 8>& header) {
    if (signature == -3) return "unreadable: the file ends inside its TIFF header";
    const uint16_t mark = GetLe16(header.data());
    if (mark != kTiffMarkIntel && mark != kTiffMarkMotorola && mark != kTiffMarkFaxwizard) {
        return "unreadable: the header's byte-order mark is neither II nor MM";
    }
    const uint16_t magic = mark == kTiffMarkMotorola ? GetBe16(header.data() + 2) : GetLe16(header.data() + 2);
    if (magic == 43) return "in a BigTIFF file, a layout this program does not read";
    return "unreadable: the header's version number is " + std::to_string(magic) + ", not 42";
}

std::string DirectoryProblem(int result, uint32_t offset) {
    const std::string where = " (IFD offset " + std::to_string(offset) + ")";
    switch (result) {
        case -1: return "unreadable: its IFD offset is 0";
        case -2: return "unreadable: its IFD offset points past the end of the file" + where;
        case -3: return "unreadable: its directory is too large to hold" + where;
        default: return "unreadable: its directory is cut short by the end of the file" + where;
    }
}

}  // namespace quillon
