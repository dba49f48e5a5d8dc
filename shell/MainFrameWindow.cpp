// The main window's structure: actions, menus, toolbars, status bar and
// clients; the command states; the bars and the client switch.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

#include "dialogs/AboutDialog.h"
#include "folderbar/FolderBar.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/MenuTables.h"
#include "shell/PageView.h"
#include "shell/PrintPreview.h"
#include "shell/StatusFields.h"
#include "shell/StringTable.h"
#include "shell/ToolbarButton.h"
#include "shell/Translation.h"
#include "shell/ViewRules.h"

namespace quillon::shell {

namespace {

// The length is passed on because a string_view needn't end in a null character.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The menu text and its shortcut, split at the tab.
void SetMenuText(QAction* action, std::string_view text) {
    // A translation carries the shortcut along, but the key is the source
    // text's whatever the language.
    const QString translated = Translated(kMenusContext, text);
    action->setText(translated.left(translated.indexOf('\t')));
    // A text button names the command without its mnemonic and the dots
    // that promise a dialog, whichever dots the language writes.
    action->setIconText(action->text().remove("...").remove(QChar(0x2026)).remove('&').trimmed());
    const size_t tab = text.find('\t');
    if (tab != std::string_view::npos) action->setShortcut(QKeySequence(Q(text.substr(tab + 1))));
}

// NoPageText's sentence in the user's language.
QString PageNotice(bool hasImage, int pageIndex, int pageCount, const std::string& why) {
    if (NoPageText(hasImage, pageIndex, pageCount, why).empty()) return {};
    if (why.empty()) return QCoreApplication::translate("PageView", "Page %1 cannot be shown.").arg(pageIndex + 1);
    return QCoreApplication::translate("PageView", "Page %1 cannot be shown: it is %2.")
        .arg(pageIndex + 1)
        .arg(QString::fromStdString(why));
}

// The toolbar image of each command that has a button, by its place in
// the strip.
int ToolbarImageIndex(int id) {
    // Separators are 0 in the button table and have no image, so they aren't counted: for buttons
    // 7, 0, 9 the command 9 has image 1. A command without a button gives -1.
    int index = 0;
    for (int button : MainToolbarButtons()) {
        if (button == 0) continue;
        if (button == id) return index;
        ++index;
    }
    return -1;
}

bool IsInputEvent(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::Drop: return true;
        default: return false;
    }
}

}  // namespace

MainFrame::MainFrame(std::unique_ptr<SettingsStore> store, QWidget* parent)
    : QMainWindow(parent), store_(std::move(store)) {
    setWindowTitle(Q(StringFor(kStrTitle)));
    setWindowIcon(QIcon(":/icons/quillon-32.xpm"));
    setAcceptDrops(true);
    viewDocument_.SetScratchFolder(viewScratch_);
    viewDocument_.SetDetectionSettings(DetectionSettings{});
    // Save As decodes every page when it turns them: on every core.
    viewDocument_.SetPageWorkers(static_cast<unsigned>(std::max(1, QThread::idealThreadCount())));
    // The user's default printer, kept with its settings for the run.
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pageSetupMargins_ = QMarginsF(10, 10, 10, 10);
    BuildActions();
    BuildMenus();
    BuildToolbars();
    status_ = new StatusFields(statusBar());
    BuildClients();
    RegisterHandlers();
    recent_.maxEntries = RecentFileList::kDefaultMaxEntries;
    if (store_ && recent_.Load(*store_, kProgramKey)) RebuildRecentMenu();
    RebuildRecentMenu();
    if (store_) folderSettings_.Load(*store_, kProgramKey);
    thumbnailSizeCommand_ = folderSettings_.sizeCommand;
    SetThumbnailCell(thumbnailSizeCommand_);
    folderBar_->list()->SetGreyLevels(folderSettings_.greyLevels);
    slideTimer_.setTimerType(Qt::CoarseTimer);
    connect(&slideTimer_, &QTimer::timeout, this, &MainFrame::SlideShowStep);
    qApp->installEventFilter(this);
    UpdateCommandStates();
}

// The application must stop sending its events here before the members go. The folder bar is
// stopped while the file list and summaries it was given still exist.
MainFrame::~MainFrame() {
    qApp->removeEventFilter(this);
    if (folderBar_ != nullptr) folderBar_->Stop();
}

