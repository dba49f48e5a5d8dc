// The fax metadata a TIFF page carries: the strings ImageDescription,
// Make, Model, Software, DateTime and Artist, and the counts a fax server
// records of the lines it received damaged (BadFaxLines, CleanFaxData,
// ConsecutiveBadFaxLines). `info` shows them; PDF output keeps them as
// document information.
#pragma once

#include <cstdint>
#include <string>

#include "container/TiffReader.h"
#include "document/PdfWriter.h"

namespace quillon {

// CleanFaxData values (TIFF for fax): how the damaged lines were treated.
inline constexpr int64_t kFaxDataClean = 0;
inline constexpr int64_t kFaxDataRegenerated = 1;
inline constexpr int64_t kFaxDataUnclean = 2;

struct TiffFaxMetadata {
    std::string imageDescription;
    std::string make;
    std::string model;
    std::string software;
    std::string dateTime;
    std::string artist;
    // -1 where the tag is missing or not a single SHORT or LONG.
    int64_t badFaxLines = -1;
    int64_t cleanFaxData = -1;
    int64_t consecutiveBadFaxLines = -1;

    bool empty() const;
};

// Page `index`'s metadata; empty strings where a tag is missing, not
// ASCII or cannot be read. Each string is cut to its first NUL and to at
// most kMaxInfoText bytes. Reading replaces the reader's directory.
inline constexpr uint32_t kMaxInfoText = 1024;
TiffFaxMetadata ReadTiffFaxMetadata(TiffReader& reader, int index);

// The same as PDF document information: ImageDescription as Title,
// Artist as Author, Make and Model as Subject, DateTime in Keywords,
// Software as Creator, and the fax counts as entries of their own names.
PdfInfo PdfInfoOf(const TiffFaxMetadata& metadata);
PdfInfo TiffPageInfo(TiffReader& reader, int index);
// The information of a whole file of `pages` pages: page 1's strings,
// and the fax counts of every page that has them (the damaged lines
// summed, the longest run and the worst CleanFaxData of any page).
PdfInfo TiffDocumentInfo(TiffReader& reader, int pages);

}  // namespace quillon
