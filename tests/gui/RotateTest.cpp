// Quarter turns of the open document, and browsing the open file's own
// folder while the folder bar lists none, driven through the keys, menus
// and buttons a user has.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <memory>
#include <string>

#include "codec/PageTransforms.h"
#include "dialogs/PropertiesSheet.h"
#include "dialogs/SettingsDialogs.h"
#include "document/FaxDocument.h"
#include "platform/QtSettingsStore.h"
#include "shell/CommandIds.h"
#include "shell/FileRules.h"
#include "shell/MainFrame.h"
#include "shell/PageView.h"
#include "shell/PrintRules.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TiffBuilder.h"

using namespace quillon;
using namespace quillon::shell;

namespace {

// A Group 4 TIFF of `pages` pages of `width` x `height`, each with its own
// pattern, so that a page shown in place of another is seen.
void WriteFax(const QString& path, int pages, int width, int height) {
    testing::TiffBuilder b;
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    for (int i = 0; i < pages; ++i) {
        const auto rows = testing::PatternRows(width, height, static_cast<uint32_t>(i + 1));
        b.AddPage(testing::FaxPage(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 4,
                                   static_cast<uint32_t>(height), {testing::Encode(rows, o)}));
    }
    testing::WriteFileBytes(path.toStdString(), b.Build());
}

// Page `index` of a TIFF file as our reader decodes it.
BilevelPage TiffPage(const QString& path, int index, int* pageCount = nullptr) {
    FaxDocument document;
    document.Open(path.toStdString(), kKindTiff);
    document.LoadPage(kKindTiff, index);
    if (pageCount != nullptr) *pageCount = document.pageCount;
    return std::move(document.page);
}

QToolButton* ButtonFor(MainFrame& f, int id) {
    for (QToolButton* b : f.findChildren<QToolButton*>()) {
        if (b->defaultAction() == f.Action(id)) return b;
    }
    return nullptr;
}

// Chooses the menu item of `id` with the mouse, from the menu bar.
bool ChooseFromMenu(MainFrame& f, int id) {
    for (QAction* title : f.menuBar()->actions()) {
        QMenu* menu = title->menu();
        if (menu == nullptr || !menu->actions().contains(f.Action(id))) continue;
        QTest::mouseClick(f.menuBar(), Qt::LeftButton, {}, f.menuBar()->actionGeometry(title).center());
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(f.Action(id)).center());
        return true;
    }
    return false;
}

// Answers the resolution dialog with `answer`, noting what it was shown.
class ResolutionAnswer : public dialogs::SettingsDialogs {
public:
    dialogs::ResolutionPositions shown{-1, -1};
    dialogs::ResolutionPositions answer;
    std::optional<dialogs::ResolutionPositions> AskResolutions(QWidget*, dialogs::ResolutionPositions p) override {
        shown = p;
        return answer;
    }
};

// Clicks the toolbar button of `id` once the frame has brought the
// buttons up to date, as it has long before a user's hand moves.
void Click(MainFrame& f, int id) {
    QApplication::processEvents();
    QToolButton* button = ButtonFor(f, id);
    QVERIFY(button != nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

void Press(MainFrame& f, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(f.windowHandle(), key, modifiers);
    QApplication::processEvents();
}

}  // namespace

class RotateTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
    std::unique_ptr<MainFrame> MakeFrame() {
        const QString settings = Path(QString(QTest::currentTestFunction()) + ".ini");
        auto frame = std::make_unique<MainFrame>(std::make_unique<platform::QtSettingsStore>(settings));
        frame->resize(1200, 900);
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get())) return nullptr;
        return frame;
    }
    // A folder of its own for each test, holding a small fax of each name.
    QString Folder(const QStringList& faxes) const {
        const QString folder = Path(QTest::currentTestFunction());
        QDir().mkpath(folder);
        for (const QString& name : faxes) WriteFax(folder + "/" + name, 1, 1728, 100);
        return folder;
    }
    static std::string Name(const MainFrame& f) {
        return QFileInfo(QString::fromStdString(f.currentPath)).fileName().toStdString();
    }
    static bool Enabled(MainFrame& f, int id) {
        f.UpdateCommandStates();
        return f.Action(id)->isEnabled();
    }
    // The page in view matches `expected` pixel for pixel.
    static std::string Differs(MainFrame& f, const BilevelPage& expected) {
        const BilevelPage& shown = f.viewDocument().page;
        if (shown.width != expected.width || shown.height != expected.height) {
            return "shown " + std::to_string(shown.width) + "x" + std::to_string(shown.height) + ", expected " +
                   std::to_string(expected.width) + "x" + std::to_string(expected.height);
        }
        return testing::FirstDifference(testing::RowsOf(expected), testing::RowsOf(shown));
    }