void MainFrame::BuildActions() {
    auto make = [this](int id, std::string_view text) {
        if (actions_.count(id) != 0) return;
        auto* action = new QAction(this);
        action->setData(id);
        SetMenuText(action, text);
        action->setToolTip(TranslatedToolTip(id));
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        actions_[id] = action;
    };
    for (const Menu& menu : MainMenus()) {
        for (const MenuItem& item : menu.items) {
            if (item.id > 0) make(item.id, item.text);
        }
    }
    make(kCmdReversed, QT_TRANSLATE_NOOP("Menus", "Reversed image"));
    make(kCmdClosePreview, QT_TRANSLATE_NOOP("Menus", "Close"));
    make(kCmdPreviewPrev, "<");
    make(kCmdPreviewNext, ">");
    make(kCmdNew, QT_TRANSLATE_NOOP("Menus", "New"));
    make(kCmdPreviewFit, QT_TRANSLATE_NOOP("Menus", "Fit Page"));
    make(kCmdPreviewActualSize, QT_TRANSLATE_NOOP("Menus", "100 %"));
    for (int id : {kCmdFitPage, kCmdFitWidth, kCmdActualSize, kCmdSlideShow, kCmdToolbar, kCmdStatusBar, kCmdFolderBar,
                   kCmdSmallThumbnail, kCmdNormalThumbnail, kCmdLargeThumbnail, kCmdReversed, kCmdPreviewFit,
                   kCmdPreviewActualSize, kCmdGreyThumbnails}) {
        actions_[id]->setCheckable(true);
    }
    // Accelerators work in every window of the frame, menus shown or not.
    for (const Accelerator& key : Accelerators()) {
        QAction* action = actions_[key.id];
        action->setShortcut(QKeySequence(Q(key.keys)));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    // Page keys, as a viewer on this desktop answers them.
    auto addKey = [this](int id, const QKeySequence& key) {
        QList<QKeySequence> keys = actions_[id]->shortcuts();
        keys.append(key);
        actions_[id]->setShortcuts(keys);
        addAction(actions_[id]);
    };
    addKey(kCmdPrevPage, QKeySequence(Qt::Key_PageUp));
    addKey(kCmdNextPage, QKeySequence(Qt::Key_PageDown));
    addKey(kCmdFirstPage, QKeySequence(Qt::Key_Home));
    addKey(kCmdLastPage, QKeySequence(Qt::Key_End));
    // Zoom keys as every viewer and browser here has them; Ctrl+= is the
    // plus key without Shift.
    addKey(kCmdZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Plus));
    addKey(kCmdZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal));
    addKey(kCmdZoomOut, QKeySequence(Qt::CTRL | Qt::Key_Minus));
    for (int id : {kCmdFitPage, kCmdFitWidth, kCmdActualSize, kCmdZoom100}) addAction(actions_[id]);
}

