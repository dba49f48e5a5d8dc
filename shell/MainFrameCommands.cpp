// The frame's commands: opening files and moving through pages, files and
// folders, the slide show, zoom and page changes, the settings that reload
// the file, Save As.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "codec/PageTransforms.h"
#include "container/LimitTexts.h"
#include "dialogs/PropertiesSheet.h"
#include "dialogs/SlideIntervalDialog.h"
#include "document/Reasons.h"
#include "folderbar/FolderBar.h"
#include "folderbar/FolderListing.h"
#include "folderbar/ThumbnailRules.h"
#include "shell/CommandIds.h"
#include "shell/FileRules.h"
#include "shell/MainFrame.h"
#include "shell/MenuTables.h"
#include "shell/PageView.h"
#include "shell/StatusFields.h"
#include "shell/TextMarks.h"
#include "shell/Translation.h"
#include "shell/ViewRules.h"

namespace quillon::shell {

namespace {

// What the page view says when a file gives nothing to open: a file of
// the folder listing may have been deleted or renamed since it was read.
QString OpenFilterString() {
    QStringList filters;
    for (const FileFilter& f : OpenFileFilters()) {
        // Qt reads the patterns from the last parentheses; the description
        // is shown without them.
        QString patterns = QString::fromStdString(FilterPattern(f)).replace(';', ' ');
        if (f.extensions.empty()) patterns = "*";
        filters << Translated("FileFilters", f.description) + " (" + patterns + ")";
    }
    return filters.join(";;");
}

// A path that means the same file from any folder: the recent list and
// the title outlive the folder it was typed in. Links are kept as named;
// "." and ".." go by the letters of the path.
std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// The last part of a path, for sentences about the file.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder of an absolute path ("/" for a file at the root).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The document's reasons, which it gives in English, marked for the
// translators. A reason made of parts (a page's own problem, the system's
// words for an error) matches none of them and stays as the document
// wrote it.
[[maybe_unused]] const char* const kReasonTexts[] = {
    QT_TRANSLATE_NOOP("Reasons", "is not a fax file"),
    QT_TRANSLATE_NOOP("Reasons", "is a folder"),
    QT_TRANSLATE_NOOP("Reasons", "cannot be opened: there is no such file"),
    QT_TRANSLATE_NOOP("Reasons", "cannot be opened: the file cannot be read"),
    QT_TRANSLATE_NOOP("Reasons", "cannot be opened"),
    QT_TRANSLATE_NOOP("Reasons", "the output would overwrite the file itself"),
    QT_TRANSLATE_NOOP("Reasons", "the output cannot be written"),
    QT_TRANSLATE_NOOP("Reasons", "no page of it could be written; no output was made"),
    QT_TRANSLATE_NOOP("Reasons", "the converted AWD file holds no page"),
    QT_TRANSLATE_NOOP("Reasons", "holds no page to convert"),
    QT_TRANSLATE_NOOP("Reasons", "a page of the converted AWD file cannot be read"),
    QT_TRANSLATE_NOOP("Reasons", "cannot be converted"),
};

// A reason of the document in the user's language, where it is one of
// those above.
std::string TranslatedReason(const std::string& why) {
    return why.empty() ? why : QCoreApplication::translate("Reasons", why.c_str()).toStdString();
}

// "NAME REASON.", or empty when there is no reason.
std::string Sentence(const std::string& path, const std::string& reason) {
    if (reason.empty()) return {};
    std::string text = FileNameOf(path) + " " + reason;
    if (text.back() != '.') text += '.';
    return text;
}

// The save dialog, which must not take a name in a folder that is not
// there: Qt's own dialog would, and the conversion would then fail.
class SaveDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QString folder = QFileInfo(files.first()).absolutePath();
            if (!QFileInfo(folder).isDir()) {
                QMessageBox::warning(
                    this, windowTitle(),
                    folder + "\n" + QCoreApplication::translate("Messages", "This folder does not exist."));
                return;
            }
        }
        QFileDialog::accept();
    }
};

}  // namespace