private slots:
    void commandsAreInTheImageMenuAndDisabledWithoutAPage() {
        auto f = MakeFrame();
        QVERIFY(f);
        QVERIFY(!Enabled(*f, kCmdRotateLeft));
        QVERIFY(!Enabled(*f, kCmdRotateRight));
        QCOMPARE(f->Action(kCmdRotateLeft)->text(), QString("Rotate Le&ft for all pages"));
        QCOMPARE(f->Action(kCmdRotateRight)->text(), QString("Rotate Ri&ght for all pages"));
        QCOMPARE(f->Action(kCmdRotateLeft)->shortcut(), QKeySequence("Ctrl+L"));
        QCOMPARE(f->Action(kCmdRotateRight)->shortcut(), QKeySequence("Ctrl+R"));
        QMenu* image = nullptr;
        for (QAction* title : f->menuBar()->actions()) {
            if (title->text() == "Image") image = title->menu();
        }
        QVERIFY(image != nullptr);
        QVERIFY(image->actions().contains(f->Action(kCmdRotateLeft)));
        QVERIFY(image->actions().contains(f->Action(kCmdRotateRight)));
        QVERIFY(ButtonFor(*f, kCmdRotateLeft) != nullptr);
        QVERIFY(ButtonFor(*f, kCmdRotateRight) != nullptr);
        // The keys that were there stay theirs.
        QCOMPARE(f->Action(kCmdOpen)->shortcut(), QKeySequence("Ctrl+O"));
        QCOMPARE(f->Action(kCmdPrint)->shortcut(), QKeySequence("Ctrl+P"));
    }

    // A page wider than tall shows tall once turned, on screen as in the
    // document, and every later page comes turned the same way.
    void aTurnSwapsTheShownSizeAndStaysAcrossPages() {
        WriteFax(Path("wide.tif"), 3, 1728, 400);
        auto f = MakeFrame();
        QVERIFY(f);
        f->OpenInView(Path("wide.tif").toStdString());
        const PageLayout before = f->pageView()->layout();
        QVERIFY(before.display.width > before.display.height);

        Press(*f, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(f->rotation, 90);
        QCOMPARE(Differs(*f, RotatePage(TiffPage(Path("wide.tif"), 0), 90)), std::string());
        const PageLayout turned = f->pageView()->layout();
        QCOMPARE(turned.display.width, before.display.height);
        QCOMPARE(turned.display.height, before.display.width);
        QCOMPARE(f->pageView()->bitmap().size(), QSize(400, 1728));

        Press(*f, Qt::Key_PageDown);
        QCOMPARE(f->currentPage, 1);
        QCOMPARE(Differs(*f, RotatePage(TiffPage(Path("wide.tif"), 1), 90)), std::string());

        // The toolbar's left turn twice: a half turn from the first.
        QToolButton* left = ButtonFor(*f, kCmdRotateLeft);
        QVERIFY(left != nullptr && left->isEnabled());
        QTest::mouseClick(left, Qt::LeftButton);
        QTest::mouseClick(left, Qt::LeftButton);
        QCOMPARE(f->rotation, 270);
        QCOMPARE(Differs(*f, RotatePage(TiffPage(Path("wide.tif"), 1), 270)), std::string());
        Press(*f, Qt::Key_End);
        QCOMPARE(Differs(*f, RotatePage(TiffPage(Path("wide.tif"), 2), 270)), std::string());
        Press(*f, Qt::Key_Home);
        QCOMPARE(Differs(*f, RotatePage(TiffPage(Path("wide.tif"), 0), 270)), std::string());

        // From the menu, a full turn round to where it began.
        QVERIFY(ChooseFromMenu(*f, kCmdRotateRight));
        QTRY_COMPARE(f->rotation, 0);
        QCOMPARE(Differs(*f, TiffPage(Path("wide.tif"), 0)), std::string());
    }

    // The rotation belongs to the open document: another file starts
    // upright; the same file reloaded by a settings dialog keeps it.
    void anotherFileStartsUpright() {
        WriteFax(Path("one.tif"), 1, 1728, 300);
        WriteFax(Path("two.tif"), 1, 1728, 500);
        auto f = MakeFrame();
        QVERIFY(f);
        f->OpenInView(Path("one.tif").toStdString());
        Press(*f, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(f->rotation, 270);
        f->OpenInView(Path("one.tif").toStdString());
        QCOMPARE(f->rotation, 270);
        QCOMPARE(Differs(*f, RotatePage(TiffPage(Path("one.tif"), 0), 270)), std::string());
        f->OpenInView(Path("two.tif").toStdString());
        QCOMPARE(f->rotation, 0);
        QCOMPARE(Differs(*f, TiffPage(Path("two.tif"), 0)), std::string());
    }

    // Save As writes every page turned, coded anew, also from a TIFF file
    // (which unturned needs no conversion), and then shows what it wrote.
    void saveAsWritesTheTurnedPages() {
        WriteFax(Path("source.tif"), 2, 1728, 600);
        auto f = MakeFrame();
        QVERIFY(f);
        std::vector<std::string> messages;
        f->showMessage = [&](const char*, const char* text) { messages.push_back(text); };
        f->chooseSaveName = [&](const std::string&) { return Path("turned.tif").toStdString(); };
        f->OpenInView(Path("source.tif").toStdString());
        Press(*f, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(ChooseFromMenu(*f, kCmdSaveAs));
        QTRY_COMPARE(f->currentPath, Path("turned.tif").toStdString());
        QVERIFY(messages.empty());
        int pages = 0;
        for (int i = 0; i < 2; ++i) {
            const BilevelPage written = TiffPage(Path("turned.tif"), i, &pages);
            const BilevelPage expected = RotatePage(TiffPage(Path("source.tif"), i), 90);
            QCOMPARE(written.width, 600);
            QCOMPARE(written.height, 1728);
            QCOMPARE(testing::FirstDifference(testing::RowsOf(expected), testing::RowsOf(written)), std::string());
        }
        QCOMPARE(pages, 2);
        // The file written is shown as it is: already turned, upright.
        QCOMPARE(f->rotation, 0);
        QCOMPARE(f->viewDocument().page.width, 600);

        // Unturned, a TIFF file still needs no conversion to TIFF.
        f->OpenInView(Path("source.tif").toStdString());
        QVERIFY(ChooseFromMenu(*f, kCmdSaveAs));
        QTRY_COMPARE(messages.size(), size_t{1});
        QCOMPARE(messages[0], std::string("The file is already that format,no conversion needed!"));
    }

    void saveAsPdfWritesTheTurnedPages() {
        const QString pdfimages = QStandardPaths::findExecutable("pdfimages");
        if (pdfimages.isEmpty()) QSKIP("poppler's pdfimages is not installed");
        WriteFax(Path("forpdf.tif"), 2, 1728, 300);
        auto f = MakeFrame();
        QVERIFY(f);
        f->chooseSaveName = [&](const std::string&) { return Path("turned.pdf").toStdString(); };
        f->OpenInView(Path("forpdf.tif").toStdString());
        Press(*f, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(ChooseFromMenu(*f, kCmdSaveAs));
        QTRY_VERIFY(QFileInfo::exists(Path("turned.pdf")));
        QProcess list;
        list.start(pdfimages, {"-list", Path("turned.pdf")});
        QVERIFY(list.waitForFinished(10000));
        // Below the two header lines, one image per page: 300 wide, 1728 high.
        const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        for (int i = 2; i < 4; ++i) {
            const QStringList fields = lines[i].split(' ', Qt::SkipEmptyParts);
            QVERIFY(fields.size() > 4);
            QCOMPARE(fields[3], QString("300"));
            QCOMPARE(fields[4], QString("1728"));
        }
        // The PDF is no fax file: the source stays in view, still turned.
        QCOMPARE(f->currentPath, Path("forpdf.tif").toStdString());
        QCOMPARE(f->rotation, 270);
    }

    // The resolution dialog and the properties speak of the fax's lines,
    // however the page is turned: a change across the lines widens the
    // page as the fax has it.
    void resolutionsAndPropertiesStayTheFaxsOnATurnedPage() {
        WriteFax(Path("res.tif"), 1, 1728, 400);
        auto f = MakeFrame();
        QVERIFY(f);
        auto* dialogs = new ResolutionAnswer;
        f->dialogs.reset(dialogs);
        f->OpenInView(Path("res.tif").toStdString());
        const uint16_t faxX = f->viewDocument().page.xResolution;
        const uint16_t faxY = f->viewDocument().page.yResolution;
        QVERIFY(faxX != faxY);
        Press(*f, Qt::Key_R, Qt::ControlModifier);
        // Properties speak of the fax's page too.
        dialogs::PropertiesValues shownValues;
        f->showProperties = [&](const dialogs::PropertiesValues& v) { shownValues = v; };
        QVERIFY(ChooseFromMenu(*f, kCmdProperties));
        QTRY_COMPARE(shownValues.width, 1728);
        QCOMPARE(shownValues.height, 400);
        QCOMPARE(shownValues.xResolution, faxX);
        QCOMPARE(shownValues.yResolution, faxY);
        dialogs->answer = {2, 3};
        QVERIFY(ChooseFromMenu(*f, kCmdResolutions));
        QTRY_COMPARE(dialogs->shown.horizontal, HorizontalResolutionPosition(faxX));
        QCOMPARE(dialogs->shown.vertical, VerticalResolutionPosition(faxY));
        // 400 across the fax's lines is 400 down the turned page.
        QCOMPARE(f->viewDocument().page.yResolution, uint16_t{400});
        QCOMPARE(f->viewDocument().page.xResolution, uint16_t{400});
        dialogs->answer = {0, 3};
        QVERIFY(ChooseFromMenu(*f, kCmdResolutions));
        QTRY_COMPARE(f->viewDocument().page.yResolution, uint16_t{200});
        QCOMPARE(f->viewDocument().page.xResolution, uint16_t{400});
    }

    // The file in view prints as it is shown: turned.
    void printingFollowsTheTurn() {
        WriteFax(Path("print.tif"), 1, 1728, 400);
        auto f = MakeFrame();
        QVERIFY(f);
        f->OpenInView(Path("print.tif").toStdString());
        // The extent of what a page drawn on a grey letter sheet covers.
        auto printedSize = [&] {
            QImage sheet(850, 1100, QImage::Format_RGB32);
            sheet.fill(Qt::gray);
            QPainter painter(&sheet);
            const bool drawn =
                f->PreparePrintDocument() && f->PrintPage(painter, PrintSheet{850, 1100, 0, 0, 100, 100}, 0);
            painter.end();
            QRect covered;
            for (int y = 0; drawn && y < sheet.height(); ++y) {
                for (int x = 0; x < sheet.width(); ++x) {
                    if (sheet.pixel(x, y) != QColor(Qt::gray).rgb()) covered |= QRect(x, y, 1, 1);
                }
            }
            return covered.size();
        };
        const QSize upright = printedSize();
        QVERIFY(upright.width() > upright.height());
        Press(*f, Qt::Key_R, Qt::ControlModifier);
        const QSize turned = printedSize();
        QVERIFY2(turned.height() > turned.width(),
                 qPrintable(QString("%1x%2").arg(turned.width()).arg(turned.height())));
    }

    // With no folder listed, the moves go through the open file's folder
    // in the folder bar's order, and stop at its ends.
    void nextAndPreviousGoThroughTheOpenFilesFolder() {
        const QString folder = Folder({"fax10.tif", "fax2.tif", "fax1.tif"});
        testing::WriteFileBytes((folder + "/notes.txt").toStdString(), {'h', 'i'});
        auto f = MakeFrame();
        QVERIFY(f);
        f->OpenInView((folder + "/fax2.tif").toStdString());
        QVERIFY(Enabled(*f, kCmdNextImage));
        QVERIFY(Enabled(*f, kCmdPrevImage));
        Click(*f, kCmdNextImage);
        QCOMPARE(Name(*f), std::string("fax10.tif"));
        QVERIFY(!Enabled(*f, kCmdNextImage));
        QVERIFY(ChooseFromMenu(*f, kCmdPrevImage));
        QTRY_COMPARE(Name(*f), std::string("fax2.tif"));
        Click(*f, kCmdPrevImage);
        QCOMPARE(Name(*f), std::string("fax1.tif"));
        QVERIFY(!Enabled(*f, kCmdPrevImage));
        QCOMPARE(f->currentPath, (folder + "/fax1.tif").toStdString());
    }

    // A file the listing leaves out (raw data) still has neighbours; a
    // file from another folder moves the browsing there.
    void aFileTheListingLeavesOutHasNeighbours() {
        const QString folder = Folder({"a.tif", "z.tif"});
        testing::WriteFileBytes((folder + "/m.g3").toStdString(), std::vector<uint8_t>(64, 0));
        const QString other = folder + "/other";
        QDir().mkpath(other);
        WriteFax(other + "/b.tif", 1, 1728, 100);
        WriteFax(other + "/c.tif", 1, 1728, 100);
        auto f = MakeFrame();
        QVERIFY(f);
        f->OpenInView((folder + "/m.g3").toStdString());
        Click(*f, kCmdNextImage);
        QCOMPARE(Name(*f), std::string("z.tif"));
        f->OpenInView((folder + "/m.g3").toStdString());
        Click(*f, kCmdPrevImage);
        QCOMPARE(Name(*f), std::string("a.tif"));
        f->OpenInView((other + "/b.tif").toStdString());
        QVERIFY(!Enabled(*f, kCmdPrevImage));
        Click(*f, kCmdNextImage);
        QCOMPARE(f->currentPath, (other + "/c.tif").toStdString());
    }

    // Once the folder bar lists a folder, the moves follow that listing
    // as before, whatever folder the open file is in.
    void aListedFolderStillLeads() {
        const QString folder = Folder({"a.tif", "b.tif", "c.tif"});
        const QString listed = folder + "/listed";
        QDir().mkpath(listed);
        WriteFax(listed + "/x.tif", 1, 1728, 100);
        WriteFax(listed + "/y.tif", 1, 1728, 100);
        auto f = MakeFrame();
        QVERIFY(f);
        f->OpenFolder(listed.toStdString());
        f->OpenInView((folder + "/b.tif").toStdString());
        Click(*f, kCmdNextImage);
        QCOMPARE(f->currentPath, (listed + "/y.tif").toStdString());
    }

    // A file given on the command line opens before the window shows,
    // with no folder listed: the slide show goes on through its folder
    // and starts over at the first file.
    void theSlideShowRunsFromACommandLineFile() {
        const QString folder = Folder({"p1.tif", "p2.tif", "p3.tif"});
        auto f = std::make_unique<MainFrame>(std::make_unique<platform::QtSettingsStore>(Path("slides.ini")));
        f->OpenInView((folder + "/p2.tif").toStdString());
        f->resize(1200, 900);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->slideInterval = 30;
        QVERIFY(Enabled(*f, kCmdSlideShow));
        QToolButton* show = ButtonFor(*f, kCmdSlideShow);
        QVERIFY(show != nullptr);
        QTest::mouseClick(show, Qt::LeftButton);
        QVERIFY(f->slideShowRunning);
        std::vector<std::string> shown;
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (shown.empty() || shown.back() != Name(*f)) shown.push_back(Name(*f));
                return shown.size() >= 4;
            },
            5000));
        QTest::mouseClick(show, Qt::LeftButton);
        QVERIFY(!f->slideShowRunning);
        QCOMPARE(shown, (std::vector<std::string>{"p2.tif", "p3.tif", "p1.tif", "p2.tif"}));
    }
};

QTEST_MAIN(RotateTest)
#include "RotateTest.moc"
