#include "shell/StringTable.h"

#include <algorithm>
#include <iterator>

#include "shell/CommandIds.h"

namespace quillon::shell {

namespace {

struct Entry {
    int id;
    std::string_view text;
};

// The texts are the program's own, kept as they stand.
constexpr Entry kStrings[] = {
    {kStrTitle, "Quillon"},
    {kStrReady, "Ready"},
    {kStrOpenThisDocument, "Open this document"},
    {kCmdOpen, "Open an existing Fax document\nOpen your fax file"},
    {kCmdSaveAs, "Convert fax to TIFF\nConvert fax"},
    {kCmdPrint, "Print the active document\nPrint"},
    {kCmdPrintPreview, "Display full pages\nPrint Preview"},
    {kCmdPageSetup, "Change the printing options\nPage Setup"},
    {kCmdExit, "Quit the application; prompts to save documents\nExit"},
    {kCmdPrevImage, "Change to previous Image\nPrevious Image"},
    {kCmdNextImage, "Change to next image\nNext Image"},
    {kCmdSlideShow, "Slide show images\nslide show images"},
    {kCmdZoomIn, "Zoom in\nZoom in"},
    {kCmdZoomOut, "Zoom out\nZoom out"},
    {kCmdZoomLevel, "Zoom ... \nzoom ..."},
    {kCmdFlip, "Flip fax image\nFlip fax image"},
    {kCmdMirror, "Mirror fax image\nMirror fax image"},
    {kCmdReversed, "Show reversed image \nshow reversed image"},
    {kCmdProperties, "Show Page properties\nPage properties"},
    {kCmdPrevPage, "Change to previous page\nPrevious page"},
    {kCmdNextPage, "Change to next page\nNext page"},
    {kCmdFirstPage, "Change to first page\nFirst page"},
    {kCmdLastPage, "Change to Last page\nLast page"},
    {kCmdPageNumber, "Go to the appointed page\ngo to the appointed page "},
    {kCmdResolutions, "Modify horizontal resolution and/or vertical resolution\nModify resolutions "},
    {kCmdBitOrder, "Modify bit order to try again\nModify bit order to try again"},
    {kCmdAdvanced, "Set advanced control parameters to try again\nSet advanced control parameters to try again"},
    {kCmdSlideInterval, "Set Slide Show Interval\nSet Slide Show Interval"},
    {kCmdToolbar, "Show or hide the toolbar\nToggle ToolBar"},
    {kCmdStatusBar, "Show or hide the status bar\nToggle StatusBar"},
    {kCmdFolderBar, "Show or hide the folder bar\nToggle Folder Bar"},
    {kCmdSmallThumbnail, "View fax in small thumbnail\nView fax in small thumbnail"},
    {kCmdNormalThumbnail, "View fax in normal thumbnail\nView fax in normal thumbnail"},
    {kCmdLargeThumbnail, "View fax in large thumbnail\nView fax in large thumbnail"},
    {kCmdGreyThumbnails, "Draw thumbnails in grey levels, so that small text stays readable\nGrey-level thumbnails"},
    {kCmdClosePreview, "Close print preview\nClose print preview"},
    {kCmdPreviewPrev, "Print preview prevoius page\nPrint preview prevoius page"},
    {kCmdPreviewNext, "Print preview next page\nPrint preview next page"},
    {kCmdHelp, "Open Help Contents\nHelp contents"},
    {kCmdAbout, "Display program information, version number and copyright\nAbout"},
};

}  // namespace

std::string_view StringFor(int id) {
    // The recent-file items share one string.
    if (id >= kCmdRecentFirst && id <= kCmdRecentLast) id = kStrOpenThisDocument;
    const auto it = std::find_if(std::begin(kStrings), std::end(kStrings), [id](const Entry& e) { return e.id == id; });
    return it == std::end(kStrings) ? std::string_view{} : it->text;
}

std::string PromptFor(int id) {
    const std::string_view text = StringFor(id);
    return std::string(text.substr(0, text.find('\n')));
}

std::string ToolTipFor(int id) {
    const std::string_view text = StringFor(id);
    const size_t br = text.find('\n');
    if (br == std::string_view::npos) return {};
    return std::string(text.substr(br + 1, 79));
}

}  // namespace quillon::shell
