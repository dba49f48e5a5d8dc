// Rules about file names that the shell's commands follow: the File Open
// filter table, the Save As proposal and its extension check, and where
// the resolution dialog's positions come from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

enum class SaveAsCheck { kConvert, kNoExtension, kAlreadyTiff, kWrongExtension };
// Checks a chosen output path; on kConvert `output` is the path to write.
// The extension is the file name's own: a dot in a folder's name is none.
SaveAsCheck CheckSaveAsPath(const std::string& chosen, int currentKind, std::string& output);

inline constexpr const char* kNoExtensionText = "Unknown file format,cannot convert!";
inline constexpr const char* kNoExtensionCaption = "Conversion Failed";
inline constexpr const char* kAlreadyTiffText = "The file is already that format,no conversion needed!";
inline constexpr const char* kAlreadyTiffCaption = "No need to convert";

// List positions of the resolution dialog.
int HorizontalResolutionPosition(int xResolution);  // 200, 300, 400
int VerticalResolutionPosition(int yResolution);    // 100, 200, 300, 400
int HorizontalResolutionAt(int position);
int VerticalResolutionAt(int position);

}  // namespace quillon::shell
