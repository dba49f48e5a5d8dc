// The viewer's main window on the offscreen platform.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <cstring>
#include <filesystem>
#include <functional>

#include "codec/ByteOrder.h"
#include "dialogs/NumberField.h"
#include "dialogs/SettingsDialogs.h"
#include "dialogs/SlideIntervalDialog.h"
#include "folderbar/FolderBar.h"
#include "platform/PageBitmap.h"
#include "platform/QtSettingsStore.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/PageView.h"
#include "shell/StatusFields.h"
#include "shell/StringTable.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TiffBuilder.h"

using namespace quillon;
using namespace quillon::shell;

namespace {

// A G4 TIFF of `pages` pages of 1728 x 1100 at 204 x 98 dpi.
void WriteFax(const QString& path, int pages, int width = 1728, int height = 200) {
    testing::TiffBuilder b;
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    // Page i is drawn from pattern i + 1, so the pages of one file differ and a test can build the
    // expected rows again, as PatternRows(1728, 200, 1) does for the first page.
    for (int i = 0; i < pages; ++i) {
        auto page = testing::FaxPage(
            static_cast<uint32_t>(width), static_cast<uint32_t>(height), 4, static_cast<uint32_t>(height),
            {testing::Encode(testing::PatternRows(width, height, static_cast<uint32_t>(i + 1)), o)});
        b.AddPage(page);
    }
    // The bytes are a TIFF whatever the name says. Tests use this to write .g3n files that
    // convert.
    testing::WriteFileBytes(path.toStdString(), b.Build());
}

// Answers every settings dialog with fixed values.
class ScriptedDialogs : public dialogs::SettingsDialogs {
public:
    // Set by the test before it runs the command. A field left unset answers with an empty
    // optional, and the arguments the frame passes are ignored.
    std::optional<uint8_t> bitOrder;
    std::optional<dialogs::ResolutionPositions> resolutions;
    std::optional<int> page;
    std::optional<uint8_t> AskBitOrder(QWidget*, uint8_t) override { return bitOrder; }
    std::optional<dialogs::ResolutionPositions> AskResolutions(QWidget*, dialogs::ResolutionPositions) override {
        return resolutions;
    }
    std::optional<int> AskPageNumber(QWidget*, int, int) override { return page; }
};

// The toolbar button that shows `id`.
QToolButton* ButtonFor(MainFrame& f, int id) {
    // Searches the whole frame for a button whose default action is the frame's own action object,
    // so captions and icons do not matter. Null if no button shows the command.
    for (QToolButton* b : f.findChildren<QToolButton*>()) {
        if (b->defaultAction() == f.Action(id)) return b;
    }
    return nullptr;
}

// Opens the menu bar's menu holding `id` with a click on its title.
QMenu* OpenMenuHolding(MainFrame& f, int id) {
    for (QAction* title : f.menuBar()->actions()) {
        QMenu* menu = title->menu();
        // Only a menu's direct items are compared; an action that sits in a submenu is not found.
        if (menu == nullptr || !menu->actions().contains(f.Action(id))) continue;
        QTest::mouseClick(f.menuBar(), Qt::LeftButton, {}, f.menuBar()->actionGeometry(title).center());
        // The menu is returned only once it is on screen, because the callers then aim at
        // positions inside it.
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return nullptr;
        return menu;
    }
    return nullptr;
}

// Chooses the menu item of `id` with the mouse, as a user would.
bool ChooseFromMenu(MainFrame& f, int id) {
    QMenu* menu = OpenMenuHolding(f, id);
    if (menu == nullptr) return false;
    // If the item opens a modal dialog this call returns only after the dialog is closed, so
    // WhenModal has to be called first. The true below says that the click was sent, not that the
    // command succeeded.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(f.Action(id)).center());
    return true;
}

// Runs `act` on the modal dialog once it shows (closes it after 5 s).
void WhenModal(std::function<void(QDialog*)> act) {
    // The function returns before the timer fires, so `act` is copied into the lambda. What `act`
    // itself captures by reference must live until the dialog is done.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        // If a check in `act` fails, `act` returns early and the dialog would stay open for good;
        // this ends its loop. With the dialog as context the timer is dropped when the dialog is
        // destroyed first.
        QTimer::singleShot(5000, dialog, &QDialog::reject);
        act(dialog);
    });
}

// Restores the working folder a test changes.
class WorkingFolder {
public:
    // The old folder is read in the initializer, before the body changes it. The working folder
    // belongs to the whole process, so an object of this class should live only as long as the
    // step that needs it.
    explicit WorkingFolder(const QString& path) : before_(QDir::currentPath()) { QDir::setCurrent(path); }
    ~WorkingFolder() { QDir::setCurrent(before_); }

private:
    QString before_;
};

}  // namespace

// Tests of the main window, driven partly by direct calls such as OpenInView and RunCommand and
// partly by mouse and keys. The tests share one temporary folder but each builds its own frame.
// Hooks such as showMessage and chooseSaveName replace dialogs that would otherwise wait for a
// user.
class MainFrameTest : public QObject {
    Q_OBJECT

private:
    // One folder for the whole class, deleted with it. Files of earlier tests are still there, so
    // a test needs file names that no other test relies on being absent or different.
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Each test keeps its recent files in a settings file of its own.
    QString SettingsPath() const { return Path(QString(QTest::currentTestFunction()) + ".ini"); }
    std::unique_ptr<MainFrame> MakeFrame() {
        // Frames made within one test function share its settings file. The tests of the recent
        // list need this: the second frame finds what the first one stored. The rows of a
        // data-driven test share the file as well.
        auto frame = std::make_unique<MainFrame>(std::make_unique<platform::QtSettingsStore>(SettingsPath()));
        // A fixed size, since several tests depend on the room around the page: a fax 847 wide
        // leaves a margin at the side, one 1020 high has to scroll.
        frame->resize(1200, 900);
        frame->show();
        return frame;
    }
    static bool Enabled(MainFrame& f, int id) {
        // Brings the action states up to date first, so the answer reflects the frame as it is now
        // and not as it was at the last refresh.
        f.UpdateCommandStates();
        return f.Action(id)->isEnabled();
    }

private slots:
    void startsInTheFolderBarWithPageCommandsDisabled() {
        auto f = MakeFrame();
        QCOMPARE(f->windowTitle(), QString("Quillon"));
        // Mode 0 is the folder bar and 1 the page view.
        QCOMPARE(f->viewMode, 0);
        for (int id : {kCmdNextPage, kCmdZoomIn, kCmdFlip, kCmdBitOrder, kCmdNextImage, kCmdPageNumber})
            QVERIFY2(!Enabled(*f, id), qPrintable(QString::number(id)));
        // These two need no open file, unlike the commands in the loop above.
        QVERIFY(Enabled(*f, kCmdSlideInterval));
        QVERIFY(Enabled(*f, kCmdOpen));
        QVERIFY(f->Action(kCmdFolderBar)->isChecked());
        QCOMPARE(f->statusFields()->message(), QString("Ready"));
        // Menu 128 has the six menus in order.
        QStringList titles;
        for (QAction* a : f->menuBar()->actions()) titles << a->text();
        QCOMPARE(titles, QStringList({"&File", "Image", "&Page", "&Settings", "&View", "&Help"}));
    }