// Looks up without inserting and gives nullptr for an unknown id, whereas operator[] would add an
// empty entry to the map.
QAction* MainFrame::Action(int id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* MainFrame::BuildMenu(const Menu& menu, QWidget* parent) {
    auto* qmenu = new QMenu(Translated(kMenusContext, menu.title), parent);
    for (const MenuItem& item : menu.items) {
        if (item.id == kSeparator) {
            qmenu->addSeparator();
        } else if (item.id == kRecentFilesPopup) {
            recentMenu_ = qmenu->addMenu(Translated(kMenusContext, item.text));
            connect(recentMenu_, &QMenu::hovered, this,
                    [this](QAction* action) { ShowMenuPrompt(recentMenu_, action); });
        } else {
            qmenu->addAction(actions_[item.id]);
        }
    }
    connect(qmenu, &QMenu::hovered, this, [this, qmenu](QAction* action) { ShowMenuPrompt(qmenu, action); });
    connect(qmenu, &QMenu::aboutToHide, this, [this] { status_->ShowFields(); });
    return qmenu;
}

// The page view's menu names the commands in words of its own, so its
// items are actions of their own that run the same commands.
QMenu* MainFrame::BuildContextMenu(const Menu& menu) {
    auto* qmenu = new QMenu(this);
    for (const MenuItem& item : menu.items) {
        if (item.id == kSeparator) {
            qmenu->addSeparator();
            continue;
        }
        auto* action = new QAction(Translated(kMenusContext, item.text), qmenu);
        action->setData(item.id);
        connect(action, &QAction::triggered, this, [this, id = item.id] { RunCommand(id); });
        qmenu->addAction(action);
        contextActions_.push_back(action);
    }
    connect(qmenu, &QMenu::hovered, this, [this, qmenu](QAction* action) { ShowMenuPrompt(qmenu, action); });
    connect(qmenu, &QMenu::aboutToHide, this, [this] { status_->ShowFields(); });
    return qmenu;
}

void MainFrame::BuildMenus() {
    for (const Menu& menu : MainMenus()) menuBar()->addMenu(BuildMenu(menu, this));
    contextMenu_ = BuildContextMenu(PageViewContextMenu());
}

// A menu's actions are also the toolbar's, and a toolbar button pointed at
// makes every menu holding its action report it as hovered: only a menu
// that is open shows a prompt.
void MainFrame::ShowMenuPrompt(QMenu* menu, QAction* action) {
    if (action == nullptr || menu == nullptr || !menu->isVisible()) return;
    const int id = action->data().toInt();
    status_->ShowPrompt(TranslatedPrompt(id));
}

void MainFrame::BuildToolbars() {
    mainToolbar_ = addToolBar(QCoreApplication::translate("MainFrame", "Toolbar"));
    mainToolbar_->setMovable(false);
    mainToolbar_->setIconSize(QSize(16, 16));
    const QColor window = palette().color(QPalette::Window);
    const ToolbarImages small = LoadToolbarImages(QImage(":/icons/toolbar.xpm"), window);
    const ToolbarImages large = LoadToolbarImages(QImage(":/icons/toolbar@2x.xpm"), window);
    // The buttons draw the drawing made for the screen's density; menus
    // pick from both through the icon.
    const bool dense = devicePixelRatioF() > 1.0 && large.normal.size() == small.normal.size();
    const ToolbarImages& images = dense ? large : small;
    for (int id : MainToolbarButtons()) {
        if (id == 0) {
            mainToolbar_->addSeparator();
            continue;
        }
        const int index = ToolbarImageIndex(id);
        QAction* action = actions_[id];
        if (index >= 0 && index < static_cast<int>(images.normal.size())) {
            QIcon icon(QPixmap::fromImage(small.normal[static_cast<size_t>(index)]));
            if (index < static_cast<int>(large.normal.size())) {
                icon.addPixmap(QPixmap::fromImage(large.normal[static_cast<size_t>(index)]));
            }
            action->setIcon(icon);
            auto* button = new ToolbarButton(images.normal[static_cast<size_t>(index)],
                                             images.disabled[static_cast<size_t>(index)], mainToolbar_);
            button->setDefaultAction(action);
            mainToolbar_->addWidget(button);
        } else {
            mainToolbar_->addAction(action);
        }
    }
    addToolBarBreak();
    previewToolbar_ = addToolBar(QCoreApplication::translate("MainFrame", "Preview"));
    previewToolbar_->setMovable(false);
    // Its buttons name themselves; the print button shows its picture too.
    previewToolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (int id : PreviewToolbarButtons()) {
        if (id == 0) {
            previewToolbar_->addSeparator();
        } else if (id == kPreviewPageField) {
            previewPageField_ = new QLabel(previewToolbar_);
            previewPageField_->setContentsMargins(8, 0, 8, 0);
            previewToolbar_->addWidget(previewPageField_);
        } else {
            previewToolbar_->addAction(actions_[id]);
        }
    }
    previewToolbar_->hide();
}

void MainFrame::BuildClients() {
    clients_ = new QStackedWidget(this);
    folderBar_ = new folderbar::FolderBar(clients_);
    pageView_ = new PageView(clients_);
    pageView_->SetDocument(&viewDocument_);
    clients_->addWidget(folderBar_);
    clients_->addWidget(pageView_);
    setCentralWidget(clients_);
    clients_->setCurrentWidget(folderBar_);
    folderBar_->list()->setFocus();
    viewMode = 0;
    connect(pageView_, &PageView::backToFolders, this, &MainFrame::ShowFolderBar);
    connect(pageView_, &PageView::zoomStepsAt, this, &MainFrame::ZoomSteps);
    connect(pageView_, &PageView::viewportResized, this, &MainFrame::FollowViewSize);
    pageView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pageView_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { contextMenu_->exec(pageView_->mapToGlobal(at)); });
    connect(folderBar_, &folderbar::FolderBar::folderSelected, this,
            [this](const QString& path) { OnFolderSelected(path.toStdString()); });
    connect(folderBar_, &folderbar::FolderBar::thumbChanged, this, &MainFrame::OnThumbChanged);
    connect(folderBar_, &folderbar::FolderBar::thumbOpen, this, &MainFrame::OnThumbOpen);
    connect(folderBar_, &folderbar::FolderBar::thumbAction, this,
            [this](int index, folderbar::ThumbnailList::ItemAction action) {
                OnThumbAction(index, static_cast<int>(action));
            });
    connect(folderBar_, &folderbar::FolderBar::folderContentsChanged, this,
            [this](const QString& folder) { OnFolderContentsChanged(folder.toStdString()); });
}