void MainFrame::RegisterHandlers() {
    handlers_ = {
        {kCmdOpen, [this] { FileOpen(); }},
        {kCmdSaveAs, [this] { SaveAs(); }},
        {kCmdExit, [this] { close(); }},
        {kCmdPrevImage, [this] { MoveToFile(std::max(BrowseIndex() - 1, 0)); }},
        {kCmdNextImage, [this] { MoveToFile(std::min(BrowseIndex() + 1, BrowseCount() - 1)); }},
        {kCmdSlideShow, [this] { ToggleSlideShow(); }},
        {kCmdZoomIn, [this] { ZoomTo(ZoomIn(zoom)); }},
        {kCmdZoomOut, [this] { ZoomTo(ZoomOut(zoom)); }},
        {kCmdZoomLevel, [this] { ChooseZoomLevel(); }},
        {kCmdFitPage, [this] { ChooseFit(FitMode::kFitPage); }},
        {kCmdFitWidth, [this] { ChooseFit(FitMode::kFitWidth); }},
        {kCmdActualSize, [this] { ChooseFit(FitMode::kActualSize); }},
        {kCmdZoom100, [this] { ZoomTo(1.0f); }},
        {kCmdFlip, [this] { FlipOrMirror(true); }},
        {kCmdMirror, [this] { FlipOrMirror(false); }},
        {kCmdRotateLeft, [this] { RotateDocument(270); }},
        {kCmdRotateRight, [this] { RotateDocument(90); }},
        {kCmdReversed,
         [this] {
             rasterOp = rasterOp == platform::RasterOp::kPlainCopy ? platform::RasterOp::kInvertedCopy
                                                                   : platform::RasterOp::kPlainCopy;
             pageView_->SetRasterOp(rasterOp);
             pageView_->viewport()->update();
         }},
        {kCmdProperties, [this] { ShowProperties(); }},
        {kCmdPrevPage, [this] { MoveToPage(std::max(currentPage - 1, 0)); }},
        {kCmdNextPage, [this] { MoveToPage(std::max(std::min(currentPage + 1, viewDocument_.pageCount - 1), 0)); }},
        {kCmdFirstPage, [this] { MoveToPage(0); }},
        {kCmdLastPage, [this] { MoveToPage(std::max(viewDocument_.pageCount - 1, 0)); }},
        {kCmdPageNumber, [this] { ChoosePageNumber(); }},
        {kCmdResolutions, [this] { ChooseResolutions(); }},
        {kCmdBitOrder, [this] { ChooseBitOrder(); }},
        {kCmdAdvanced, [this] { ChooseAdvanced(); }},
        {kCmdSlideInterval, [this] { ChooseSlideInterval(); }},
        {kCmdToolbar,
         [this] {
             toolbarShown_ = !toolbarShown_;
             mainToolbar_->setVisible(toolbarShown_ && !previewActive);
         }},
        {kCmdStatusBar, [this] { statusBar()->setVisible(statusBar()->isHidden()); }},
        {kCmdFolderBar,
         [this] {
             if (folderBar_->ListVisible()) {
                 ShowPageView();
             } else {
                 ShowFolderBar();
             }
         }},
        {kCmdSmallThumbnail, [this] { ChangeThumbnailSize(kCmdSmallThumbnail); }},
        {kCmdNormalThumbnail, [this] { ChangeThumbnailSize(kCmdNormalThumbnail); }},
        {kCmdLargeThumbnail, [this] { ChangeThumbnailSize(kCmdLargeThumbnail); }},
        {kCmdGreyThumbnails, [this] { ToggleGreyThumbnails(); }},
        {kCmdHelp, [this] { ShowHelp(); }},
        {kCmdAbout, [this] { ShowAbout(); }},
    };
    handlers_[kCmdPrint] = [this] { Print(); };
    handlers_[kCmdPrintPreview] = [this] { TogglePrintPreview(); };
    handlers_[kCmdPageSetup] = [this] { PageSetup(); };
    handlers_[kCmdClosePreview] = [this] { ClosePrintPreview(); };
    handlers_[kCmdPreviewPrev] = [this] { MovePreviewPage(-1); };
    handlers_[kCmdPreviewNext] = [this] { MovePreviewPage(1); };
    handlers_[kCmdPreviewFit] = [this] { SetPreviewZoom(false); };
    handlers_[kCmdPreviewActualSize] = [this] { SetPreviewZoom(true); };
    for (int id = kCmdRecentFirst; id <= kCmdRecentLast; ++id) handlers_[id] = [this, id] { OpenRecent(id); };
}

