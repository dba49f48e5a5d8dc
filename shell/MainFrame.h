// The program's one top-level window: menu bar, toolbars, status bar, and
// a client that is either the folder bar or the page view. It owns the
// application state the commands work on and both fax documents (one
// behind the page view, one for printing).
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QMarginsF>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "container/ScratchFolder.h"
#include "dialogs/PropertiesSheet.h"
#include "dialogs/SettingsDialogs.h"
#include "document/FaxDocument.h"
#include "folderbar/ThumbnailRules.h"
#include "platform/PageBitmap.h"
#include "shell/CommandStates.h"
#include "shell/FolderBarSettings.h"
#include "shell/RecentFileList.h"
#include "shell/ViewRules.h"

class QAction;
class QMenu;
class QPainter;
class QPrinter;
class QToolBar;

namespace quillon::folderbar {
class FolderBar;
}

namespace quillon::shell {

class PageView;
class PrintPreview;
struct PrintSheet;
class StatusFields;

class MainFrame : public QMainWindow {
    Q_OBJECT
public:
    // `store` keeps the recent-file list between runs.
    explicit MainFrame(std::unique_ptr<SettingsStore> store, QWidget* parent = nullptr);
    ~MainFrame() override;

    // Opens a file and shows its first page; every route to the page view
    // comes through here.
    int OpenInView(const std::string& path);
    // Lists the folder in the folder bar: through the tree where it shows
    // the folder, directly where it does not (hidden folders).
    void OpenFolder(const std::string& path);
    void ShowPage();
    void ShowPageView();
    void ShowFolderBar();
    // Shown maximised; where the window manager does not maximise, the
    // window still takes most of the screen rather than its minimum size.
    void ShowMaximizedOrLarge();
    // Runs a command as its menu item or button would.
    void RunCommand(int id);
    // Brings every menu item and toolbar button up to date (the frame does
    // this after each burst of input).
    void UpdateCommandStates();

    // For tests and the other parts of the shell.
    QAction* Action(int id) const;
    FrameState State() const;
    PageView* pageView() const { return pageView_; }
    FaxDocument& viewDocument() { return viewDocument_; }
    RecentFileList& recentFiles() { return recent_; }
    QMenu* recentFilesMenu() const { return recentMenu_; }
    StatusFields* statusFields() const { return status_; }
    folderbar::FolderBar* folderBar() const { return folderBar_; }

    // Printing: the file shown in the page view, or while the folder bar
    // shows, the file of the thumbnail last pointed at.
    bool PreparePrintDocument();
    // Draws page `index` of the prepared file; false when there is none.
    bool PrintPage(QPainter& painter, QPrinter& printer, int index);
    // The same for a device of `sheet`'s geometry (the preview's sheet).
    bool PrintPage(QPainter& painter, const PrintSheet& sheet, int index);
    // Prints pages `from` to `to` (1-based) of the prepared file.
    void PrintPages(QPrinter& printer, int from, int to);
    QPrinter& printer() { return *printer_; }
    PrintPreview* preview() const { return preview_; }

    // Folder bar notifications.
    void OnFolderSelected(const std::string& folder);
    // The folder listed when the program last ran, if it is still there.
    void OpenLastFolder();
    void OnThumbChanged(int index);
    void OnThumbOpen(int index);

    // The application state.
    int viewMode = 0;  // 0: folder bar, 1: page view
    bool previewActive = false;
    std::string currentPath;
    FaxFileKind currentKind = kKindRaw;
    int currentPage = 0;
    float zoom = 1.0f;
    // A fit chosen stays for the run: every page and file shown, and every
    // change of the window's size, zooms to it, until a zoom by number.
    FitMode fitMode = FitMode::kNone;
    // The open document's quarter turn, clockwise in degrees (0, 90, 180,
    // 270): one for the whole document, so every page shows turned by it,
    // Save As writes every page turned by it, and it stays while the pages
    // change. Another file opened starts at 0 again; the same file
    // reloaded (a settings dialog) keeps it.
    int rotation = 0;
    platform::RasterOp rasterOp = platform::RasterOp::kPlainCopy;
    std::string folderPath;
    std::vector<std::string> fileNames;
    folderbar::SummaryList summaries;
    int folderIndex = -1;
    int slideInterval = 2000;
    bool slideShowRunning = false;
    std::string printPath;
    FaxFileKind printKind = kKindRaw;
    int printPageCount = 0;
    int printRotation = 0;  // the view's rotation when the file in view is the one printed