    void opensAFaxAndShowsItsPage() {
        WriteFax(Path("two.tif"), 2);
        auto f = MakeFrame();
        QCOMPARE(f->OpenInView(Path("two.tif").toStdString()), 1);
        QCOMPARE(f->windowTitle(), "Quillon - " + Path("two.tif"));
        QCOMPARE(f->viewMode, 1);
        QCOMPARE(f->currentKind, kKindTiff);
        QCOMPARE(f->statusFields()->page(), QString(" 1 (Total: 2)"));
        QCOMPARE(f->statusFields()->size(), QString(" 1728x200x1"));
        QCOMPARE(f->statusFields()->zoom(), QString(" 100%"));
        QCOMPARE(f->statusFields()->coding(), QString("CCITT Group 4 2D (T.6 2D)"));
        // The page view's bitmap is the page: 1 bits white.
        const QImage& bitmap = f->pageView()->bitmap();
        QCOMPARE(bitmap.size(), QSize(1728, 200));
        const auto rows = testing::PatternRows(1728, 200, 1);
        // A sample of the page is enough: 6 rows by 133 columns. Steps of 13 and 37 share no
        // factor with 8, so the sample does not keep to one bit position in the bytes.
        for (int y = 0; y < 200; y += 37) {
            for (int x = 0; x < 1728; x += 13) {
                // The two sides count the other way round: index 0 is black in the bitmap, 1 is
                // black in the pattern rows.
                const bool black = bitmap.pixelIndex(x, y) == 0;
                QCOMPARE(black, rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == 1);
            }
        }
        // 1728 x 200 at 204 x 196 dpi is 847 x 102 hundredths of an inch.
        QCOMPARE(f->pageView()->layout().display.width, 847);
        // The fractions are dropped: 1728 * 100 / 204 is 847.06 and 200 * 100 / 196 is 102.04.
        QCOMPARE(f->pageView()->layout().display.height, 102);
        QVERIFY(Enabled(*f, kCmdNextPage));
        QVERIFY(Enabled(*f, kCmdLastPage));
        QVERIFY(!Enabled(*f, kCmdPrevPage));
        f->RunCommand(kCmdNextPage);
        // currentPage counts from 0 and the status field from 1, so page 1 here reads " 2 (Total:
        // 2)" below.
        QCOMPARE(f->currentPage, 1);
        QCOMPARE(f->statusFields()->page(), QString(" 2 (Total: 2)"));
        QVERIFY(!Enabled(*f, kCmdNextPage));
    }

