#include "shell/MenuTables.h"

#include "shell/CommandIds.h"

namespace quillon::shell {

const std::vector<Menu>& MainMenus() {
    static const std::vector<Menu> kMenus = {
        {"&File",
         {{kCmdOpen, "&Open...\tCtrl+O"},
          {kCmdSaveAs, "Save &As..."},
          {kSeparator, ""},
          {kCmdPrint, "&Print...\tCtrl+P"},
          {kCmdPrintPreview, "Print Pre&view"},
          {kCmdPageSetup, "Pa&ge Setup..."},
          {kSeparator, ""},
          {kRecentFilesPopup, kRecentFilesTitle},
          {kSeparator, ""},
          {kCmdExit, "E&xit"}}},
        {"Image",
         {{kCmdPrevImage, "P&rev Image"},
          {kCmdNextImage, "N&ext Image"},
          {kCmdSlideShow, "&Slide Show"},
          {kSeparator, ""},
          {kCmdZoomIn, "Zoom &In"},
          {kCmdZoomOut, "Zoom &Out"},
          {kCmdZoomLevel, "Zoom ..."},
          {kSeparator, ""},
          {kCmdFlip, "F&lip"},
          {kCmdMirror, "&Mirror"},
          {kSeparator, ""},
          {kCmdProperties, "Properties"}}},
        {"&Page",
         {{kCmdPrevPage, "P&rev Page"},
          {kCmdNextPage, "N&ext Page"},
          {kCmdFirstPage, "F&irst Page"},
          {kCmdLastPage, "L&ast Page"},
          {kSeparator, ""},
          {kCmdPageNumber, "Page &Number"}}},
        {"&Settings",
         {{kCmdResolutions, "&Resolutions..."},
          {kCmdBitOrder, "&Bit order"},
          {kSeparator, ""},
          {kCmdAdvanced, "&Advanced"},
          {kSeparator, ""},
          {kCmdSlideInterval, "Slide Show &Interval"}}},
        {"&View",
         {{kCmdToolbar, "&Toolbar"},
          {kCmdStatusBar, "&Status Bar"},
          {kCmdFolderBar, "Fol&der Bar"},
          {kSeparator, ""},
          {kCmdSmallThumbnail, "Small Thumbnail"},
          {kCmdNormalThumbnail, "Normal Thumbnail"},
          {kCmdLargeThumbnail, "Large Thumbnail"},
          {kSeparator, ""},
          {kCmdGreyThumbnails, "&Grey-Level Thumbnails"}}},
        {"&Help", {{kCmdHelp, "Help &Contents\tF1"}, {kSeparator, ""}, {kCmdAbout, "&About Quillon..."}}},
    };
    return kMenus;
}

const Menu& PageViewContextMenu() {
    static const Menu kMenu = {"",
                               {{kCmdFirstPage, "First page"},
                                {kCmdLastPage, "Last page"},
                                {kCmdPrevPage, "Previous page"},
                                {kCmdNextPage, "Next page"},
                                {kCmdPageNumber, "Go to page number..."},
                                {kSeparator, ""},
                                {kCmdZoomIn, "Zoom in"},
                                {kCmdZoomOut, "Zoom out"},
                                {kCmdZoomLevel, "Zoom level..."},
                                {kSeparator, ""},
                                {kCmdProperties, "Fax properties"},
                                {kSeparator, ""},
                                {kCmdBitOrder, "Change &bitorder and reload fax"},
                                {kCmdAdvanced, "Change advance parameters"}}};
    return kMenu;
}

const std::vector<int>& MainToolbarButtons() {
    static const std::vector<int> kButtons = {
        kCmdOpen,     kCmdFolderBar, kCmdBitOrder,  kCmdAdvanced,  0,           kCmdZoomIn,
        kCmdZoomOut,  kCmdReversed,  0,             kCmdFlip,      kCmdMirror,  0,
        kCmdPrevImage, kCmdNextImage, 0,            kCmdPrevPage,  kCmdNextPage, kCmdFirstPage,
        kCmdLastPage, 0,             kCmdPageNumber, kCmdProperties, 0,         kCmdSlideShow,
        0,            kCmdPrint,     kCmdAbout,
    };
    return kButtons;
}

const std::vector<int>& PreviewToolbarButtons() {
    static const std::vector<int> kButtons = {kCmdClosePreview, kCmdPreviewPrev, kCmdPreviewNext};
    return kButtons;
}

const std::vector<Accelerator>& Accelerators() {
    static const std::vector<Accelerator> kKeys = {
        {"Ctrl+O", kCmdOpen}, {"Ctrl+P", kCmdPrint}, {"F1", kCmdHelp}, {"Ctrl+N", kCmdNew}};
    return kKeys;
}

}  // namespace quillon::shell
