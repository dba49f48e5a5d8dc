// Reader for bilevel TIFF files and the families that share the TIFF
// layout (Faxwizard "FF" files, Zetafax files, the AWD converter's output),
// with its own directory parser.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "codec/BilevelPage.h"
#include "container/FaxFormatReader.h"
#include "container/FaxReader.h"

namespace quillon {

inline constexpr uint16_t kTiffMarkIntel = 0x4949;      // "II"
inline constexpr uint16_t kTiffMarkMotorola = 0x4D4D;   // "MM"
inline constexpr uint16_t kTiffMarkFaxwizard = 0x4646;  // "FF", little-endian

inline constexpr uint16_t kTiffTypeShort = 3;
inline constexpr uint16_t kTiffTypeLong = 4;

// One 12-byte directory entry: tag, type and count converted to host
// order, the value field as stored.
struct TiffStoredEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    std::array<uint8_t, 4> value{};
};

struct TiffRational {
    uint32_t numerator = 0;
    uint32_t denominator = 0;
};

// The tags of one page that the reader uses.
struct TiffPageTags {
    uint32_t imageWidth = 0;
    uint32_t imageLength = 0;
    uint16_t bitsPerSample = 1;
    uint16_t samplesPerPixel = 1;
    bool tiled = false;  // TileWidth or TileOffsets present: no strips to read
    uint16_t compression = 0;
    uint16_t photometric = 0;
    uint16_t fillOrder = 1;
    uint16_t orientation = 1;
    uint16_t resolutionUnit = 2;
    TiffRational xResolution;
    TiffRational yResolution;
    uint32_t t4Options = 0;
    uint32_t t6Options = 0;
    std::array<uint16_t, 2> pageNumber{};
    uint32_t stripCount = 0;
    uint16_t stripOffsetsType = 0;
    uint16_t stripByteCountsType = 0;
    // The value fields of StripOffsets and StripByteCounts: the values
    // themselves when they fit in four bytes, else the arrays' offsets.
    std::array<uint8_t, 4> stripOffsets{};
    std::array<uint8_t, 4> stripByteCounts{};
    uint32_t rowsPerStrip = 0;  // 0: the whole image is one strip
};

struct StripLocation {
    uint32_t offset = 0;
    uint32_t byteCount = 0;
};

class TiffReader : public FaxFormatReader {
public:
    // 0; -1 without a file; -3 when the header cannot be read; -4 for a
    // wrong byte-order mark or magic number (the file is closed, and why
    // is noted for page 1).
    int CheckSignature();
    // Lists the directories in the page table (at most 1024); a chain that
    // leads back to a directory already listed ends there.
    uint16_t CountPages();
    // The entry count (> 0), or -1 for offset 0, -2 when the count cannot
    // be read, -3 when the entries cannot be allocated, -4 when fewer
    // entries than announced can be read, -5 when the next-IFD offset
    // cannot be read.
    int ReadDirectory(uint32_t offset);
    void ParseTags(int entryCount, TiffPageTags& tags);
    // The strip's offset and byte count (also left in dataLength); zeros
    // for an index past the strips or a table that cannot be read.
    StripLocation ReadStripLocation(uint32_t strip, const TiffPageTags& tags);
    // All byte counts and offsets; dataLength := the sum of the counts.
    // A count that runs past the end of the file is cut to what the file
    // holds. false when a table cannot be read.
    bool ReadStripTables(const TiffPageTags& tags, std::vector<uint32_t>& byteCounts, std::vector<uint32_t>& offsets);
    // Every strip of the page back to back into `data`; 0 or -1.
    int ReadAllStrips(const TiffPageTags& tags);
    // Decodes one strip into `page`; fax strips keep at most `rowLimit`
    // rows (0: the image length). Bitmap strips get `bitmapRows` rows, or
    // with -1 the rows RowsPerStrip gives them.
    void DecodeStrip(BilevelPage& page, const uint8_t* coded, uint32_t length, const TiffPageTags& tags, uint32_t strip,
                     int32_t rowLimit = 0, int32_t bitmapRows = -1);
    // Page `index` into `page`, or no page (width and height 0) with the
    // reason noted where the file tells it (see PageProblem). An index
    // past the page table leaves `page` as it was.
    void LoadPage(int index, BilevelPage& page);
    // Whether RowsPerStrip accounts for every strip of the page. Without
    // it, or when it claims so many rows that fewer strips would hold the
    // image, the strips are still the page's, read in order, each giving
    // the rows it codes.
    bool RowsPerStripHolds(const TiffPageTags& tags) const;
    // The RowsPerStrip the page's strips really have, found by decoding
    // them (it replaces `data`): every strip but the last holds that many
    // rows, the last no more. 0 when they differ or a strip gives none.
    uint32_t RowsPerStripCoded(const TiffPageTags& tags);

    uint16_t byteOrderMark() const { return static_cast<uint16_t>(header[0] | (header[1] << 8)); }
    uint32_t firstDirectoryOffset() const { return firstDirectory_; }

    std::array<uint8_t, 8> header{};
    std::vector<TiffStoredEntry> entries;
    uint32_t directoryOffset = 0;
    uint32_t nextDirectoryOffset = 0;

private:
    bool bigEndian_ = false;
    uint32_t firstDirectory_ = 0;

    uint16_t To16(const uint8_t* p) const;
    uint32_t To32(const uint8_t* p) const;
    bool Read16At(uint32_t offset, uint16_t& value);
    bool Read32At(uint32_t offset, uint32_t& value);
    uint32_t EntryNumber(const TiffStoredEntry& entry) const;
    uint32_t FirstOfMany(const TiffStoredEntry& entry);
    int ReadPageDirectory(int index);
    uint32_t BytesInFile(const StripLocation& strip) const;
    int32_t StripShare(const TiffPageTags& tags, uint32_t strip, uint32_t strips, int32_t rowsSoFar) const;
    void DecodeStripRows(BilevelPage& piece, const uint8_t* coded, uint32_t length, const TiffPageTags& tags,
                         uint32_t strip, uint32_t strips, int32_t rowsSoFar, int32_t lastRows);
    int32_t BitmapRowsHeld(const TiffPageTags& tags, const uint8_t* coded, uint32_t length, int32_t rowsSoFar) const;
    bool StackStrip(const TiffPageTags& tags, uint32_t strip, BilevelPage& piece, BilevelPage& page);
    bool StripValue(const std::array<uint8_t, 4>& field, uint16_t type, uint32_t count, uint32_t index,
                    uint32_t& value);
    TiffRational ReadRational(uint32_t offset);
    void DecodePage(const TiffPageTags& tags, BilevelPage& page);
    void DecodeStrips(const TiffPageTags& tags, BilevelPage& page);
    uint32_t StripRows(const TiffPageTags& tags, uint32_t strip) const;
};

static_assert(FaxReader<TiffReader>);

}  // namespace quillon