    void zoomCommandsStepInSinglePrecision() {
        WriteFax(Path("z.tif"), 1);
        auto f = MakeFrame();
        f->OpenInView(Path("z.tif").toStdString());
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            f->RunCommand(kCmdZoomOut);
            seen << f->statusFields()->zoom();
        }
        // The texts fit steps of an eighth with the fraction cut off, not rounded: 0.875 shows as
        // 87% and 0.625 as 62%.
        QCOMPARE(seen, QStringList({" 87%", " 75%", " 62%"}));
        // From 62.5% to 400% takes 27 steps of an eighth, so 40 run well into the limit. The rest
        // must change nothing.
        for (int i = 0; i < 40; ++i) f->RunCommand(kCmdZoomIn);
        QCOMPARE(f->statusFields()->zoom(), QString(" 400%"));
        QVERIFY(!Enabled(*f, kCmdZoomIn));
        QCOMPARE(f->pageView()->layout().display.width, 847 * 4);
    }

    void aPageOfTinyResolutionsShowsWithoutAStretchedCopy() {
        // 1 x 1 dpi: every page pixel is a square of 100 screen pixels, a
        // display of 172800 x 110000. A stretched copy of all of it would
        // take 2.4 GB and half a minute; only the part in the window is drawn.
        testing::TiffBuilder b;
        testing::EncodeOptions o;
        o.scheme = testing::Scheme::kG4;
        // Kept for the whole test, as the expected colour of each screen pixel is looked up in
        // these rows.
        const auto rows = testing::PatternRows(1728, 1100, 5);
        auto page = testing::FaxPage(1728, 1100, 4, 1100, {testing::Encode(rows, o)});
        for (auto& field : page.fields) {
            // In TIFF 282 and 283 are XResolution and YResolution. Each is a fraction, so {1, 1}
            // means 1/1, one dot per inch.
            if (field.tag == 282 || field.tag == 283) field.values = {1, 1};
        }
        b.AddPage(page);
        testing::WriteFileBytes(Path("tiny-dpi.tif").toStdString(), b.Build());
        auto f = MakeFrame();
        QElapsedTimer timer;
        // Started after the frame is built, so only opening and drawing count. The same timer runs
        // on to the last check, which allows 10 seconds for everything.
        timer.start();
        f->OpenInView(Path("tiny-dpi.tif").toStdString());
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(f->pageView()->layout().display.width, 172800);
        QCOMPARE(f->pageView()->layout().display.height, 110000);
        // Each screen pixel shows the page pixel it lies in, scrolled or
        // not, plain or reversed.
        const auto check = [&](int scrollX, int scrollY, bool reversed) {
            // One scroll step is one screen pixel, and a page wider than the window has no margin,
            // so scrollX + x is the position on the page's display.
            f->pageView()->horizontalScrollBar()->setValue(scrollX);
            f->pageView()->verticalScrollBar()->setValue(scrollY);
            const QImage shown = f->pageView()->viewport()->grab().toImage();
            int compared = 0;
            // With scroll positions that are multiples of 100, starting at 50 hits the middle of
            // each page pixel, away from its edges. At scrollX 123400 and x 150 the column is
            // 123550 / 100 = 1235.
            for (int y = 50; y < shown.height(); y += 100) {
                for (int x = 50; x < shown.width(); x += 100) {
                    const int px = (scrollX + x) / 100, py = (scrollY + y) / 100;
                    const bool black = rows[static_cast<size_t>(py)][static_cast<size_t>(px)] == 1;
                    // Comparing with != acts as an exclusive or: a black page pixel must be dark
                    // when plain and light when reversed, a white one the opposite.
                    QCOMPARE(qGray(shown.pixel(x, y)) < 128, black != reversed);
                    ++compared;
                }
            }
            // Guards against a window so small that the loops compare next to nothing and the test
            // passes without proof.
            QVERIFY(compared > 20);
        };
        check(0, 0, false);
        check(123400, 54300, false);
        f->RunCommand(kCmdReversed);
        check(80000, 100000, true);
        QVERIFY(timer.elapsed() < 10000);
    }

    void flipAndMirrorActOnThePageInHand() {
        WriteFax(Path("f.tif"), 2);
        auto f = MakeFrame();
        f->OpenInView(Path("f.tif").toStdString());
        // QImage shares its pixels but separates them on writing, so this copy keeps the page as
        // it was however the view's bitmap changes.
        const QImage original = f->pageView()->bitmap();
        f->RunCommand(kCmdFlip);
        // Shows that the first flip did something; otherwise a command without effect would pass
        // the next check.
        QVERIFY(f->pageView()->bitmap() != original);
        f->RunCommand(kCmdFlip);
        QCOMPARE(f->pageView()->bitmap(), original);
        // Mirroring is not remembered for the page. Going on and back brings the page as the file
        // has it, which the last comparison expects.
        f->RunCommand(kCmdMirror);
        f->RunCommand(kCmdNextPage);
        f->RunCommand(kCmdPrevPage);
        QCOMPARE(f->pageView()->bitmap(), original);
    }

    void doubleClickGoesBackToTheFolders() {
        WriteFax(Path("d.tif"), 1);
        auto f = MakeFrame();
        f->OpenInView(Path("d.tif").toStdString());
        // Sent to the viewport, the child widget that gets the mouse events of a scroll area, not
        // to the view itself.
        QTest::mouseDClick(f->pageView()->viewport(), Qt::LeftButton);
        QCOMPARE(f->viewMode, 0);
        // The file stays the current one in the folder bar, so the folder bar command can go back
        // to its page.
        QCOMPARE(f->currentPath, Path("d.tif").toStdString());
        f->RunCommand(kCmdFolderBar);
        QCOMPARE(f->viewMode, 1);
    }

    void barsToggle() {
        auto f = MakeFrame();
        f->RunCommand(kCmdToolbar);
        // The check mark is set when the states are refreshed, not by reading the toolbar, so the
        // refresh has to come before the test.
        f->UpdateCommandStates();
        QVERIFY(!f->Action(kCmdToolbar)->isChecked());
        QVERIFY(!f->menuBar()->isHidden());
        f->RunCommand(kCmdStatusBar);
        // isHidden tells whether this widget itself was hidden, whatever the state of the window
        // around it.
        QVERIFY(f->statusBar()->isHidden());
    }

    void recentFilesAreStoredAndShown() {
        for (int i = 0; i < 3; ++i) WriteFax(Path(QString("r%1.tif").arg(i)), 1);
        {
            auto f = MakeFrame();
            // An empty list still has one entry, the placeholder, so first() is valid here.
            QCOMPARE(f->recentFilesMenu()->actions().first()->text(), QString("(empty)"));
            // The newest file goes to the top: after r0, r1 and r2 the menu reads r2, r1, r0.
            for (int i = 0; i < 3; ++i) f->OpenInView(Path(QString("r%1.tif").arg(i)).toStdString());
            QCOMPARE(f->recentFilesMenu()->actions().first()->text(), "&1 " + Path("r2.tif"));
            // Choosing the second makes it the first.
            f->RunCommand(kCmdRecentFirst + 1);
            QCOMPARE(f->currentPath, Path("r1.tif").toStdString());
            QCOMPARE(f->recentFilesMenu()->actions().first()->text(), "&1 " + Path("r1.tif"));
            QCOMPARE(f->recentFilesMenu()->actions().at(1)->text(), "&2 " + Path("r2.tif"));
        }
        // The first frame is gone by now, so this store reads what was left in the settings file
        // and not the frame's memory.
        platform::QtSettingsStore store(SettingsPath());
        const std::string key = std::string(kProgramKey) + "\\" + kRecentSubkey;
        // DocumentCount is 12 although three files were opened, so it does not count the entries.
        // Those are numbered from 1 with the newest first, and Document4 is absent.
        QCOMPARE(store.ReadNumber(key, "DocumentCount").value_or(0), 12u);
        QCOMPARE(QString::fromStdString(store.ReadText(key, "Document1").value_or("")), Path("r1.tif"));
        QVERIFY(!store.ReadText(key, "Document4"));
        auto again = MakeFrame();
        QCOMPARE(again->recentFilesMenu()->actions().size(), 3);
    }

    void saveAsConvertsAndShowsTheTiff() {
        // A Zetafax file is a TIFF under another name: it converts.
        WriteFax(Path("in.g3n"), 2);
        auto f = MakeFrame();
        std::vector<std::string> messages;
        // Takes the place of the message box, which would stop the test until someone closed it.
        // The texts are gathered in order.
        f->showMessage = [&](const char*, const char* text) { messages.push_back(text); };
        std::string proposed;
        f->chooseSaveName = [&](const std::string& p) {
            proposed = p;
            return Path("out.tif").toStdString();
        };
        f->OpenInView(Path("in.g3n").toStdString());
        f->RunCommand(kCmdSaveAs);
        // The dot before the old extension becomes an underscore, so "in.g3n" is proposed as
        // "in_g3n".
        QCOMPARE(QString::fromStdString(proposed), QString(Path("in.g3n")).replace('.', '_'));
        // After the conversion the view changes to the new TIFF with both pages.
        QCOMPARE(f->currentPath, Path("out.tif").toStdString());
        QCOMPARE(f->currentKind, kKindTiff);
        QCOMPARE(f->viewDocument().pageCount, 2);
        // The open file is now a TIFF and the chosen name asks for a TIFF, so a message is given
        // instead of a conversion.
        f->RunCommand(kCmdSaveAs);
        QCOMPARE(messages, std::vector<std::string>{"The file is already that format,no conversion needed!"});
        f->chooseSaveName = [&](const std::string&) { return Path("noextension").toStdString(); };
        // The source is opened again because the TIFF now in view would not lead to this message.
        // The target format follows from the extension, and "noextension" gives none.
        f->OpenInView(Path("in.g3n").toStdString());
        f->RunCommand(kCmdSaveAs);
        QCOMPARE(messages.back(), std::string("Unknown file format,cannot convert!"));
    }

    void settingsReloadTheFile() {
        WriteFax(Path("s.tif"), 3);
        auto f = MakeFrame();
        // The frame takes ownership on the next line. This plain pointer only serves to change the
        // answers later and must not be deleted or used after f->dialogs is reset.
        auto* scripted = new ScriptedDialogs;
        f->dialogs.reset(scripted);
        f->OpenInView(Path("s.tif").toStdString());
        scripted->page = 2;
        f->RunCommand(kCmdPageNumber);
        // The answer is a page number counted from 0: 2 is the third and last page.
        QCOMPARE(f->currentPage, 2);
        // Zoom and page are both moved away from their start values first, so the checks below can
        // tell that the reload put them back.
        f->RunCommand(kCmdZoomIn);
        scripted->bitOrder = 2;
        f->RunCommand(kCmdBitOrder);
        QCOMPARE(f->viewDocument().settings.BitOrder, 2);
        QCOMPARE(f->currentPage, 0);
        QCOMPARE(f->zoom, 1.0f);
        // A new horizontal resolution keeps the pixels, changes the shape.
        scripted->resolutions = dialogs::ResolutionPositions{2, 1};
        f->RunCommand(kCmdResolutions);
        // The answer {2, 1} gives positions in the lists of resolutions, not dots per inch:
        // position 2 across is 400 here and position 1 down is 200.
        QCOMPARE(f->viewDocument().page.xResolution, 400);
        QCOMPARE(f->viewDocument().page.yResolution, 200);
        // 1728 pixels at 400 dpi are 4.32 inches, 432 on screen at 100%.
        QCOMPARE(f->pageView()->layout().display.width, 432);
    }

    void reversedImageSwapsTheColours() {
        WriteFax(Path("v.tif"), 1);
        auto f = MakeFrame();
        f->OpenInView(Path("v.tif").toStdString());
        f->RunCommand(kCmdReversed);
        QCOMPARE(f->rasterOp, platform::RasterOp::kInvertedCopy);
        // The frame and its view each hold the drawing mode, and the command has to change both.
        QCOMPARE(f->pageView()->rasterOp(), platform::RasterOp::kInvertedCopy);
    }

    // A page that gives none shows why in the view, not the page before it.
    void aPageThatGivesNoPageShowsWhy() {
        std::vector<uint8_t> file(1532, 0);
        // Eight bytes for seven letters: the zero that ends the text is copied too.
        std::memcpy(file.data(), "QLIIFAX", 8);
        PutLe16(&file[8], 3);
        PutLe16(&file[10], 60);
        PutLe32(&file[12], 60);
        for (uint32_t i = 0; i < 2; ++i) {
            // The page table starts at byte 32 with four bytes a page. Each entry is the file's
            // size before its page is appended, 1532 for the first. Bytes 32 and 36 are filled;
            // the entry at 40 keeps the 0 of the zeroed buffer, which is the gap the test needs.
            PutLe32(&file[32 + 4 * i], static_cast<uint32_t>(file.size()));
            const auto page = testing::Encode(testing::PatternRows(1728, 60, i + 1),
                                              {.scheme = testing::Scheme::kG3OneD, .bitOrder = 1});
            file.insert(file.end(), page.begin(), page.end());
        }
        testing::WriteFileBytes(Path("gap.qfx").toStdString(), file);
        auto f = MakeFrame();
        f->OpenInView(Path("gap.qfx").toStdString());
        // The first page must show properly, so that the empty bitmap later is known to come from
        // the third page and not from the whole file.
        QVERIFY(!f->pageView()->bitmap().isNull());
        QVERIFY(f->pageView()->notice().isEmpty());
        f->RunCommand(kCmdNextPage);
        f->RunCommand(kCmdNextPage);
        // The page number moves on even though the page has no image.
        QCOMPARE(f->currentPage, 2);
        QVERIFY(f->pageView()->bitmap().isNull());
        QCOMPARE(f->pageView()->notice(),
                 QString("Page 3 cannot be shown: it is without data: its entry in the page table is 0."));
        // The words are drawn: white on the grey background.
        const QImage shown = f->pageView()->viewport()->grab().toImage();
        bool white = false;
        for (int y = 0; y < shown.height() && !white; ++y) {
            // Both loops stop at the first white pixel. With no bitmap to draw, white can only
            // come from the letters.
            for (int x = 0; x < shown.width() && !white; ++x) white = shown.pixelColor(x, y) == QColor(Qt::white);
        }
        QVERIFY(white);
        // Going back to a good page must bring its image and also clear the notice.
        f->RunCommand(kCmdFirstPage);
        QVERIFY(!f->pageView()->bitmap().isNull());
        QVERIFY(f->pageView()->notice().isEmpty());
    }

    void aFileThatDoesNotOpenShowsNoPage() {
        auto f = MakeFrame();
        f->OpenInView(Path("missing.tif").toStdString());
        // The title takes the path even though nothing was opened, while the size reads 0x0.
        QCOMPARE(f->windowTitle(), "Quillon - " + Path("missing.tif"));
        QCOMPARE(f->statusFields()->size(), QString(" 0x0x1"));
        QVERIFY(f->pageView()->bitmap().isNull());
        QVERIFY(!Enabled(*f, kCmdZoomIn));
    }

    void browsesTheFilesOfAFolder() {
        QDir(dir_.path()).mkdir("folder");
        for (const char* name : {"a.tif", "b.tif", "c.tif"}) WriteFax(Path(QString("folder/") + name), 1);
        testing::WriteFileBytes(Path("folder/notes.txt").toStdString(), {'x'});
        testing::WriteFileBytes(Path("folder/data.raw").toStdString(), {'x'});
        auto f = MakeFrame();
        f->OnFolderSelected(Path("folder").toStdString());
        QCOMPARE(f->windowTitle(), "Quillon - " + Path("folder"));
        // Raw files and files that are never faxes are not listed.
        QCOMPARE(f->fileNames.size(), size_t{3});
        // -1 means that no file of the folder is open yet; from 0 on it is the position in
        // fileNames.
        QCOMPARE(f->folderIndex, -1);
        QVERIFY(Enabled(*f, kCmdSmallThumbnail));
        f->OnThumbOpen(0);
        // The path is remembered rather than assumed to be a.tif, so the wrap check below does not
        // depend on how the folder is sorted.
        const std::string first = f->currentPath;
        QCOMPARE(f->folderIndex, 0);
        QVERIFY(Enabled(*f, kCmdNextImage));
        QVERIFY(!Enabled(*f, kCmdPrevImage));
        f->RunCommand(kCmdNextImage);
        QCOMPARE(f->folderIndex, 1);
        f->RunCommand(kCmdNextImage);
        QVERIFY(!Enabled(*f, kCmdNextImage));
        // The slide show wraps to the first file.
        f->slideInterval = 30;
        // The interval is in milliseconds. The show starts at the last file, index 2, so its first
        // step has to wrap to 0.
        f->RunCommand(kCmdSlideShow);
        QTRY_COMPARE_WITH_TIMEOUT(f->folderIndex, 0, 2000);
        QCOMPARE(f->currentPath, first);
        // The same command that starts the show stops it. Left running, it would change files
        // during the checks below.
        f->RunCommand(kCmdSlideShow);
        QVERIFY(!f->slideShowRunning);
        // Opening the file already shown only switches to the page view.
        f->ShowFolderBar();
        f->zoom = 2.0f;
        f->OnThumbOpen(0);
        QCOMPARE(f->viewMode, 1);
        // A reload puts the zoom back to 1, as settingsReloadTheFile shows. Finding 2 here proves
        // that the file was not read again.
        QCOMPARE(f->zoom, 2.0f);
    }

    // Pointing at a toolbar button reaches the menus holding its action;
    // the status fields must stay, and paging by the buttons shows pages.
    void toolbarHoverKeepsTheStatusFields() {
        WriteFax(Path("hover.tif"), 3);
        auto f = MakeFrame();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->OpenInView(Path("hover.tif").toStdString());
        f->UpdateCommandStates();
        QToolButton* next = ButtonFor(*f, kCmdNextPage);
        QVERIFY(next != nullptr);
        QTest::mouseMove(next);
        // The hover has to have reached the button before the fields are checked, or the check
        // would pass without testing anything.
        QTRY_VERIFY(next->underMouse());
        QVERIFY(f->statusFields()->fieldsShown());
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(f->currentPage, 1);
        QVERIFY(f->statusFields()->fieldsShown());
        QCOMPARE(f->statusFields()->page(), QString(" 2 (Total: 3)"));
        QCOMPARE(f->statusFields()->message(), QString("Ready"));
        QTest::mouseMove(f->pageView()->viewport());
        QVERIFY(f->statusFields()->fieldsShown());
        // An open menu still has the bar to itself while an item is lit.
        QMenu* menu = OpenMenuHolding(*f, kCmdNextPage);
        QVERIFY(menu != nullptr);
        QTest::mouseMove(menu, menu->actionGeometry(f->Action(kCmdNextPage)).center());
        // The prompt of a lit menu item takes over the whole status bar, so here the fields have
        // to be gone; they return once the menu closes.
        QTRY_VERIFY(!f->statusFields()->fieldsShown());
        QCOMPARE(f->statusFields()->message(), QString::fromStdString(PromptFor(kCmdNextPage)));
        menu->close();
        QTRY_VERIFY(f->statusFields()->fieldsShown());
    }

    // The keys go to the client: never to a toolbar button unmarked.
    void theClientHasTheKeyboard() {
        // 2000 rows at 196 dpi are 1020 pixels high, more than the window's 900, so the Down key
        // has something to scroll.
        WriteFax(Path("keys.tif"), 2, 1728, 2000);
        auto f = MakeFrame();
        // Without an active window QApplication has no focus widget, and the comparisons below
        // would see null.
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->folderBar()->list()));
        int asked = 0;
        // Counts how often the Open command asks for a name. Space presses a focused button, so a
        // count above 0 would mean that the toolbar had the keyboard.
        f->chooseOpenName = [&] {
            ++asked;
            return std::string();
        };
        f->OpenInView(Path("keys.tif").toStdString());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->pageView()));
        // Sent to the window, not to a widget, so Qt itself passes the key to whatever has the
        // focus. Sending it to the page view directly would prove nothing about focus.
        QTest::keyClick(f->windowHandle(), Qt::Key_Space);
        QCOMPARE(asked, 0);
        QTest::keyClick(f->windowHandle(), Qt::Key_Down);
        QVERIFY(f->pageView()->verticalScrollBar()->value() > 0);
        QTest::keyClick(f->windowHandle(), Qt::Key_PageDown);
        QCOMPARE(f->currentPage, 1);
        // Back in the folder bar the list has the keys again.
        QTest::mouseDClick(f->pageView()->viewport(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->folderBar()->list()));
        // A button reached by Tab shows a focus mark.
        QToolButton* open = ButtonFor(*f, kCmdOpen);
        const QImage plain = open->grab().toImage();
        // The bound of 60 makes the test fail, not hang, if Tab never reaches the button.
        for (int i = 0; i < 60 && !open->hasFocus(); ++i) QTest::keyClick(f->windowHandle(), Qt::Key_Tab);
        QVERIFY(open->hasFocus());
        // The picture taken before the focus arrived must differ from this one, whatever form the
        // focus mark has.
        QVERIFY(open->grab().toImage() != plain);
    }

    // Why a file shows nothing is said in the view, in the tool's words;
    // the title and the recent list still take the path.
    void aFileThatGivesNoPageSaysWhy_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("notice");
        // Empty bytes mean that the file is not written at all, which is how this row gets its
        // missing file.
        QTest::newRow("missing") << "missing.tif" << QByteArray()
                                 << "missing.tif cannot be opened: there is no such file.";
        QTest::newRow("not a fax") << "notes.txt" << QByteArray("hello") << "notes.txt is not a fax file.";
        // The length 8 is given because the bytes contain zeros, where a plain literal would end.
        // They are a little-endian TIFF header, II and 42 ('*'), followed by a directory offset of
        // 0.
        QTest::newRow("no pages")
            << "empty.tif" << QByteArray("II*\0\0\0\0\0", 8)
            << "empty.tif holds no decodable page (TIFF): page 1 is unreadable: its IFD offset is 0.";
    }
    void aFileThatGivesNoPageSaysWhy() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, notice);
        if (!bytes.isEmpty()) testing::WriteFileBytes(Path(name).toStdString(), {bytes.begin(), bytes.end()});
        auto f = MakeFrame();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->chooseOpenName = [&] { return Path(name).toStdString(); };
        // Only the choice of the name is replaced; the rest runs as for a user who clicks the Open
        // button.
        QTest::mouseClick(ButtonFor(*f, kCmdOpen), Qt::LeftButton);
        QCOMPARE(f->windowTitle(), "Quillon - " + Path(name));
        // Even a file that shows nothing enters the recent list. Rows share one settings file, so
        // older names may follow, but the newest comes first.
        QCOMPARE(f->recentFilesMenu()->actions().first()->text(), "&1 " + Path(name));
        // The page field still says 1 while the total is 0.
        QCOMPARE(f->statusFields()->page(), QString(" 1 (Total: 0)"));
        QVERIFY(f->pageView()->bitmap().isNull());
        QCOMPARE(f->pageView()->notice(), notice);
        const QImage shown = f->pageView()->viewport()->grab().toImage();
        bool white = false;
        for (int y = 0; y < shown.height() && !white; ++y) {
            for (int x = 0; x < shown.width() && !white; ++x) white = shown.pixelColor(x, y) == QColor(Qt::white);
        }
        QVERIFY(white);
    }

    // A dot in a folder's name stays; a conversion that fails says why.
    void saveAsKeepsTheFoldersAndSaysWhyItFailed() {
        // The dot in the folder's name is the point: only the dot in the file's name may become an
        // underscore.
        QDir(dir_.path()).mkdir("j.smith");
        WriteFax(Path("j.smith/fax.g3n"), 2);
        auto f = MakeFrame();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        std::vector<std::string> messages;
        f->showMessage = [&](const char*, const char* text) { messages.push_back(text); };
        std::string proposed;
        f->chooseSaveName = [&](const std::string& p) {
            proposed = p;
            // The proposal comes without an extension, so the hook adds one, making "fax_g3n.tif".
            return p + ".tif";
        };
        f->OpenInView(Path("j.smith/fax.g3n").toStdString());
        QVERIFY(ChooseFromMenu(*f, kCmdSaveAs));
        QCOMPARE(QString::fromStdString(proposed), Path("j.smith/fax_g3n"));
        QCOMPARE(f->currentPath, Path("j.smith/fax_g3n.tif").toStdString());
        QCOMPARE(f->viewDocument().pageCount, 2);
        QVERIFY(messages.empty());
        const QString nowhere = Path("no-such-folder/out.tif");
        f->chooseSaveName = [&](const std::string&) { return nowhere.toStdString(); };
        // The view now shows the converted TIFF, so the source has to be opened again before
        // another conversion can be tried.
        f->OpenInView(Path("j.smith/fax.g3n").toStdString());
        QVERIFY(ChooseFromMenu(*f, kCmdSaveAs));
        QCOMPARE(messages.size(), size_t{1});
        const QString said = QString::fromStdString(messages.front());
        // Only the beginning is compared, as more of the reason may follow.
        QVERIFY2(said.startsWith(nowhere + " was not written: the output cannot be written"), qPrintable(said));
        // A failed conversion leaves the source in view.
        QCOMPARE(f->currentPath, Path("j.smith/fax.g3n").toStdString());
    }

    // The save dialog itself keeps the folder's dots and refuses a folder
    // that is not there, saying which.
    void theSaveDialogRefusesAFolderThatIsNotThere() {
        QDir(dir_.path()).mkdir("k.jones");
        WriteFax(Path("k.jones/fax.g3n"), 1);
        auto f = MakeFrame();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->OpenInView(Path("k.jones/fax.g3n").toStdString());
        // The folder is really called k.jones. "k_jones" is what it would become if its dot were
        // replaced as well, and no such folder exists.
        const QString nowhere = Path("k_jones/out.tif");
        QString proposed;
        QString warned;
        bool stillOpen = false;
        WhenModal([&](QDialog* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            QVERIFY(dialog != nullptr);
            proposed = dialog->selectedFiles().value(0);
            // The name of the input field inside Qt's own file dialog. A dialog drawn by the
            // desktop has no such child, and the check after this would fail.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name != nullptr);
            name->setText(nowhere);
            // Queued before Return is pressed, because the warning box runs its own event loop
            // within that key click. This lambda fires in that loop, notes the text and closes the
            // box.
            QTimer::singleShot(0, [&, dialog] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box != nullptr) {
                    warned = box->text();
                    box->accept();
                }
                // A further step, so that it runs after the box has been accepted. Only then does
                // it show whether the save dialog survived the warning; the dialog is closed
                // afterwards to let the menu click return.
                QTimer::singleShot(0, [&, dialog] {
                    stillOpen = dialog->isVisible();
                    dialog->reject();
                });
            });
            QTest::keyClick(name, Qt::Key_Return);
        });
        QVERIFY(ChooseFromMenu(*f, kCmdSaveAs));
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(proposed, Path("k.jones/fax_g3n.tif"));
        // The message names the folder that is missing, not the file typed into it.
        QCOMPARE(warned, Path("k_jones") + "\nThis folder does not exist.");
        QVERIFY(stillOpen);
        QVERIFY(!QFileInfo::exists(nowhere));
        QCOMPARE(f->currentPath, Path("k.jones/fax.g3n").toStdString());
    }

    // Save As offers PDF beside TIFF; choosing it in the dialog's type list
    // gives a name typed without an extension ".pdf", and the PDF holds
    // every page, from a TIFF file as well. The open file stays in view.
    void saveAsWritesAPdfWhenThatTypeIsChosen_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("pdfType");  // the PDF type chosen in the dialog
        QTest::addColumn<QString>("typed");
        // Each row has a folder of its own, as two rows write a file called "out" and the test
        // also checks that no out.tif appears beside it.
        QTest::newRow("a Zetafax file") << "pdf-zetafax/fax.g3n" << 2 << true << "out";
        QTest::newRow("a TIFF file") << "pdf-tiff/fax.tif" << 3 << true << "out";
        // The name's own extension is enough, whatever type is shown.
        QTest::newRow("named .PDF") << "pdf-named/fax.g3n" << 1 << false << "out.PDF";
    }
    void saveAsWritesAPdfWhenThatTypeIsChosen() {
        QFETCH(QString, source);
        QFETCH(int, pages);
        QFETCH(bool, pdfType);
        QFETCH(QString, typed);
        const QString folder = QFileInfo(Path(source)).absolutePath();
        QDir().mkpath(folder);
        WriteFax(Path(source), pages);
        auto f = MakeFrame();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        std::vector<std::string> messages;
        f->showMessage = [&](const char*, const char* text) { messages.push_back(text); };
        f->OpenInView(Path(source).toStdString());
        QStringList types;
        WhenModal([&](QDialog* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            QVERIFY(dialog != nullptr);
            types = dialog->nameFilters();
            auto* typeList = dialog->findChild<QComboBox*>("fileTypeCombo");
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(typeList != nullptr && name != nullptr);
            if (pdfType) {
                typeList->setFocus();
                // A key press counts as the user's choice and makes the combo box emit activated,
                // which setting the index from code does not. One step down goes from TIFF to the
                // second entry, PDF.
                QTest::keyClick(typeList, Qt::Key_Down);
            }
            name->setFocus();
            // The whole path is typed, so the file lands in this row's folder whichever one the
            // dialog shows.
            name->setText(folder + "/" + typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QVERIFY(ChooseFromMenu(*f, kCmdSaveAs));
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(types, QStringList({"Tiff Files (*.tif)", "PDF Files (*.pdf)"}));
        // "out" must become "out.pdf", while "out.PDF" has an extension already and keeps it as
        // typed, capitals included.
        const QString pdf = folder + "/" + (typed.contains('.') ? typed : typed + ".pdf");
        QVERIFY2(QFileInfo::exists(pdf), qPrintable(QDir(folder).entryList().join(", ")));
        QVERIFY(!QFileInfo::exists(folder + "/out.tif"));
        QVERIFY(messages.empty());
        QProcess info;
        // Needs the pdfinfo program on the path. If it cannot be started, waitForFinished returns
        // false and the test fails.
        info.start("pdfinfo", {pdf});
        QVERIFY(info.waitForFinished(10000));
        QCOMPARE(info.exitCode(), 0);
        const QString said = QString::fromUtf8(info.readAllStandardOutput());
        // The line end after the number matters: without it a count of 2 would also match 20.
        QVERIFY2(said.contains(QRegularExpression("Pages: +" + QString::number(pages) + "\n")), qPrintable(said));
        // Unlike a conversion to TIFF, writing a PDF does not change the file in view.
        QCOMPARE(f->currentPath, Path(source).toStdString());
    }

    // A PDF that cannot be written says why in the message every failed
    // conversion gives, and leaves nothing of itself.
    void saveAsPdfSaysWhyItFailed() {
        WriteFax(Path("pdf-fails.g3n"), 1);
        auto f = MakeFrame();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // The caption is kept along with the text here, since the failure's title is checked too.
        std::vector<std::pair<std::string, std::string>> messages;
        f->showMessage = [&](const char* caption, const char* text) { messages.emplace_back(caption, text); };
        // The folder is never created, so the output cannot be opened for writing.
        const QString nowhere = Path("no-such-folder/out.pdf");
        f->chooseSaveName = [&](const std::string&) { return nowhere.toStdString(); };
        f->OpenInView(Path("pdf-fails.g3n").toStdString());
        QVERIFY(ChooseFromMenu(*f, kCmdSaveAs));
        QCOMPARE(messages.size(), size_t{1});
        QCOMPARE(QString::fromStdString(messages.front().first), QString("Conversion Failed"));
        const QString said = QString::fromStdString(messages.front().second);
        QVERIFY2(said.startsWith(nowhere + " was not written: the output cannot be written"), qPrintable(said));
        QVERIFY(!QFileInfo::exists(nowhere));
        QCOMPARE(f->currentPath, Path("pdf-fails.g3n").toStdString());
    }

    // A name typed relative to the working folder is kept whole.
    void relativePathsAreStoredAbsolute() {
        WriteFax(Path("rel.tif"), 1);
        auto f = MakeFrame();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        {
            // Ends before the checks, so the old working folder is back by then. A path stored as
            // "./rel.tif" would no longer lead to the file.
            WorkingFolder here(dir_.path());
            f->chooseOpenName = [] { return std::string("./rel.tif"); };
            QTest::mouseClick(ButtonFor(*f, kCmdOpen), Qt::LeftButton);
        }
        const QString whole = QFileInfo(Path("rel.tif")).absoluteFilePath();
        QCOMPARE(QString::fromStdString(f->currentPath), whole);
        QCOMPARE(f->windowTitle(), "Quillon - " + whole);
        // From another folder the recent entry still opens the file.
        auto again = MakeFrame();
        // The first frame is still alive here, so the recent entry must reach the settings when a
        // file is opened, not when the window closes.
        QVERIFY(QTest::qWaitForWindowExposed(again.get()));
        QMenu* recent = again->recentFilesMenu();
        // popup returns at once where exec would wait for a choice, so the test can go on to click
        // the entry itself.
        recent->popup(again->mapToGlobal(QPoint(50, 50)));
        QTRY_VERIFY(recent->isVisible());
        QTest::mouseClick(recent, Qt::LeftButton, {}, recent->actionGeometry(recent->actions().first()).center());
        QVERIFY(again->viewDocument().HasImage());
    }

    // After the window shrinks the page is still reachable to its edge.
    void theScrollRangeCoversTheWholePage() {
        WriteFax(Path("wide.tif"), 1, 1728, 1000);
        auto f = MakeFrame();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->OpenInView(Path("wide.tif").toStdString());
        PageView* view = f->pageView();
        // A copy from before the window shrinks. The later checks compare the scroll ranges with
        // this placement.
        const PageLayout placed = view->layout();
        // The page is 847 wide in a window of 1200, so there is room at its left. That margin is
        // what makes the scroll range below worth testing.
        QVERIFY(placed.left > 0);
        f->resize(500, 400);
        // Waits until the view is really narrower than the page, as the new size may arrive with
        // later events.
        QTRY_VERIFY(view->viewport()->width() < placed.display.width);
        QScrollBar* across = view->horizontalScrollBar();
        QScrollBar* down = view->verticalScrollBar();
        // The range has to include the left margin. With a margin of 150 and a view 480 wide the
        // last position is 150 + 847 - 480 = 517; leaving the margin out would stop at 367 and
        // hide the last 150 columns.
        QCOMPARE(across->maximum() + view->viewport()->width(), placed.left + placed.display.width);
        QCOMPARE(down->maximum() + view->viewport()->height(), placed.top + placed.display.height);
        // Dragged to the end, the page's last column is on screen.
        across->setValue(across->maximum());
        QCOMPARE(placed.left + placed.display.width - view->scrollOffset().x(), view->viewport()->width());
    }

    // A file name need not be UTF-8: it goes through the recent list as
    // the bytes it is.
    void fileNamesThatAreNotUtf8Reopen() {
        // The bytes ff and fe occur in no UTF-8 text, and a QString would not keep them. The name
        // therefore stays a std::string, and the page is built here because WriteFax takes a
        // QString.
        const std::string name = Path("fax-").toStdString() + "\xff\xfe.tif";
        {
            testing::TiffBuilder b;
            testing::EncodeOptions o;
            o.scheme = testing::Scheme::kG4;
            b.AddPage(testing::FaxPage(1728, 50, 4, 50, {testing::Encode(testing::PatternRows(1728, 50, 1), o)}));
            testing::WriteFileBytes(name, b.Build());
        }
        {
            auto f = MakeFrame();
            f->OpenInView(name);
            QVERIFY(f->viewDocument().HasImage());
        }
        // A second frame in the same test reads the same settings file, so the name has made the
        // trip through storage and back.
        auto f = MakeFrame();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QMenu* recent = f->recentFilesMenu();
        recent->popup(f->mapToGlobal(QPoint(50, 50)));
        QTRY_VERIFY(recent->isVisible());
        QTest::mouseClick(recent, Qt::LeftButton, {}, recent->actionGeometry(recent->actions().first()).center());
        // The result is kept and checked only after the file is removed, because a failing QVERIFY
        // returns at once and would skip the removal.
        const bool reopened = f->currentPath == name && f->viewDocument().HasImage();
        // Qt cannot name this file to remove it with the folder.
        std::filesystem::remove(name);
        QVERIFY(reopened);
    }

    // A folder named by the user opens even where the tree leaves it out.
    void aHiddenFolderOpens() {
        // The leading dot makes the folder hidden on Unix.
        QDir(dir_.path()).mkpath(".cache/faxes");
        for (const char* n : {"a.tif", "b.tif"}) WriteFax(Path(QString(".cache/faxes/") + n), 1);
        auto f = MakeFrame();
        f->OpenFolder(Path(".cache/faxes/").toStdString());
        // The slash at the end of the given path is dropped in the stored one.
        QCOMPARE(QString::fromStdString(f->folderPath), Path(".cache/faxes"));
        QCOMPARE(f->fileNames.size(), size_t{2});
        QCOMPARE(f->windowTitle(), "Quillon - " + Path(".cache/faxes"));
    }

    // The page view's own menu: its captions, and its items work.
    void thePageMenuHasItsOwnCaptions() {
        WriteFax(Path("menu.tif"), 3);
        auto f = MakeFrame();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->OpenInView(Path("menu.tif").toStdString());
        QStringList captions;
        // Set before the click, since the menu may hold the program in its own event loop until an
        // item is chosen.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu != nullptr);
            QAction* next = nullptr;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) continue;
                captions << a->text();
                // The item is found by its caption, which this menu has for itself, and not
                // through the frame's action.
                if (a->text() == "Next page") next = a;
            }
            QVERIFY(next != nullptr && next->isEnabled());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(next).center());
        });
        QWindow* window = f->windowHandle();
        const QPoint at = f->pageView()->viewport()->mapTo(f.get(), QPoint(40, 40));
        // The right click goes to the window, because there Qt turns it into a context menu event.
        // A click sent straight to the viewport would deliver only the mouse events.
        QTest::mouseClick(window, Qt::RightButton, {}, at);
        QTRY_COMPARE(f->currentPage, 1);
        QCOMPARE(captions, QStringList({"First page", "Last page", "Previous page", "Next page", "Go to page number...",
                                        "Zoom in", "Zoom out", "Zoom level...", "Fax properties",
                                        "Change &bitorder and reload fax", "Change advance parameters"}));
    }

    // Seconds past what a timer holds are taken as the longest it holds.
    void aVeryLongSlideIntervalStillRuns() {
        auto f = MakeFrame();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        WhenModal([](QDialog* d) {
            auto* dialog = qobject_cast<dialogs::SlideIntervalDialog*>(d);
            QVERIFY(dialog != nullptr);
            // 4294967295 seconds is the largest number 32 bits hold, far beyond what a timer takes
            // in milliseconds.
            dialog->field()->setText("4294967295");
            QTest::keyClick(dialog->field(), Qt::Key_Return);
        });
        QVERIFY(ChooseFromMenu(*f, kCmdSlideInterval));
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        // The largest int is 2147483647 milliseconds. That is 2147483 whole seconds, hence
        // 2147483000.
        QCOMPARE(f->slideInterval, 2147483000);
    }

    void oddStridesArePaddedOnce() {
        BilevelPage page;
        page.width = 1730;
        page.height = 3;
        // 1730 pixels need 216.25 bytes, rounded up to 217. That is odd, and MakePageBitmap has to
        // widen each row to 218.
        page.stride = 217;
        page.pixels = PixelBuffer::Allocate(217 * 3);
        // Byte 217 is the first of row 1 and 0x80 its leftmost pixel. It marks where that row
        // begins before the padding.
        page.pixels.data()[217] = 0x80;
        QImage a = platform::MakePageBitmap(page);
        // The page itself is changed by the call, its stride included, not just the image
        // returned.
        QCOMPARE(page.stride, 218);
        // The mark must have moved with its row. With the new stride but unmoved bytes, byte 217
        // would be the padding of row 0.
        QCOMPARE(a.pixelIndex(0, 1), 1);
        // The stride is even now, so a second call on the same page must not widen the rows again.
        platform::MakePageBitmap(page);
        QCOMPARE(page.stride, 218);
    }
};

// Creates the QApplication and runs the private slots as tests in the order they are declared; the
// functions in the plain private part are not run.
QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