    // The settings dialogs (tests answer for the user through their own).
    std::unique_ptr<dialogs::SettingsDialogs> dialogs = std::make_unique<dialogs::SettingsDialogs>();
    // Choose what the file dialogs would (tests set them; empty: ask the user).
    std::function<std::string(const std::string& proposed)> chooseSaveName;
    std::function<std::string()> chooseOpenName;
    // Shows the properties sheet (tests record the values instead).
    std::function<void(const dialogs::PropertiesValues&)> showProperties;
    // Shows one of the two Save As message boxes (tests record them instead).
    std::function<void(const char* caption, const char* text)> showMessage;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildActions();
    void BuildMenus();
    void BuildToolbars();
    void BuildClients();
    void RegisterHandlers();
    QMenu* BuildMenu(const struct Menu& menu, QWidget* parent);
    QMenu* BuildContextMenu(const struct Menu& menu);
    void ScheduleCommandStateUpdate();
    void SetTitle(const std::string& text);
    void RefreshStatus(int page, int pageCount, int width, int height, int bitsPerPixel, int coding, float zoom);
    void RefreshViewStatus();
    // Lays the page out from its top left, or keeping the page's point
    // under `keep` where it is; a fit first works out its zoom.
    void LayOutView(std::optional<QPoint> keep = std::nullopt);
    void RebuildRecentMenu();
    void SaveRecentFiles();
    void OpenRecent(int id);
    void MoveToPage(int page);
    void MoveToFile(int index);
    bool BrowsingOwnFolder() const { return folderPath.empty(); }
    int BrowseCount() const;
    int BrowseIndex() const;
    void FollowOwnFolder(const std::string& path);
    void SlideShowStep();
    void ToggleSlideShow();
    void ChangeThumbnailSize(int id);
    // Zooms by number (the fit, if any, is left) about `keep`, a point of
    // the page view's viewport, or its centre.
    void ZoomTo(float newZoom, std::optional<QPoint> keep = std::nullopt);
    void ZoomSteps(int steps, QPoint at);
    void ChooseFit(FitMode mode);
    void FollowViewSize();
    void SetThumbnailCell(int sizeCommand);
    void ToggleGreyThumbnails();
    void SaveFolderBarSettings();
    // The thumbnail's command of its context menu, as the frame's own.
    void OnThumbAction(int index, int action);
    // The listed folder changed on disk: listed again, the chosen file kept.
    void OnFolderContentsChanged(const std::string& folder);
    void FileOpen();
    void SaveAs();
    void SaveAsPdf(const std::string& output);
    void TellConversionFailed(const std::string& output, int result);
    void ChooseBitOrder();
    void ChooseAdvanced();
    void ChooseResolutions();
    void ChoosePageNumber();
    void ChooseZoomLevel();
    void ChooseSlideInterval();
    void ShowProperties();
    void ShowHelp();
    void ShowAbout();
    void ShowMenuPrompt(QMenu* menu, QAction* action);
    void FlipOrMirror(bool flip);
    void RotateDocument(int degrees);
    void TurnLoadedPage();
    void Message(const char* caption, const char* text);
    void Print();
    void PageSetup();
    void TogglePrintPreview();
    void ClosePrintPreview();
    void MovePreviewPage(int step);
    void SetPreviewZoom(bool actualSize);
    void ShowPreviewPageField();

    std::unique_ptr<SettingsStore> store_;
    RecentFileList recent_;
    ScratchFolder viewScratch_;
    ScratchFolder printScratch_;
    FaxDocument viewDocument_;
    FaxDocument printDocument_;

    std::map<int, QAction*> actions_;
    std::vector<QAction*> contextActions_;  // the page view's menu, with captions of its own
    std::string openProblem_;               // why the open file shows no page, after its name
    std::map<int, std::function<void()>> handlers_;
    QMenu* recentMenu_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QToolBar* mainToolbar_ = nullptr;
    QToolBar* previewToolbar_ = nullptr;
    QLabel* previewPageField_ = nullptr;  // "Page x of n" in the preview's toolbar
    StatusFields* status_ = nullptr;
    QStackedWidget* clients_ = nullptr;
    folderbar::FolderBar* folderBar_ = nullptr;
    PageView* pageView_ = nullptr;
    QTimer slideTimer_;
    // The open file's own folder, which Prev Image, Next Image and the
    // slide show go through while the folder bar lists no folder: its fax
    // files in the folder bar's order, the open file among them.
    std::string ownFolder_;
    std::vector<std::string> ownNames_;
    int ownIndex_ = -1;
    std::unique_ptr<QPrinter> printer_;
    QMarginsF pageSetupMargins_;
    PrintPreview* preview_ = nullptr;
    bool updatePending_ = false;
    int thumbnailSizeCommand_ = 0;
    FolderBarSettings folderSettings_;
    bool toolbarShown_ = true;  // the user's choice; the preview hides the bar meanwhile
};

}  // namespace quillon::shell
