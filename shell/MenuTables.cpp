/*
 * Supplies the contents of the menus, toolbars and key bindings as constant tables that hold no
 * behaviour. Each function builds its table on the first call and hands out a reference to that
 * same object from then on. The tables are tied together only by command ids: a command may have a
 * row in several of them, each row with its own wording or none. Menu texts are marked for
 * translation here but stay in the source language, so whoever shows them must look them up under
 * the context "Menus".
 */
#include "shell/MenuTables.h"

#include "shell/CommandIds.h"
#include "shell/TextMarks.h"

namespace quillon::shell {

// Items come in display order under each title, and the menus in the order of the bar. A row's id
// says how to read it: kSeparator and kRecentFilesPopup are tested for first, since neither is a
// command, so no command may take the values 0 or -1.
const std::vector<Menu>& MainMenus() {
    // The string views in the rows own nothing; they stay valid because they point at literals, so
    // a text built at run time must not be put here. QT_TRANSLATE_NOOP leaves its literal
    // unchanged, and the whole literal, with "&" and "\tCtrl+O", is the key of the translation:
    // moving just the "&" loses the existing one. The recent-files title comes from the header and
    // brings the mnemonic F with it, so other File items need another letter.
    static const std::vector<Menu> kMenus = {
        {QT_TRANSLATE_NOOP("Menus", "&File"),
         {{kCmdOpen, QT_TRANSLATE_NOOP("Menus", "&Open...\tCtrl+O")},
          {kCmdSaveAs, QT_TRANSLATE_NOOP("Menus", "Save &As...")},
          {kSeparator, ""},
          {kCmdPrint, QT_TRANSLATE_NOOP("Menus", "&Print...\tCtrl+P")},
          {kCmdPrintPreview, QT_TRANSLATE_NOOP("Menus", "Print Pre&view")},
          {kCmdPageSetup, QT_TRANSLATE_NOOP("Menus", "Pa&ge Setup...")},
          {kSeparator, ""},
          {kRecentFilesPopup, kRecentFilesTitle},
          {kSeparator, ""},
          {kCmdExit, QT_TRANSLATE_NOOP("Menus", "E&xit")}}},
        {QT_TRANSLATE_NOOP("Menus", "Image"),
         {{kCmdPrevImage, QT_TRANSLATE_NOOP("Menus", "P&rev Image")},
          {kCmdNextImage, QT_TRANSLATE_NOOP("Menus", "N&ext Image")},
          {kCmdSlideShow, QT_TRANSLATE_NOOP("Menus", "&Slide Show")},
          {kSeparator, ""},
          {kCmdZoomIn, QT_TRANSLATE_NOOP("Menus", "Zoom &In")},
          {kCmdZoomOut, QT_TRANSLATE_NOOP("Menus", "Zoom &Out")},
          {kCmdZoomLevel, QT_TRANSLATE_NOOP("Menus", "Zoom ...")},
          {kSeparator, ""},
          {kCmdFlip, QT_TRANSLATE_NOOP("Menus", "F&lip")},
          {kCmdMirror, QT_TRANSLATE_NOOP("Menus", "&Mirror")},
          {kSeparator, ""},
          {kCmdRotateLeft, QT_TRANSLATE_NOOP("Menus", "Rotate Le&ft for all pages\tCtrl+L")},
          {kCmdRotateRight, QT_TRANSLATE_NOOP("Menus", "Rotate Ri&ght for all pages\tCtrl+R")},
          {kSeparator, ""},
          {kCmdProperties, QT_TRANSLATE_NOOP("Menus", "Properties")}}},
        {QT_TRANSLATE_NOOP("Menus", "&Page"),
         {{kCmdPrevPage, QT_TRANSLATE_NOOP("Menus", "P&rev Page")},
          {kCmdNextPage, QT_TRANSLATE_NOOP("Menus", "N&ext Page")},
          {kCmdFirstPage, QT_TRANSLATE_NOOP("Menus", "F&irst Page")},
          {kCmdLastPage, QT_TRANSLATE_NOOP("Menus", "L&ast Page")},
          {kSeparator, ""},
          {kCmdPageNumber, QT_TRANSLATE_NOOP("Menus", "Page &Number")}}},
        {QT_TRANSLATE_NOOP("Menus", "&Settings"),
         {{kCmdResolutions, QT_TRANSLATE_NOOP("Menus", "&Resolutions...")},
          {kCmdBitOrder, QT_TRANSLATE_NOOP("Menus", "&Bit order")},
          {kSeparator, ""},
          {kCmdAdvanced, QT_TRANSLATE_NOOP("Menus", "&Advanced")},
          {kSeparator, ""},
          {kCmdSlideInterval, QT_TRANSLATE_NOOP("Menus", "Slide Show &Interval")}}},
        {QT_TRANSLATE_NOOP("Menus", "&View"),
         {{kCmdToolbar, QT_TRANSLATE_NOOP("Menus", "&Toolbar")},
          {kCmdStatusBar, QT_TRANSLATE_NOOP("Menus", "&Status Bar")},
          {kCmdFolderBar, QT_TRANSLATE_NOOP("Menus", "Fol&der Bar")},
          {kSeparator, ""},
          {kCmdSmallThumbnail, QT_TRANSLATE_NOOP("Menus", "Small Thumbnail")},
          {kCmdNormalThumbnail, QT_TRANSLATE_NOOP("Menus", "Normal Thumbnail")},
          {kCmdLargeThumbnail, QT_TRANSLATE_NOOP("Menus", "Large Thumbnail")},
          {kSeparator, ""},
          {kCmdGreyThumbnails, QT_TRANSLATE_NOOP("Menus", "&Grey-Level Thumbnails")},
          {kSeparator, ""},
          {kCmdFitPage, QT_TRANSLATE_NOOP("Menus", "Fit &Page\tCtrl+2")},
          {kCmdFitWidth, QT_TRANSLATE_NOOP("Menus", "Fit &Width\tCtrl+3")},
          {kCmdActualSize, QT_TRANSLATE_NOOP("Menus", "Ac&tual Size\tCtrl+1")},
          {kCmdZoom100, QT_TRANSLATE_NOOP("Menus", "&Zoom 100 %\tCtrl+0")}}},
        {QT_TRANSLATE_NOOP("Menus", "&Help"),
         {{kCmdHelp, QT_TRANSLATE_NOOP("Menus", "Help &Contents\tF1")},
          {kSeparator, ""},
          {kCmdAbout, QT_TRANSLATE_NOOP("Menus", "&About Quillon...")}}},
    };
    return kMenus;
}

// Each command here also stands in MainMenus(), but under a text of its own: kCmdPrevPage is
// "P&rev Page" there and "Previous page" here. The two are translated separately, so rewording one
// leaves the other as it was.
const Menu& PageViewContextMenu() {
    static const Menu kMenu = {"",
                               {{kCmdFirstPage, QT_TRANSLATE_NOOP("Menus", "First page")},
                                {kCmdLastPage, QT_TRANSLATE_NOOP("Menus", "Last page")},
                                {kCmdPrevPage, QT_TRANSLATE_NOOP("Menus", "Previous page")},
                                {kCmdNextPage, QT_TRANSLATE_NOOP("Menus", "Next page")},
                                {kCmdPageNumber, QT_TRANSLATE_NOOP("Menus", "Go to page number...")},
                                {kSeparator, ""},
                                {kCmdZoomIn, QT_TRANSLATE_NOOP("Menus", "Zoom in")},
                                {kCmdZoomOut, QT_TRANSLATE_NOOP("Menus", "Zoom out")},
                                {kCmdZoomLevel, QT_TRANSLATE_NOOP("Menus", "Zoom level...")},
                                {kSeparator, ""},
                                {kCmdProperties, QT_TRANSLATE_NOOP("Menus", "Fax properties")},
                                {kSeparator, ""},
                                {kCmdBitOrder, QT_TRANSLATE_NOOP("Menus", "Change &bitorder and reload fax")},
                                {kCmdAdvanced, QT_TRANSLATE_NOOP("Menus", "Change advance parameters")}}};
    return kMenu;
}

// The rows are bare ids, so a button's caption and picture must come from elsewhere. kCmdReversed
// is in none of the menu tables and has no text there to borrow.
const std::vector<int>& MainToolbarButtons() {
    // Separators take up places in the vector, so an index is not a button number: the 0 at index
    // 4 puts kCmdZoomIn, the fifth button, at index 5. Code that counts buttons has to skip the
    // zeros.
    static const std::vector<int> kButtons = {
        kCmdOpen,
        kCmdFolderBar,
        kCmdBitOrder,
        kCmdAdvanced,
        0,
        kCmdZoomIn,
        kCmdZoomOut,
        kCmdFitPage,
        kCmdFitWidth,
        kCmdActualSize,
        kCmdReversed,
        0,
        kCmdFlip,
        kCmdMirror,
        0,
        kCmdPrevImage,
        kCmdNextImage,
        0,
        kCmdPrevPage,
        kCmdNextPage,
        kCmdFirstPage,
        kCmdLastPage,
        0,
        kCmdPageNumber,
        kCmdProperties,
        0,
        kCmdSlideShow,
        0,
        kCmdPrint,
        kCmdAbout,
        // The quarter turns, last: their images close the strip.
        0,
        kCmdRotateLeft,
        kCmdRotateRight,
    };
    return kButtons;
}

// The value -1 means the page field only in this table; in a menu the same number is the
// recent-files popup. An id must therefore be read by the rules of the table it came from.
// kCmdPrint is the same command as in the File menu and the main toolbar.
const std::vector<int>& PreviewToolbarButtons() {
    static const std::vector<int> kButtons = {kCmdClosePreview,
                                              kCmdPreviewPrev,
                                              kCmdPreviewNext,
                                              kPreviewPageField,
                                              0,
                                              kCmdPreviewFit,
                                              kCmdPreviewActualSize,
                                              0,
                                              kCmdPrint};
    return kButtons;
}

// Nothing links these keys to the shortcuts written in the menu texts. Moving kCmdOpen off Ctrl+O
// means changing both its row here and the "\tCtrl+O" in MainMenus(), or the menu will name the
// wrong key.
const std::vector<Accelerator>& Accelerators() {
    // The key texts are not marked for translation, as they name keys rather than words to show.
    // Give each key one row: Qt treats a shortcut bound twice in the same context as ambiguous and
    // triggers neither. Ctrl+N is the one row whose command has no menu item or button in these
    // tables.
    static const std::vector<Accelerator> kKeys = {{"Ctrl+O", kCmdOpen},       {"Ctrl+P", kCmdPrint},
                                                   {"F1", kCmdHelp},           {"Ctrl+N", kCmdNew},
                                                   {"Ctrl+L", kCmdRotateLeft}, {"Ctrl+R", kCmdRotateRight}};
    return kKeys;
}

}  // namespace quillon::shell