int MainFrame::OpenInView(const std::string& given) {
    const std::string path = AbsolutePath(given);
    if (path != currentPath) rotation = 0;
    ShowPageView();
    SetTitle(path);
    currentPath = path;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    zoom = 1.0f;
    currentPage = 0;
    if (folderIndex < 0) folderIndex = 0;
    currentKind = ClassifyFile(path);
    const int opened = viewDocument_.Open(path, currentKind);
    TurnLoadedPage();
    if (BrowsingOwnFolder()) FollowOwnFolder(path);
    std::string why = WhyNotOpenable(path, currentKind);
    if (why.empty()) why = WhyNoPage(viewDocument_, currentKind, opened);
    openProblem_ = Sentence(path, TranslatedReason(why));
    currentPage = 0;
    RefreshViewStatus();
    LayOutView();
    QApplication::restoreOverrideCursor();
    recent_.Add(path);
    RebuildRecentMenu();
    SaveRecentFiles();
    ScheduleCommandStateUpdate();
    return 1;
}

void MainFrame::ShowPage() {
    viewDocument_.LoadPage(currentKind, currentPage);
    TurnLoadedPage();
    RefreshViewStatus();
    LayOutView();
}

// The page is zero-based and isn't checked here; callers clamp it to 0 or above and below the page
// count.
void MainFrame::MoveToPage(int page) {
    currentPage = page;
    ShowPage();
}

void MainFrame::ZoomTo(float newZoom, std::optional<QPoint> keep) {
    fitMode = FitMode::kNone;
    zoom = newZoom;
    RefreshViewStatus();
    LayOutView(keep.value_or(pageView_->viewport()->rect().center()));
}

// The wheel's steps are Zoom In's and Zoom Out's, within their range.
void MainFrame::ZoomSteps(int steps, QPoint at) {
    if (!viewDocument_.HasImage()) return;
    float z = zoom;
    for (int i = 0; i < steps && z < 4.0f; ++i) z = ZoomIn(z);
    for (int i = 0; i > steps && z > 0.01f; --i) z = ZoomOut(z);
    if (z != zoom) ZoomTo(z, at);
}

void MainFrame::ChooseFit(FitMode mode) {
    fitMode = mode;
    LayOutView(pageView_->viewport()->rect().center());
}

// A fit follows the window; a zoom by number keeps the page's place.
void MainFrame::FollowViewSize() {
    if (fitMode != FitMode::kNone && viewMode == 1) LayOutView(pageView_->viewport()->rect().center());
}

// Changes the pixels of the loaded page in memory, so loading a page through ShowPage starts from
// the document again. Printing loads its own copy and doesn't show the change.
void MainFrame::FlipOrMirror(bool flip) {
    if (flip) {
        FlipPage(viewDocument_.page);
    } else {
        MirrorPage(viewDocument_.page);
    }
    LayOutView();
}

// The page just decoded, as the document's rotation shows it. A page too
// large to turn shows as it is rather than not at all.
void MainFrame::TurnLoadedPage() {
    if (rotation == 0 || !viewDocument_.HasImage()) return;
    if (!RotatePageProblem(viewDocument_.page, rotation).empty()) return;
    BilevelPage turned = RotatePage(viewDocument_.page, rotation);
    if (turned.width > 0) viewDocument_.page = std::move(turned);
}