FrameState MainFrame::State() const {
    FrameState s;
    s.thumbnailsVisible = viewMode == 0 && !previewActive;
    s.fileCount = BrowseCount();
    s.folderIndex = BrowseIndex();
    s.pageCount = viewDocument_.pageCount;
    s.currentPage = currentPage;
    s.hasImage = viewDocument_.HasImage();
    s.zoom = zoom;
    s.fitCommand = fitMode == FitMode::kFitPage      ? kCmdFitPage
                   : fitMode == FitMode::kFitWidth   ? kCmdFitWidth
                   : fitMode == FitMode::kActualSize ? kCmdActualSize
                                                     : 0;
    s.slideShowRunning = slideShowRunning;
    s.previewVisible = preview_ != nullptr && preview_->isVisible();
    s.previewPage = preview_ != nullptr ? preview_->currentPage() - 1 : 0;
    s.previewFirstPage = 0;
    s.previewLastPage = printPageCount - 1;
    s.previewActualSize = preview_ != nullptr && preview_->zoom() == PrintPreview::Zoom::kActualSize;
    s.toolbarShown = toolbarShown_;
    s.statusBarShown = !statusBar()->isHidden();
    s.thumbnailSizeCommand = thumbnailSizeCommand_;
    s.greyThumbnails = folderBar_->list()->greyLevels();
    return s;
}

void MainFrame::UpdateCommandStates() {
    updatePending_ = false;
    const FrameState s = State();
    for (auto& [id, action] : actions_) {
        action->setEnabled(IsCommandEnabled(id, s));
        if (action->isCheckable()) action->setChecked(IsCommandChecked(id, s));
    }
    actions_[kCmdReversed]->setChecked(rasterOp == platform::RasterOp::kInvertedCopy);
    for (QAction* action : contextActions_) action->setEnabled(IsCommandEnabled(action->data().toInt(), s));
}

// Runs the update when control returns to the event loop. The flag joins requests made before then
// into one update.
void MainFrame::ScheduleCommandStateUpdate() {
    if (updatePending_) return;
    updatePending_ = true;
    QTimer::singleShot(0, this, &MainFrame::UpdateCommandStates);
}

// The command states follow once after every burst of input.
bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (IsInputEvent(event->type())) ScheduleCommandStateUpdate();
    // The event is passed on, never swallowed; the filter merely watches.
    return QMainWindow::eventFilter(watched, event);
}

// Actions from menus, toolbars and shortcuts all end here. An id without a handler does nothing
// beyond the state refresh, which follows in either case.
void MainFrame::RunCommand(int id) {
    const auto it = handlers_.find(id);
    if (it != handlers_.end()) it->second();
    ScheduleCommandStateUpdate();
}

// ShowProperties reads the path back out of the title, so the form made by WindowTitle and the
// search there must agree.
void MainFrame::SetTitle(const std::string& text) { setWindowTitle(QString::fromStdString(WindowTitle(text))); }

void MainFrame::RefreshStatus(int page, int pageCount, int width, int height, int bitsPerPixel, int coding,
                              float zoomValue) {
    status_->SetCoding(Q(PageCodingName(coding)));
    status_->SetPage(QCoreApplication::translate("StatusFields", " %1 (Total: %2)").arg(page + 1).arg(pageCount));
    status_->SetSize(QString::fromStdString(SizeFieldText(width, height, bitsPerPixel)));
    status_->SetZoom(QString::fromStdString(ZoomFieldText(zoomValue)));
}

void MainFrame::RefreshViewStatus() {
    const BilevelPage& page = viewDocument_.page;
    // Bits per pixel is given as 1, since the view holds a bilevel page.
    RefreshStatus(currentPage, viewDocument_.pageCount, page.width, page.height, 1, page.coding, zoom);
}

void MainFrame::LayOutView(std::optional<QPoint> keep) {
    pageView_->SetDocument(&viewDocument_);
    if (fitMode != FitMode::kNone && viewDocument_.HasImage()) {
        zoom = FitZoom(fitMode, pageView_->FitInputFor());
        status_->SetZoom(QString::fromStdString(ZoomFieldText(zoom)));
    }
    pageView_->SetZoom(zoom);
    pageView_->SetRasterOp(rasterOp);
    // A file with no page at all is spoken of as a whole, as the command-
    // line tool speaks of it; a page missing from a file, by its number.
    const bool noPages = !viewDocument_.HasImage() && viewDocument_.pageCount <= 0 && !openProblem_.empty();
    const QString notice = noPages ? QString::fromStdString(openProblem_)
                                   : PageNotice(viewDocument_.HasImage(), currentPage, viewDocument_.pageCount,
                                                viewDocument_.PageProblem(currentPage));
    pageView_->SetNotice(notice);
    if (keep) {
        pageView_->LayOutPageKeeping(*keep);
    } else {
        pageView_->LayOutPage();
    }
}

