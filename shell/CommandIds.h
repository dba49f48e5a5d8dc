// The command ids of the menus, toolbars and accelerators, and the ids of
// the strings and icons the shell uses. The numbers are fixed: menus,
// string table and command states all go by them.
#pragma once

namespace quillon::shell {

enum CommandId : int {
    kCmdNew = 57600,  // Ctrl+N: does nothing
    kCmdOpen = 57601,
    kCmdSaveAs = 57604,
    kCmdPageSetup = 57605,
    kCmdPrint = 57607,
    kCmdPrintPreview = 57609,
    kCmdRecentFirst = 57616,
    kCmdRecentLast = 57631,
    kCmdAbout = 57664,
    kCmdExit = 57665,
    kCmdToolbar = 59392,
    kCmdStatusBar = 59393,

    kCmdZoomIn = 32772,
    kCmdZoomOut = 32773,
    kCmdPrevPage = 32778,
    kCmdNextPage = 32779,
    kCmdFirstPage = 32780,
    kCmdLastPage = 32781,
    kCmdProperties = 32782,
    kCmdPrevImage = 32783,
    kCmdNextImage = 32784,
    kCmdFolderBar = 32785,
    kCmdSlideShow = 32793,
    kCmdClosePreview = 32794,
    kCmdPreviewPrev = 32795,
    kCmdPreviewNext = 32796,
    kCmdHelp = 32800,
    kCmdPageNumber = 32802,
    kCmdSlideInterval = 32804,
    kCmdResolutions = 32806,
    kCmdBitOrder = 32807,
    kCmdAdvanced = 32808,
    kCmdFlip = 32810,
    kCmdMirror = 32811,
    kCmdZoomLevel = 32816,
    kCmdReversed = 32822,
    kCmdNormalThumbnail = 32823,
    kCmdLargeThumbnail = 32825,
    kCmdSmallThumbnail = 32826,
    // The print preview's zoom: the whole sheet, or its size on paper.
    kCmdPreviewFit = 32860,
    kCmdPreviewActualSize = 32861,

    // The zooms that follow the window and the screen.
    kCmdFitPage = 32850,
    kCmdFitWidth = 32851,
    kCmdActualSize = 32852,
    kCmdZoom100 = 32853,
    // Quarter turns of the open document, numbered apart from the rest.
    kCmdRotateLeft = 32840,
    kCmdRotateRight = 32841,
    kCmdGreyThumbnails = 32870,
};

// Strings that are not command prompts.
inline constexpr int kStrTitle = 128;
inline constexpr int kStrReady = 57345;
inline constexpr int kStrOpenThisDocument = 61402;

// Private notifications of the child windows, as numbered by the platform's
// first application message (32768) plus 3 to 6.
inline constexpr int kNotifyFolderSelected = 32771;
inline constexpr int kNotifyThumbChanged = 32772;
inline constexpr int kNotifyThumbOpen = 32773;
inline constexpr int kNotifyBackToFolders = 32774;

// The slide show's timer.
inline constexpr int kSlideShowTimer = 2;

}  // namespace quillon::shell
