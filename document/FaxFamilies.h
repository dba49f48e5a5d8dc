// Every fax file family, described once: how a file is known as one, what
// the File Open dialog and the desktop call it, what it can do and which
// reader reads it. Classification, the family names of messages and of the
// command-line tool, the open dialog's filters and the MIME types the
// desktop learns (resources/quillon-mime.xml, held to this table by a test)
// all come from here; document/FaxReaders.h pairs each reader slot with
// its class and checks every row against its reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "document/FaxFileKind.h"

// The filter texts are the viewer's to translate; lupdate finds them by
// this marker. Defined as Qt defines it, so the table needs no Qt.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace quillon {

// How a document opens a family's files.
enum class FamilyOpening : uint8_t {
    kRawDetection,  // no header: the whole stream is detected and decoded first
    kReader,        // the family's reader opens the file and walks its pages
    kAwdConverter,  // an outside program writes a TIFF file, which the TIFF reader reads
};

// The readers a document holds, one of each; families share a reader by
// naming the same slot.
enum class ReaderSlot : uint8_t {
    kRaw,
    kTiff,
    kApf,
    kBitware,
    kBmp,
    kCals,
    kDcx,
    kKofaxDs,
    kXeroxEd,
    kWinFax,
    kDigiFax,
    kIg4,
    kQuickLink,
    kQlnFax,
};
inline constexpr size_t kReaderSlots = static_cast<size_t>(ReaderSlot::kQlnFax) + 1;

// Up to 12 names; the places after the last are empty.
using NameList = std::array<std::string_view, 12>;

struct FaxFamily {
    FaxFileKind kind = kKindRaw;
    std::string_view name{};  // in messages and the command-line tool's output
    // A file whose extension begins with one of these, in any letter case,
    // is of the family ("tiff" and "tifx" begin with "tif").
    NameList extensions{};
    // Its own entry in the File Open dialog, shown in table order; none
    // when empty.
    std::string_view openFilter{};
    NameList filterExtensions{};
    // Its part of the dialog's first entry, "Known fax files", which lists
    // the parts in the order of their ranks (a name already listed is not
    // listed again).
    int knownRank = 0;
    NameList knownExtensions{};
    bool canSplit = false;         // a conversion may write one file per page
    bool checksSignature = false;  // the reader checks the file's header before its pages
    FamilyOpening opening = FamilyOpening::kReader;
    ReaderSlot reader = ReaderSlot::kRaw;
    // The type resources/quillon-mime.xml defines for the family, and its
    // globs; empty where the desktop's own type (TIFF, BMP) serves.
    std::string_view mimeType{};
    NameList mimeGlobs{};
};

