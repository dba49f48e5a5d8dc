/*
 * Looks up the shell's texts by id and splits them into status-bar prompt and tool tip. StringFor
 * finds the whole entry in a constant table; PromptFor and ToolTipFor both start from it and cut
 * at the first line break. Commands and plain strings share one id space. The table holds only the
 * English source texts: shell/Translation.cpp passes the whole entry, break included, to Qt as the
 * key of its translation and cuts the result itself, so changing a text here loses its translation
 * until the translation files follow.
 */
#include "shell/StringTable.h"

#include <algorithm>
#include <iterator>

#include "shell/CommandIds.h"
#include "shell/TextMarks.h"

namespace quillon::shell {

namespace {

// The view points into a string literal, so it lasts as long as the program and can be handed out
// without copying. An id should occur once, as the lookup stops at the first match and a later
// duplicate is not reached.
struct Entry {
    int id;
    std::string_view text;
};

// The texts are the program's own, kept as they stand.
constexpr Entry kStrings[] = {
    {kStrTitle, QT_TRANSLATE_NOOP("Strings", "Quillon")},
    {kStrReady, QT_TRANSLATE_NOOP("Strings", "Ready")},
    {kStrOpenThisDocument, QT_TRANSLATE_NOOP("Strings", "Open this document")},
    {kCmdOpen, QT_TRANSLATE_NOOP("Strings", "Open an existing Fax document\nOpen your fax file")},
    {kCmdSaveAs, QT_TRANSLATE_NOOP("Strings", "Convert fax to TIFF\nConvert fax")},
    {kCmdPrint, QT_TRANSLATE_NOOP("Strings", "Print the active document\nPrint")},
    {kCmdPrintPreview, QT_TRANSLATE_NOOP("Strings", "Display full pages\nPrint Preview")},
    {kCmdPageSetup, QT_TRANSLATE_NOOP("Strings", "Change the printing options\nPage Setup")},
    {kCmdExit, QT_TRANSLATE_NOOP("Strings", "Quit the application; prompts to save documents\nExit")},
    {kCmdPrevImage, QT_TRANSLATE_NOOP("Strings", "Change to previous Image\nPrevious Image")},
    {kCmdNextImage, QT_TRANSLATE_NOOP("Strings", "Change to next image\nNext Image")},
    {kCmdSlideShow, QT_TRANSLATE_NOOP("Strings", "Slide show images\nslide show images")},
    {kCmdZoomIn, QT_TRANSLATE_NOOP("Strings", "Zoom in\nZoom in")},
    {kCmdZoomOut, QT_TRANSLATE_NOOP("Strings", "Zoom out\nZoom out")},
    {kCmdZoomLevel, QT_TRANSLATE_NOOP("Strings", "Zoom ... \nzoom ...")},
    {kCmdFlip, QT_TRANSLATE_NOOP("Strings", "Flip fax image\nFlip fax image")},
    {kCmdMirror, QT_TRANSLATE_NOOP("Strings", "Mirror fax image\nMirror fax image")},
    {kCmdRotateLeft, QT_TRANSLATE_NOOP("Strings", "Turn every page a quarter turn to the left\nRotate left")},
    {kCmdRotateRight, QT_TRANSLATE_NOOP("Strings", "Turn every page a quarter turn to the right\nRotate right")},
    {kCmdReversed, QT_TRANSLATE_NOOP("Strings", "Show reversed image \nshow reversed image")},
    {kCmdProperties, QT_TRANSLATE_NOOP("Strings", "Show Page properties\nPage properties")},
    {kCmdPrevPage, QT_TRANSLATE_NOOP("Strings", "Change to previous page\nPrevious page")},
    {kCmdNextPage, QT_TRANSLATE_NOOP("Strings", "Change to next page\nNext page")},
    {kCmdFirstPage, QT_TRANSLATE_NOOP("Strings", "Change to first page\nFirst page")},
    {kCmdLastPage, QT_TRANSLATE_NOOP("Strings", "Change to Last page\nLast page")},
    {kCmdPageNumber, QT_TRANSLATE_NOOP("Strings", "Go to the appointed page\ngo to the appointed page ")},
    {kCmdResolutions,
     QT_TRANSLATE_NOOP("Strings", "Modify horizontal resolution and/or vertical resolution\nModify resolutions ")},
    {kCmdBitOrder, QT_TRANSLATE_NOOP("Strings", "Modify bit order to try again\nModify bit order to try again")},
    {kCmdAdvanced,
     QT_TRANSLATE_NOOP("Strings",
                       "Set advanced control parameters to try again\nSet advanced control parameters to try again")},
    {kCmdSlideInterval, QT_TRANSLATE_NOOP("Strings", "Set Slide Show Interval\nSet Slide Show Interval")},
    {kCmdToolbar, QT_TRANSLATE_NOOP("Strings", "Show or hide the toolbar\nToggle ToolBar")},
    {kCmdStatusBar, QT_TRANSLATE_NOOP("Strings", "Show or hide the status bar\nToggle StatusBar")},
    {kCmdFolderBar, QT_TRANSLATE_NOOP("Strings", "Show or hide the folder bar\nToggle Folder Bar")},
    {kCmdSmallThumbnail, QT_TRANSLATE_NOOP("Strings", "View fax in small thumbnail\nView fax in small thumbnail")},
    {kCmdNormalThumbnail, QT_TRANSLATE_NOOP("Strings", "View fax in normal thumbnail\nView fax in normal thumbnail")},
    {kCmdLargeThumbnail, QT_TRANSLATE_NOOP("Strings", "View fax in large thumbnail\nView fax in large thumbnail")},
    {kCmdGreyThumbnails,
     QT_TRANSLATE_NOOP("Strings",
                       "Draw thumbnails in grey levels, so that small text stays readable\nGrey-level thumbnails")},
    {kCmdFitPage, QT_TRANSLATE_NOOP("Strings", "Zoom so that the whole page shows in the window\nFit page")},
    {kCmdFitWidth, QT_TRANSLATE_NOOP("Strings", "Zoom so that the page fills the window's width\nFit width")},
    {kCmdActualSize, QT_TRANSLATE_NOOP("Strings", "Show the page at its paper size on this screen\nActual size")},
    {kCmdZoom100, QT_TRANSLATE_NOOP("Strings", "Zoom to 100 %\nZoom 100 %")},
    {kCmdClosePreview, QT_TRANSLATE_NOOP("Strings", "Close print preview\nClose print preview")},
    {kCmdPreviewPrev, QT_TRANSLATE_NOOP("Strings", "Print preview prevoius page\nPrint preview prevoius page")},
    {kCmdPreviewNext, QT_TRANSLATE_NOOP("Strings", "Print preview next page\nPrint preview next page")},
    {kCmdPreviewFit, QT_TRANSLATE_NOOP("Strings", "Show the whole sheet in the window\nFit page")},
    {kCmdPreviewActualSize, QT_TRANSLATE_NOOP("Strings", "Show the sheet at the size it has on paper\nActual size")},
    {kCmdHelp, QT_TRANSLATE_NOOP("Strings", "Open Help Contents\nHelp contents")},
    {kCmdAbout, QT_TRANSLATE_NOOP("Strings", "Display program information, version number and copyright\nAbout")},
};

}  // namespace

std::string_view StringFor(int id) {
    // The recent-file items share one string.
    if (id >= kCmdRecentFirst && id <= kCmdRecentLast) id = kStrOpenThisDocument;
    // The scan runs from the top of the table, so entries need no sorted order. An id without an
    // entry ends in an empty view, not an error, which in turn gives an empty prompt and an empty
    // tool tip.
    const auto it = std::find_if(std::begin(kStrings), std::end(kStrings), [id](const Entry& e) { return e.id == id; });
    return it == std::end(kStrings) ? std::string_view{} : it->text;
}

std::string PromptFor(int id) {
    const std::string_view text = StringFor(id);
    // With no line break, find returns npos and substr takes the whole text: kStrReady gives
    // "Ready", while kCmdOpen stops after "Open an existing Fax document". A space before the
    // break stays, as in the text of kCmdZoomLevel.
    return std::string(text.substr(0, text.find('\n')));
}

std::string ToolTipFor(int id) {
    const std::string_view text = StringFor(id);
    const size_t br = text.find('\n');
    // Must come before the cut: npos + 1 wraps round to 0, and the whole prompt would appear as
    // the tool tip. The recent-file items take this way, since their shared string has no break.
    if (br == std::string_view::npos) return {};
    // br + 1 is at most the text's length, so substr stays in range even when the break is the
    // last character; the tip is then empty. The 79 counts chars, and the same limit stands in
    // shell/Translation.cpp as kToolTipLength for translated tips, so the two should change
    // together.
    return std::string(text.substr(br + 1, 79));
}

}  // namespace quillon::shell