// Turns the page in hand by `degrees` more, clockwise, and every later
// page with it; a page that cannot be turned leaves the rotation as it was.
void MainFrame::RotateDocument(int degrees) {
    if (!viewDocument_.HasImage()) return;
    BilevelPage turned;
    if (RotatePageProblem(viewDocument_.page, degrees).empty()) turned = RotatePage(viewDocument_.page, degrees);
    if (turned.width <= 0) {
        QApplication::beep();
        return;
    }
    viewDocument_.page = std::move(turned);
    rotation = (rotation + degrees) % 360;
    RefreshViewStatus();
    LayOutView();
}

void MainFrame::FileOpen() {
    std::string path;
    if (chooseOpenName) {
        path = chooseOpenName();
    } else {
        QFileDialog dialog(QApplication::activeWindow(), QCoreApplication::translate("MainFrame", "Open image file"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setOption(QFileDialog::ReadOnly, false);
        dialog.setNameFilters(OpenFilterString().split(";;"));
        dialog.setDefaultSuffix("tif");
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
        }
    }
    if (path.empty()) return;
    folderIndex = -1;
    viewDocument_.SetDetectionSettings(DetectionSettings{});
    OpenInView(path);
}

void MainFrame::RebuildRecentMenu() {
    if (recentMenu_ == nullptr) return;
    for (QAction* a : recentMenu_->actions()) {
        const int id = a->data().toInt();
        if (id < kCmdRecentFirst || id > kCmdRecentLast) recentMenu_->removeAction(a);
    }
    recentMenu_->clear();
    const std::vector<std::string> entries = recent_.NewestFirst();
    if (entries.empty()) {
        QAction* empty = recentMenu_->addAction(Translated(kMenusContext, kRecentFilesEmpty));
        empty->setData(kCmdRecentFirst);
        empty->setEnabled(false);
        return;
    }
    for (size_t k = 1; k <= entries.size(); ++k) {
        const int id = kCmdRecentFirst + static_cast<int>(k) - 1;
        QAction* item = recentMenu_->addAction(
            QString::fromStdString(RecentFileList::MenuText(static_cast<int>(k), entries[k - 1])));
        item->setData(id);
        connect(item, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
}

void MainFrame::SaveRecentFiles() {
    if (store_) recent_.Save(*store_, kProgramKey);
}

// The preview is closed first, since OpenInView switches the client underneath it. A position with
// no entry, or a path longer than the limit, gives a beep and leaves the open file alone.
void MainFrame::OpenRecent(int id) {
    if (previewActive) ClosePrintPreview();
    const std::optional<std::string> path = recent_.Entry(id - kCmdRecentFirst + 1);
    if (!path || path->size() > RecentFileList::kMaxOpenablePathLength) {
        QApplication::beep();
        return;
    }
    folderIndex = -1;
    OpenInView(*path);
}

void MainFrame::OpenFolder(const std::string& path) {
    std::string folder = std::filesystem::path(AbsolutePath(path)).lexically_normal().string();
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folderBar_->SelectFolder(QFile::decodeName(QByteArray::fromStdString(folder)));
    // The tree leaves hidden folders out, so it may not reach this one.
    if (folderPath != folder) OnFolderSelected(folder);
}

void MainFrame::OnFolderSelected(const std::string& folder) {
    folderBar_->Stop();
    folderPath = folder;
    fileNames = folderbar::ListFaxFiles(folder);
    summaries.Clear();
    SetTitle(folderPath);
    folderBar_->SetListing(folderPath, fileNames, &summaries);
    folderBar_->Start();
    folderIndex = -1;
    SaveFolderBarSettings();
    ScheduleCommandStateUpdate();
}

void MainFrame::OpenLastFolder() {
    std::error_code error;
    const std::string& folder = folderSettings_.lastFolder;
    if (!folder.empty() && std::filesystem::is_directory(folder, error)) OpenFolder(folder);
}

void MainFrame::OnFolderContentsChanged(const std::string& folder) {
    if (folder != folderPath) return;
    const int chosen = folderBar_->list()->lastChanged();
    const std::string chosenName =
        chosen >= 0 && static_cast<size_t>(chosen) < fileNames.size() ? fileNames[static_cast<size_t>(chosen)] : "";
    const std::string openName = folderIndex >= 0 && static_cast<size_t>(folderIndex) < fileNames.size()
                                     ? fileNames[static_cast<size_t>(folderIndex)]
                                     : "";
    OnFolderSelected(folder);
    const auto at = [this](const std::string& name) {
        const auto it = std::find(fileNames.begin(), fileNames.end(), name);
        return name.empty() || it == fileNames.end() ? -1 : static_cast<int>(it - fileNames.begin());
    };
    // Next and Previous Image go on from the open file where it now is.
    folderIndex = at(openName);
    if (const int row = at(chosenName); row >= 0) folderBar_->list()->setCurrentRow(row);
}

// The menu's Open is a double-click; the others open the file as that
// does, then run the frame's command on it. Print needs no page view: it
// prints the chosen thumbnail's file.
void MainFrame::OnThumbAction(int index, int action) {
    using Action = folderbar::ThumbnailList::ItemAction;
    if (index < 0 || static_cast<size_t>(index) >= fileNames.size()) return;
    // The pointer may have rested on another thumbnail on its way to the
    // menu item, and resting chooses: the menu's item is the one meant.
    folderBar_->list()->setCurrentRow(index);
    switch (static_cast<Action>(action)) {
        case Action::kOpen: OnThumbOpen(index); return;
        case Action::kPrint: RunCommand(kCmdPrint); return;
        case Action::kSaveAs:
            OnThumbOpen(index);
            RunCommand(kCmdSaveAs);
            return;
        case Action::kProperties:
            OnThumbOpen(index);
            RunCommand(kCmdProperties);
            return;
    }
}

void MainFrame::OnThumbChanged(int index) {
    if (index < 0) return;
    const std::optional<std::string> summary = summaries.At(static_cast<size_t>(index));
    // A file without a summary yet leaves the status bar as it was.
    if (!summary) return;
    const folderbar::SummaryFields f = folderbar::ParseSummary(*summary);
    RefreshStatus(0, f.pageCount, f.width, f.height, f.bitsPerPixel, f.coding, 0.0f);
}

void MainFrame::OnThumbOpen(int index) {
    if (index < 0) return;
    if (index == folderIndex) {
        ShowPageView();
        return;
    }
    folderIndex = index;
    if (static_cast<size_t>(index) < fileNames.size())
        OpenInView(folderPath + "/" + fileNames[static_cast<size_t>(index)]);
}

void MainFrame::MoveToFile(int index) {
    if (index < 0 || index >= BrowseCount()) return;
    if (BrowsingOwnFolder()) {
        ownIndex_ = index;
        OpenInView(JoinPath(ownFolder_, ownNames_[static_cast<size_t>(index)]));
        return;
    }
    folderIndex = index;
    OpenInView(folderPath + "/" + fileNames[static_cast<size_t>(folderIndex)]);
}

int MainFrame::BrowseCount() const {
    return static_cast<int>(BrowsingOwnFolder() ? ownNames_.size() : fileNames.size());
}

int MainFrame::BrowseIndex() const { return BrowsingOwnFolder() ? ownIndex_ : folderIndex; }

// Lists the folder of `path` when it is not the one listed (or the file
// is new to it), and finds the file there. A file the listing leaves out
// (raw data has no extension of its own) takes its place by name, so the
// moves go on from it to its neighbours.
void MainFrame::FollowOwnFolder(const std::string& path) {
    const std::string folder = FolderOf(path);
    const std::string name = FileNameOf(path);
    auto at = std::find(ownNames_.begin(), ownNames_.end(), name);
    if (folder != ownFolder_ || at == ownNames_.end()) {
        ownFolder_ = folder;
        ownNames_ = folderbar::ListFaxFiles(folder);
        at = std::find(ownNames_.begin(), ownNames_.end(), name);
    }
    if (at == ownNames_.end()) {
        at = ownNames_.insert(std::lower_bound(ownNames_.begin(), ownNames_.end(), name, folderbar::NaturalNameLess),
                              name);
    }
    ownIndex_ = static_cast<int>(at - ownNames_.begin());
}

void MainFrame::SlideShowStep() {
    const int count = BrowseCount();
    if (count == 0) return;
    const int next = BrowseIndex() + 1 > count - 1 ? 0 : BrowseIndex() + 1;
    MoveToFile(next);
}

void MainFrame::ToggleSlideShow() {
    if (slideShowRunning) {
        slideTimer_.stop();
        slideShowRunning = false;
    } else {
        slideTimer_.start(slideInterval);
        slideShowRunning = true;
    }
}

// The choice is stored in the document's settings and takes effect by opening the file again.
// PreparePrintDocument copies the same settings, so printing follows it.
void MainFrame::ChooseBitOrder() {
    const std::optional<uint8_t> order = dialogs->AskBitOrder(this, viewDocument_.settings.BitOrder);
    if (!order) return;
    viewDocument_.settings.BitOrder = *order;
    OpenInView(currentPath);
}

void MainFrame::ChooseAdvanced() {
    // A reference, so the assignments below change the document itself. Nothing is written before
    // the dialog has been accepted.
    DetectionSettings& s = viewDocument_.settings;
    const dialogs::AdvancedValues current{s.Threshold, s.FlagNum, s.NonStandardWidth, s.MinWidth, s.RawFaxFile};
    const std::optional<dialogs::AdvancedValues> chosen = dialogs->AskAdvanced(this, current);
    if (!chosen) return;
    s.Threshold = chosen->threshold;
    s.FlagNum = chosen->flagNum;
    s.NonStandardWidth = chosen->nonStandardWidth;
    s.MinWidth = chosen->minWidth;
    s.RawFaxFile = chosen->rawFaxFile;
    OpenInView(currentPath);
}

// The resolutions are the fax's, across and down its lines: a page shown
// a quarter turn round has them the other way round.
void MainFrame::ChooseResolutions() {
    BilevelPage& page = viewDocument_.page;
    const bool across = rotation == 90 || rotation == 270;
    uint16_t& faxX = across ? page.yResolution : page.xResolution;
    uint16_t& faxY = across ? page.xResolution : page.yResolution;
    const dialogs::ResolutionPositions before{HorizontalResolutionPosition(faxX), VerticalResolutionPosition(faxY)};
    const std::optional<dialogs::ResolutionPositions> chosen = dialogs->AskResolutions(this, before);
    if (!chosen) return;
    const bool horizontalChanged = chosen->horizontal != before.horizontal;
    const bool verticalChanged = chosen->vertical != before.vertical;
    if (page.width > 0 && (horizontalChanged || verticalChanged)) {
        faxX = static_cast<uint16_t>(HorizontalResolutionAt(chosen->horizontal));
        faxY = static_cast<uint16_t>(VerticalResolutionAt(chosen->vertical));
        if (verticalChanged && currentKind == kKindRaw) {
            // The raw data is cut into pages by its own lines' resolution.
            if (across) std::swap(page.xResolution, page.yResolution);
            const int pages = viewDocument_.ResegmentRawPages();
            if (currentPage > pages - 1) currentPage = 0;
            ShowPage();
            return;
        }
    }
    RefreshViewStatus();
    LayOutView();
}

void MainFrame::ChoosePageNumber() {
    const std::optional<int> page = dialogs->AskPageNumber(this, currentPage, viewDocument_.pageCount);
    if (!page) return;
    // The answer is zero-based like currentPage. With five pages, 9 becomes 4; with none, -1
    // becomes 0.
    MoveToPage(std::max(std::min(*page, viewDocument_.pageCount - 1), 0));
}

void MainFrame::ChooseZoomLevel() {
    const std::optional<int> percent = dialogs->AskScaling(this, ZoomPercent(zoom));
    if (!percent) return;
    // The dialog speaks in percent and the view in factors: 150 becomes 1.5.
    ZoomTo(static_cast<float>(*percent) * 0.01f);
}

void MainFrame::ChooseSlideInterval() {
    const std::optional<unsigned> seconds =
        dialogs->AskSlideInterval(this, static_cast<unsigned>(slideInterval) / 1000);
    // Longer intervals would overflow the timer (the dialogs of tests may
    // answer anything).
    if (seconds) slideInterval = static_cast<int>(std::min(*seconds, dialogs::kLongestSlideSeconds) * 1000);
}

void MainFrame::ShowProperties() {
    if (!viewDocument_.HasImage()) return;
    // The path is what the title shows after its first "- ": the open file,
    // or the folder listed since.
    const std::string title = windowTitle().toStdString();
    const size_t dash = title.find("- ");
    const BilevelPage& p = viewDocument_.page;
    dialogs::PropertiesValues values;
    values.filePath = dash == std::string::npos ? std::string() : title.substr(dash + 2);
    // The fax's own page, however the view turns it.
    const bool across = rotation == 90 || rotation == 270;
    values.width = across ? p.height : p.width;
    values.height = across ? p.width : p.height;
    values.bitsPerPixel = p.bitsPerPixel;
    values.xResolution = across ? p.yResolution : p.xResolution;
    values.yResolution = across ? p.xResolution : p.yResolution;
    values.resolutionUnit = p.resolutionUnit;
    values.coding = p.coding;
    values.bitOrder = p.bitOrder;
    if (showProperties) {
        showProperties(values);
    } else {
        dialogs::ShowPropertiesSheet(QApplication::activeWindow(), values);
    }
}

// A message box with no owner window and an OK button.
void MainFrame::Message(const char* caption, const char* text) {
    if (showMessage) {
        showMessage(caption, text);
        return;
    }
    QMessageBox::information(nullptr, QCoreApplication::translate("Messages", caption),
                             QCoreApplication::translate("Messages", text));
}

void MainFrame::SaveAs() {
    if (!viewDocument_.HasImage()) return;
    const std::string proposed = ProposedTiffName(currentPath);
    std::string chosen;
    if (chooseSaveName) {
        chosen = chooseSaveName(proposed);
    } else {
        SaveDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList filters;
        for (const std::string& f : SaveAsFilters()) filters << Translated("FileFilters", f);
        dialog.setNameFilters(filters);
        dialog.setDefaultSuffix("tif");
        // A name typed without an extension takes the chosen type's.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            for (const std::string& f : SaveAsFilters()) {
                if (Translated("FileFilters", f) == filter)
                    dialog.setDefaultSuffix(QString::fromStdString(DefaultSuffixOf(f)));
            }
        });
        dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(proposed)));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
        }
    }
    if (chosen.empty()) return;
    std::string output;
    switch (CheckSaveAsPath(chosen, currentKind, output, rotation != 0)) {
        case SaveAsCheck::kNoExtension: Message(kNoExtensionCaption, kNoExtensionText); return;
        case SaveAsCheck::kAlreadyTiff: Message(kAlreadyTiffCaption, kAlreadyTiffText); return;
        case SaveAsCheck::kWrongExtension: return;
        case SaveAsCheck::kConvertToPdf: SaveAsPdf(output); return;
        case SaveAsCheck::kConvert: break;
    }
    const int result = viewDocument_.ConvertToTiff(output, currentKind, rotation);
    if (result != 0) {
        TellConversionFailed(output, result);
        return;
    }
    OpenInView(output);
}

// The user chose a name and waits for a file: say why there is none.
void MainFrame::TellConversionFailed(const std::string& output, int result) {
    const QString text = QCoreApplication::translate("Messages", "%1 was not written: %2.")
                             .arg(QString::fromStdString(output),
                                  QString::fromStdString(TranslatedReason(ConvertReason(result, currentKind))));
    Message(kNoExtensionCaption, text.toUtf8().constData());
}

// The viewer shows fax files, not PDF: the open file stays in view.
void MainFrame::SaveAsPdf(const std::string& output) {
    PdfOptions options;
    options.rotation = rotation;
    const int result = viewDocument_.ConvertToPdf(output, currentKind, options);
    if (result != 0) TellConversionFailed(output, result);
}

}  // namespace quillon::shell