// In the order of the File Open dialog's entries. Raw data is the family
// of every name no row claims.
inline constexpr FaxFamily kFaxFamilies[] = {
    {.kind = kKindTiff,
     .name = "TIFF",
     .extensions = {"tif", "tiff"},
     .openFilter = QT_TRANSLATE_NOOP("FileFilters", "TIF fax files (*.tif;*.tiff)"),
     .filterExtensions = {"tif", "tiff"},
     .knownRank = 1,
     .knownExtensions = {"tif", "tiff"},
     .checksSignature = true,
     .reader = ReaderSlot::kTiff},
    {.kind = kKindFaxwizard,
     .name = "Faxwizard FMF",
     .extensions = {"fmf"},
     .openFilter = QT_TRANSLATE_NOOP("FileFilters", "Faxwizard fax files (*.fmf)"),
     .filterExtensions = {"fmf"},
     .knownRank = 2,
     .knownExtensions = {"fmf"},
     .checksSignature = true,
     .reader = ReaderSlot::kTiff,
     .mimeType = "image/x-faxwizard",
     .mimeGlobs = {"*.fmf"}},
    {.kind = kKindWinFax,
     .name = "WinFax",
     .extensions = {"fxd", "fxm", "fxr", "fxs"},
     .openFilter = QT_TRANSLATE_NOOP("FileFilters", "WinFax files (*.fxd;*.fxm;*.fxr;*.fxs)"),
     .filterExtensions = {"fxd", "fxm", "fxr", "fxs"},
     .knownRank = 3,
     .knownExtensions = {"fxd", "fxm", "fxr", "fxs"},
     .canSplit = true,
     .reader = ReaderSlot::kWinFax,
     .mimeType = "image/x-winfax",
     .mimeGlobs = {"*.fxd", "*.fxm", "*.fxr", "*.fxs"}},
    {.kind = kKindApf,
     .name = "APRO APF",
     .extensions = {"apf"},
     .openFilter = QT_TRANSLATE_NOOP("FileFilters", "APRO apf files (*.apf)"),
     .filterExtensions = {"apf"},
     .knownRank = 9,
     .knownExtensions = {"apf"},
     .canSplit = true,
     .checksSignature = true,
     .reader = ReaderSlot::kApf,
     .mimeType = "image/x-apf",
     .mimeGlobs = {"*.apf"}},
    {.kind = kKindAwd,
     .name = "Microsoft AWD",
     .extensions = {"awd"},
     .openFilter = QT_TRANSLATE_NOOP("FileFilters", "MS fax files (*.awd)"),
     .filterExtensions = {"awd"},
     .knownRank = 7,
     .knownExtensions = {"awd"},
     .checksSignature = true,
     .opening = FamilyOpening::kAwdConverter,
     .reader = ReaderSlot::kTiff,
     .mimeType = "image/x-awd",
     .mimeGlobs = {"*.awd"}},
    {.kind = kKindBitware,
     .name = "Bitware BFX",
     .extensions = {"bfx"},
     .openFilter = QT_TRANSLATE_NOOP("FileFilters", "Bitware fax files (*.bfx)"),
     .filterExtensions = {"bfx"},
     .knownRank = 8,
     .knownExtensions = {"bfx"},
     .canSplit = true,
     .checksSignature = true,
     .reader = ReaderSlot::kBitware,
     .mimeType = "image/x-bitware-fax",
     .mimeGlobs = {"*.bfx"}},
    {.kind = kKindBmp,
     .name = "BMP bitmap",
     .extensions = {"bmp"},
     .openFilter = QT_TRANSLATE_NOOP("FileFilters", "Bitmap B&W fax files (*.bmp)"),
     .filterExtensions = {"bmp"},
     .knownRank = 12,
     .knownExtensions = {"bmp"},
     .checksSignature = true,
     .reader = ReaderSlot::kBmp},
    {.kind = kKindDcx,
     .name = "DCX",
     .extensions = {"dcx"},
     .openFilter = QT_TRANSLATE_NOOP("FileFilters", "DCX fax files (*.dcx)"),
     .filterExtensions = {"dcx"},
     .knownRank = 4,
     .knownExtensions = {"dcx"},
     .canSplit = true,
     .checksSignature = true,
     .reader = ReaderSlot::kDcx,
     .mimeType = "image/x-dcx",
     .mimeGlobs = {"*.dcx"}},
    {.kind = kKindCals,
     .name = "CALS Group IV",
     .extensions = {"cal", "cg4", "gp4", "img", "mil", "oda", "ras", "cals"},
     .openFilter =
         QT_TRANSLATE_NOOP("FileFilters", "CALS Group IV files(*.img;*.cal;*.cg4;*.cals;*.gp4;*.mil;*.oda;*ras)"),
     .filterExtensions = {"img", "cal", "cg4", "cals", "gp4", "mil", "oda", "ras"},
     .knownRank = 6,
     .knownExtensions = {"img", "mil", "cal", "cg4", "cals", "gp4", "ras", "oda"},
     .checksSignature = true,
     .reader = ReaderSlot::kCals,
     .mimeType = "image/x-cals",
     .mimeGlobs = {"*.cal", "*.cals", "*.cg4", "*.gp4", "*.mil"}},
    // *.g3f is DIGI-FAX or Zetafax: ClassifyFile tells them by their first
    // bytes, so neither claims it by name.
    {.kind = kKindDigiFax,
     .name = "DIGI-FAX G3F",
     .openFilter = QT_TRANSLATE_NOOP("FileFilters", "DIGI-FAX G3F files (*.g3f)"),
     .filterExtensions = {"g3f"},
     .knownRank = 10,
     .knownExtensions = {"g3f"},
     .canSplit = true,
     .checksSignature = true,
     .reader = ReaderSlot::kDigiFax,
     .mimeType = "image/x-digifax",
     .mimeGlobs = {"*.g3f"}},
    {.kind = kKindIg4,
     .name = "Image Systems IG4",
     .extensions = {"ig4"},
     .openFilter = QT_TRANSLATE_NOOP("FileFilters", "Image Systems G4 files (*.ig4)"),
     .filterExtensions = {"ig4"},
     .knownRank = 15,
     .knownExtensions = {"ig4"},
     .checksSignature = true,
     .reader = ReaderSlot::kIg4,
     .mimeType = "image/x-ig4",
     .mimeGlobs = {"*.ig4"}},
    {.kind = kKindQuickLink,
     .name = "QuickLink QFX",
     .extensions = {"qfx"},
     .openFilter = QT_TRANSLATE_NOOP("FileFilters", "QuickLink files (*.qfx)"),
     .filterExtensions = {"qfx"},
     .knownRank = 5,
     .knownExtensions = {"qfx"},
     .canSplit = true,
     .checksSignature = true,
     .reader = ReaderSlot::kQuickLink,
     .mimeType = "image/x-quicklink",
     .mimeGlobs = {"*.qfx"}},
    {.kind = kKindZetafax,
     .name = "Zetafax",
     .extensions = {"g3n"},
     .openFilter = QT_TRANSLATE_NOOP("FileFilters", "Zetafax fax files (*.g3f;*.g3n)"),
     .filterExtensions = {"g3f", "g3n"},
     .knownRank = 11,
     .knownExtensions = {"g3f", "g3n"},
     .checksSignature = true,
     .reader = ReaderSlot::kTiff,
     .mimeType = "image/x-zetafax",
     .mimeGlobs = {"*.g3n", "*.g3f"}},
    {.kind = kKindKofaxDs,
     .name = "Kofax DS",
     .extensions = {"ds"},
     .openFilter = QT_TRANSLATE_NOOP("FileFilters", "Kofax DS files (*.DS)"),
     .filterExtensions = {"DS"},
     .knownRank = 13,
     .knownExtensions = {"ds"},
     .checksSignature = true,
     .reader = ReaderSlot::kKofaxDs,
     .mimeType = "image/x-kofax-ds",
     .mimeGlobs = {"*.ds"}},
    {.kind = kKindXeroxEd,
     .name = "Xerox EDMICS MMR",
     .extensions = {"ed"},
     .openFilter = QT_TRANSLATE_NOOP("FileFilters", "Xerox edmics-mmr files (*.ED)"),
     .filterExtensions = {"ED"},
     .knownRank = 14,
     .knownExtensions = {"ed"},
     .checksSignature = true,
     .reader = ReaderSlot::kXeroxEd,
     .mimeType = "image/x-xerox-edmics",
     .mimeGlobs = {"*.ed"}},
    // QLN-FAX and WinFax files have no header to check apart from their pages.
    {.kind = kKindQlnFax,
     .name = "QLN-FAX",
     .extensions = {"qln"},
     .openFilter = QT_TRANSLATE_NOOP("FileFilters", "QLN-FAX files (*.QLN)"),
     .filterExtensions = {"QLN"},
     .knownRank = 16,
     .knownExtensions = {"qln"},
     .canSplit = true,
     .reader = ReaderSlot::kQlnFax,
     .mimeType = "image/x-qln-fax",
     .mimeGlobs = {"*.qln"}},
    // *.g3 is the desktop's own image/g3fax.
    {.kind = kKindRaw,
     .name = "raw CCITT fax data",
     .openFilter =
         QT_TRANSLATE_NOOP("FileFilters", "Raw fax files (*.raw;*.fax;*.g3;*.g31d;*.g32d;*.g4;*.mr;*.mmr;*.001)"),
     .filterExtensions = {"raw", "fax", "g3", "g31d", "g32d", "g4", "mr", "mmr", "001"},
     .knownRank = 17,
     .knownExtensions = {"fax", "raw", "g3", "g31d", "g32d", "g4", "mh", "mr", "mmr", "001", "002"},
     .opening = FamilyOpening::kRawDetection,
     .reader = ReaderSlot::kRaw,
     .mimeType = "application/x-quillon-fax",
     .mimeGlobs = {"*.g4", "*.mmr", "*.g31d", "*.g32d"}},
    // No family: names that are never fax files, which the folder bar
    // leaves out. Opened anyway, they are read as raw data.
    {.kind = kKindNeverFax,
     .name = "not a fax file",
     .extensions = {"sys", "dll", "bat", "lnk", "txt", "zip", "rar", "db"},
     .opening = FamilyOpening::kRawDetection,
     .reader = ReaderSlot::kRaw},
};

// The row of `kind`; raw data's for a kind no row has.
const FaxFamily& FamilyOf(FaxFileKind kind);

// Families whose conversion may write one file per page.
bool CanSplitPages(FaxFileKind kind);

// The extensions of the File Open dialog's "Known fax files", in order.
std::vector<std::string_view> KnownFaxExtensions();

}  // namespace quillon
