/*
 * Answers from a FrameState snapshot whether a command can be used and whether it shows a check
 * mark. Both functions are pure switches over the id that keep nothing between calls, so the
 * answers are only as fresh as the state passed in. The thumbnail list and the page view exclude
 * each other, and most rules start from which of them is showing. Enabled and checked are decided
 * separately: a command may be checked while disabled.
 */
#include "shell/CommandStates.h"

#include "shell/CommandIds.h"

namespace quillon::shell {

namespace {

bool NextImageEnabled(const FrameState& s) {
    // folderIndex counts from 0 and is -1 for no file: with 5 files, positions 0 to 3 have a next
    // one and 4 has not.
    return !s.thumbnailsVisible && s.fileCount >= 1 && s.folderIndex >= 0 && s.folderIndex < s.fileCount - 1;
}

}  // namespace

bool IsCommandEnabled(int id, const FrameState& s) {
    const bool view = !s.thumbnailsVisible;
    switch (id) {
        case kCmdPrevImage: return view && s.fileCount >= 1 && s.folderIndex > 0;
        case kCmdNextImage: return NextImageEnabled(s);
        // The one image command here that stays enabled over the thumbnail list, provided a page
        // is held.
        case kCmdProperties: return s.hasImage || NextImageEnabled(s);
        case kCmdFlip:
        case kCmdMirror:
        case kCmdResolutions: return view && s.pageCount > 0;
        case kCmdSlideShow:
        case kCmdBitOrder:
        case kCmdAdvanced:
        // These need a listed file but not a page, so they stay enabled when the file shown yields
        // no image.
        case kCmdReversed: return view && s.folderIndex >= 0;
        case kCmdPrevPage:
        // Pages count from 0: of 3 pages, page 0 can only go forward, page 1 both ways and page 2
        // only back.
        case kCmdFirstPage: return view && s.pageCount >= 2 && s.currentPage > 0;
        case kCmdNextPage:
        case kCmdLastPage: return view && s.pageCount >= 2 && s.currentPage < s.pageCount - 1;
        case kCmdPageNumber: return view && s.pageCount >= 2;
        // The limits are exclusive: at exactly 4.0 zooming in is off, and at 0.01 zooming out is.
        case kCmdZoomIn: return view && s.zoom < 4.0f && s.hasImage;
        case kCmdZoomOut: return view && s.zoom > 0.01f && s.hasImage;
        case kCmdZoomLevel:
        case kCmdFitPage:
        case kCmdFitWidth:
        case kCmdActualSize:
        case kCmdZoom100:
        case kCmdRotateLeft:
        case kCmdRotateRight: return view && s.hasImage;
        // The preview has its own page range and does not depend on whether the thumbnails are
        // showing.
        case kCmdPreviewPrev: return s.previewVisible && s.previewPage > s.previewFirstPage;
        case kCmdPreviewNext: return s.previewVisible && s.previewPage < s.previewLastPage;
        case kCmdPreviewFit:
        case kCmdPreviewActualSize: return s.previewVisible;
        case kCmdSmallThumbnail:
        case kCmdNormalThumbnail:
        case kCmdLargeThumbnail: return s.thumbnailsVisible && s.fileCount >= 1;
        // An id without a case is enabled, so a new command that depends on the state needs a case
        // above.
        default: return true;
    }
}

bool IsCommandChecked(int id, const FrameState& s) {
    switch (id) {
        case kCmdSlideShow: return s.slideShowRunning;
        case kCmdToolbar: return s.toolbarShown;
        case kCmdStatusBar: return s.statusBarShown;
        case kCmdFolderBar: return s.thumbnailsVisible;
        case kCmdPreviewFit: return s.previewVisible && !s.previewActualSize;
        case kCmdPreviewActualSize: return s.previewVisible && s.previewActualSize;
        case kCmdFitPage:
        case kCmdFitWidth:
        // No command has id 0, so a fitCommand of 0 leaves all three unchecked.
        case kCmdActualSize: return id == s.fitCommand;
        case kCmdGreyThumbnails: return s.greyThumbnails;
        case kCmdSmallThumbnail:
        case kCmdNormalThumbnail:
        case kCmdLargeThumbnail:
            // 0 stands for the small size, so one of the three is checked even before a size is
            // chosen.
            return id == (s.thumbnailSizeCommand == 0 ? kCmdSmallThumbnail : s.thumbnailSizeCommand);
        default: return false;
    }
}

}  // namespace quillon::shell
