// Rules about file names that the shell's commands follow: the File Open
// filter table, the Save As proposal and its extension check, and where
// the resolution dialog's positions come from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/TextMarks.h"

namespace quillon::shell {

struct FileFilter {
    std::string_view description;
    std::vector<std::string_view> extensions;  // empty: every file
};

// The File Open dialog's file types, in the order shown.
const std::vector<FileFilter>& OpenFileFilters();
// "*.tif;*.tiff", or "*.*" for every file.
std::string FilterPattern(const FileFilter& filter);

// The name Save As proposes: the path with every "." of the file name
// made "_"; the folders keep theirs.
std::string ProposedTiffName(const std::string& currentPath);

// The Save As dialog's file types, in the order shown: TIFF first, as
// before, then PDF; and the extension each adds to a name typed without one.
inline constexpr const char* kSaveTiffFilter = QT_TRANSLATE_NOOP("FileFilters", "Tiff Files (*.tif)");
inline constexpr const char* kSavePdfFilter = QT_TRANSLATE_NOOP("FileFilters", "PDF Files (*.pdf)");
const std::vector<std::string>& SaveAsFilters();
std::string DefaultSuffixOf(const std::string& filter);

enum class SaveAsCheck { kConvert, kNoExtension, kAlreadyTiff, kWrongExtension, kConvertToPdf };
// Checks a chosen output path; on kConvert (to TIFF) and kConvertToPdf
// `output` is the path to write. The extension is the file name's own: a
// dot in a folder's name is none. A TIFF file converts to PDF only,
// unless it is `turned`: its pages are then written anew, to TIFF as well.
SaveAsCheck CheckSaveAsPath(const std::string& chosen, int currentKind, std::string& output, bool turned = false);

inline constexpr const char* kNoExtensionText = QT_TRANSLATE_NOOP("Messages", "Unknown file format,cannot convert!");
inline constexpr const char* kNoExtensionCaption = QT_TRANSLATE_NOOP("Messages", "Conversion Failed");
inline constexpr const char* kAlreadyTiffText =
    QT_TRANSLATE_NOOP("Messages", "The file is already that format,no conversion needed!");
inline constexpr const char* kAlreadyTiffCaption = QT_TRANSLATE_NOOP("Messages", "No need to convert");

// List positions of the resolution dialog.
int HorizontalResolutionPosition(int xResolution);  // 200, 300, 400
int VerticalResolutionPosition(int yResolution);    // 100, 200, 300, 400
int HorizontalResolutionAt(int position);
int VerticalResolutionAt(int position);

}  // namespace quillon::shell