// Either client shown closes the preview first, so that the toolbars and
// the client never disagree.
void MainFrame::ShowPageView() {
    if (previewActive) ClosePrintPreview();
    viewMode = 1;
    clients_->setCurrentWidget(pageView_);
    // The keys go to the client shown, never to a toolbar button.
    pageView_->setFocus();
    ScheduleCommandStateUpdate();
}

void MainFrame::ShowMaximizedOrLarge() {
    if (const QScreen* s = screen(); s != nullptr) {
        const QRect area = s->availableGeometry();
        const QSize size(area.width() * 4 / 5, area.height() * 4 / 5);
        resize(size);
        move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    }
    showMaximized();
}

void MainFrame::ShowFolderBar() {
    if (previewActive) ClosePrintPreview();
    viewMode = 0;
    clients_->setCurrentWidget(folderBar_);
    folderBar_->list()->setFocus();
    ScheduleCommandStateUpdate();
}

void MainFrame::ChangeThumbnailSize(int id) {
    if (!folderBar_->ListVisible()) return;
    thumbnailSizeCommand_ = id;
    // New pictures for every file: the summaries start over too.
    folderBar_->Stop();
    summaries.Clear();
    if (id == kCmdSmallThumbnail) folderBar_->SetCellSize(150, 160);
    if (id == kCmdNormalThumbnail) folderBar_->SetCellSize(260, 270);
    if (id == kCmdLargeThumbnail) folderBar_->SetCellSize(470, 480);
    SaveFolderBarSettings();
}

// The size kept from the last run, before anything is listed.
void MainFrame::SetThumbnailCell(int sizeCommand) {
    if (sizeCommand == kCmdNormalThumbnail) folderBar_->list()->SetCellSize(260, 270);
    if (sizeCommand == kCmdLargeThumbnail) folderBar_->list()->SetCellSize(470, 480);
}

void MainFrame::ToggleGreyThumbnails() {
    folderBar_->list()->SetGreyLevels(!folderBar_->list()->greyLevels());
    SaveFolderBarSettings();
    ScheduleCommandStateUpdate();
    // Every picture drawn again the new way; the summaries start over too.
    folderBar_->Stop();
    summaries.Clear();
    folderBar_->Start();
}

void MainFrame::SaveFolderBarSettings() {
    folderSettings_.lastFolder = folderPath;
    folderSettings_.sizeCommand = thumbnailSizeCommand_;
    folderSettings_.greyLevels = folderBar_->list()->greyLevels();
    if (store_) folderSettings_.Save(*store_, kProgramKey);
}

void MainFrame::closeEvent(QCloseEvent* event) {
    // Stops the slide show, so that no timer tick opens another file once the window has closed.
    slideTimer_.stop();
    folderBar_->Stop();
    event->accept();
}

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers no drop unless the drag was accepted on entry. Whether the first item is a local
    // file is tested in dropEvent.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// A file dropped on the window opens as from File Open.
void MainFrame::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    folderIndex = -1;
    viewDocument_.SetDetectionSettings(DetectionSettings{});
    OpenInView(QFile::encodeName(urls.first().toLocalFile()).toStdString());
    event->acceptProposedAction();
}

// A help file of our own, shown by the desktop's handler: beside the
// program, or in its share folder once installed. The translation names
// the help file in its language, so help and menus speak the same one;
// the English file stands in where that is missing.
void MainFrame::ShowHelp() {
    const QString base = QCoreApplication::applicationDirPath();
    //: The name of the help file written in this language, in resources/help.
    const QString translated = QCoreApplication::translate("MainFrame", "index.html");
    for (const QString& name : {translated, QString("index.html")}) {
        for (const QString& folder :
             {base + "/help/", base + "/../share/quillon/help/", QString(QUILLON_SOURCE_HELP_FOLDER "/")}) {
            if (QFileInfo::exists(folder + name)) {
                QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder + name).absoluteFilePath()));
                return;
            }
        }
    }
}

void MainFrame::ShowAbout() { dialogs::ShowAboutDialog(QApplication::activeWindow()); }

}  // namespace quillon::shell
