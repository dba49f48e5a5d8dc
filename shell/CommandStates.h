// Which commands are enabled and checked, as a function of the frame's
// state. The frame brings every menu and toolbar up to date from this
// after each burst of input.
#pragma once

namespace quillon::shell {

struct FrameState {
    bool thumbnailsVisible = true;  // the folder bar's thumbnail list is showing
    int fileCount = 0;              // files listed in the folder bar
    int folderIndex = -1;           // position of the file shown in that listing
    int pageCount = 0;              // pages of the view document
    int currentPage = 0;
    bool hasImage = false;  // the view document holds a page
    float zoom = 1.0f;
    int fitCommand = 0;  // the zoom that follows the window or screen: a fit command, or 0
    bool slideShowRunning = false;
    // The print preview.
    bool previewVisible = false;
    int previewPage = 0;
    int previewFirstPage = 0;
    int previewLastPage = 0;
    bool previewActualSize = false;  // the sheet at its size on paper, not fitted
    // Bars and thumbnail size.
    bool toolbarShown = true;
    bool statusBarShown = true;
    bool greyThumbnails = false;   // thumbnails in grey levels rather than "black wins"
    int thumbnailSizeCommand = 0;  // the checked one of the three size commands (0: the small one)
};

bool IsCommandEnabled(int id, const FrameState& state);
// Checked: the slide show while it runs, the shown bars, the folder bar
// while it is the client, the chosen thumbnail size, the chosen fit.
bool IsCommandChecked(int id, const FrameState& state);

}  // namespace quillon::shell
