// The viewer in the user's language: run as `quillon_language_tests de`
// where German must be chosen (LANG=de_DE.UTF-8) and as
// `quillon_language_tests en` where English must (LANG=C, or LANGUAGE
// putting English before German).
// The translator is installed before any window, from the system locale,
// as the viewer's main installs it.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <cstring>
#include <functional>

#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/MenuTables.h"
#include "shell/PageView.h"
#include "shell/StringTable.h"
#include "shell/Translation.h"

using namespace quillon;
using namespace quillon::shell;

namespace {

// Set once in main, from what InstallTranslations returns for the system locale, before a test
// object exists. Both test classes check it in initTestCase, and Qt Test runs no further test of a
// class whose initTestCase fails. A run under the wrong locale thus stops with one message instead
// of failing at each text.
bool gTranslationInstalled = false;

// Takes the file URLs the viewer hands the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt finds the handler by its name as text, so Catch must stay a slot with one QUrl parameter.
    // Renaming it still compiles but no URL would arrive.
    UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "Catch"); }
    // Ends the redirection with the catcher's scope, so file URLs opened later are not sent to
    // this list.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;

public slots:
    void Catch(const QUrl& url) { urls << url; }
};

// The help file F1 opens.
QString HelpFileOnF1() {
    MainFrame f(nullptr);
    f.show();
    // QVERIFY contains a bare return and cannot stand in a function with a result. An empty name
    // reports the failure instead, and the caller's QCOMPARE then fails.
    if (!QTest::qWaitForWindowExposed(&f)) return {};
    UrlCatcher catcher;
    QTest::keyClick(&f, Qt::Key_F1);
    // Exactly one URL must arrive; none or two give an empty name. The folder is cut off, so the
    // test does not depend on where the help files lie.
    return catcher.urls.size() == 1 ? QFileInfo(catcher.urls.first().toLocalFile()).fileName() : QString();
}

QStringList MenuTitles(MainFrame& f) {
    QStringList titles;
    // The texts keep their & marks, so comparing the titles also checks which letter opens each
    // menu.
    for (QAction* a : f.menuBar()->actions()) titles << a->text();
    return titles;
}

// Opens the menu bar's menu holding `id` with a click on its title.
QMenu* OpenMenuHolding(MainFrame& f, int id) {
    for (QAction* title : f.menuBar()->actions()) {
        QMenu* menu = title->menu();
        // The menus hold the frame's own action objects, so a pointer search is enough. Only
        // direct items are searched, not those of submenus.
        if (menu == nullptr || !menu->actions().contains(f.Action(id))) continue;
        QTest::mouseClick(f.menuBar(), Qt::LeftButton, {}, f.menuBar()->actionGeometry(title).center());
        // Null stands both for an id in no menu and for a menu that did not show in time, so
        // callers check the result before clicking in it.
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return nullptr;
        return menu;
    }
    return nullptr;
}

// Chooses `id` from its menu with the mouse; `inspect` sees the modal
// dialog it opens, which is then closed.
void ChooseAndInspect(MainFrame& f, int id, std::function<void(QDialog*)> inspect) {
    QMenu* menu = OpenMenuHolding(f, id);
    QVERIFY(menu != nullptr);
    bool seen = false;
    // The timer must be set before the click: the dialog runs its own event loop inside the click,
    // and code after the click waits until the dialog is closed. The zero timer fires within that
    // loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        seen = true;
        // A check that fails in `inspect` returns from `inspect` alone, so the reject below still
        // runs and ends the dialog's loop.
        inspect(dialog);
        dialog->reject();
    });
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(f.Action(id)).center());
    QTRY_VERIFY(seen);
}

QStringList LabelTexts(QWidget* w) {
    QStringList texts;
    // findChildren goes down through all levels, so labels nested in a dialog's or status bar's
    // inner widgets are found too.
    for (QLabel* l : w->findChildren<QLabel*>()) texts << l->text();
    return texts;
}

// Every command of the tables, and the strings that belong to none.
std::vector<int> TableIds() {
    // Kept by hand, since the loops below find only what stands in the main menus. A new string
    // outside them must be added here to be checked for German.
    std::vector<int> ids = {kStrReady,       kStrOpenThisDocument, kCmdClosePreview, kCmdPreviewPrev,
                            kCmdPreviewNext, kCmdReversed,         kCmdPreviewFit,   kCmdPreviewActualSize};
    for (const Menu& menu : MainMenus()) {
        for (const MenuItem& item : menu.items) {
            // Entries with an id of 0 or less name no command and are not looked up in the string
            // table.
            if (item.id > 0) ids.push_back(item.id);
        }
    }
    return ids;
}

}  // namespace

// The tests of the `de` run. Those about windows build a new MainFrame each, after main has
// installed the translator; everyTableTextHasGerman reads the tables directly and needs no window.
class GermanViewerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(gTranslationInstalled, "run under LANG=de_DE.UTF-8"); }

    void menusStatusAndTipsAreGerman() {
        MainFrame f(nullptr);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(MenuTitles(f), QStringList({"&Datei", "Bild", "&Seite", "&Einstellungen", "&Ansicht", "&Hilfe"}));
        QMenu* file = OpenMenuHolding(f, kCmdOpen);
        QVERIFY(file != nullptr);
        QCOMPARE(f.Action(kCmdOpen)->text(), QString("Ö&ffnen …"));
        QCOMPARE(f.Action(kCmdPrintPreview)->text(), QString("&Seitenansicht"));
        // The key is the same in every language.
        QCOMPARE(f.Action(kCmdOpen)->shortcut(), QKeySequence("Ctrl+O"));
        // Pointing at an item shows its German prompt in the status bar.
        QTest::mouseMove(file, file->actionGeometry(f.Action(kCmdSaveAs)).center());
        // The prompt follows from events sent after the mouse move, so the label is polled rather
        // than read once.
        QTRY_VERIFY(LabelTexts(f.statusBar()).contains("Das Fax in TIFF umwandeln"));
        // Closing the menu must bring the idle text back, not leave the last prompt standing.
        QTest::keyClick(file, Qt::Key_Escape);
        QTRY_VERIFY(LabelTexts(f.statusBar()).contains("Bereit"));
        QCOMPARE(f.Action(kCmdZoomIn)->toolTip(), QString("Vergrößern"));
        QCOMPARE(f.Action(kCmdPreviewFit)->text(), QString("Ganze Seite"));
    }

    void aboutDialogIsGerman() {
        MainFrame f(nullptr);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        ChooseAndInspect(f, kCmdAbout, [](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Über Quillon"));
            QVERIFY(LabelTexts(dialog).contains("Homepage"));
        });
    }

    void slideIntervalDialogIsGerman() {
        MainFrame f(nullptr);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        ChooseAndInspect(f, kCmdSlideInterval, [](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Intervall der Diaschau festlegen"));
            QVERIFY(LabelTexts(dialog).contains("Intervall"));
            QStringList buttons;
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) buttons << b->text();
            // The button texts are joined into the message, so a failure shows which language the
            // buttons had.
            QVERIFY2(buttons.contains("Abbrechen"), qPrintable(buttons.join(", ")));
        });
    }

    // Qt's own dialog speaks German too: Qt's translation is installed
    // beside the viewer's.
    void openDialogIsGerman() {
        MainFrame f(nullptr);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        bool seen = false;
        // Ctrl+O opens the dialog inside the key click, so the lambda that inspects and closes it
        // has to be queued first.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            seen = true;
            QCOMPARE(dialog->windowTitle(), QString("Bilddatei öffnen"));
            // Only the start is compared, as the file patterns follow in the parentheses. With no
            // filters value(0) gives an empty string, and the check fails without an index error.
            QVERIFY(dialog->nameFilters().value(0).startsWith("Bekannte Faxdateien ("));
            QStringList buttons;
            for (QAbstractButton* b : dialog->findChildren<QPushButton*>()) buttons << b->text();
            QVERIFY2(buttons.contains("Abbrechen"), qPrintable(buttons.join(", ")));
            dialog->reject();
        });
        QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
        QTRY_VERIFY(seen);
    }

    // The page view says in German why a file shows nothing.
    void openProblemIsGerman() {
        MainFrame f(nullptr);
        f.show();
        QTemporaryDir dir;
        // The file is never written, so the frame has to report a missing one. The notice gives
        // the bare name, without the folder.
        f.OpenInView(dir.filePath("gone.tif").toStdString());
        auto* view = f.findChild<PageView*>();
        QVERIFY(view != nullptr);
        QCOMPARE(view->notice(), QString("gone.tif kann nicht geöffnet werden: Diese Datei gibt es nicht."));
    }

    // The properties of a fax, chosen from the Image menu: the sheet's
    // words, the date written the German way, Qt's Close button.
    void propertiesSheetIsGerman() {
        MainFrame f(nullptr);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.OpenInView(QUILLON_SAMPLE_DIR "/test-page-3pages-g4.tif");
        // A click on a disabled item does nothing, so the test waits until the opened fax has
        // enabled the command.
        QTRY_VERIFY(f.Action(kCmdProperties)->isEnabled());
        ChooseAndInspect(f, kCmdProperties, [](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Eigenschaften des Faxbildes"));
            auto* tabs = dialog->findChild<QTabWidget*>();
            QVERIFY(tabs != nullptr);
            // The blank at the end is part of the text compared.
            QCOMPARE(tabs->tabText(0), QString("Bilddatei "));
            QCOMPARE(tabs->tabText(2), QString("Fax"));
            // "Montag, 4. Januar 2027, 01:36:22"
            static const QRegularExpression german(
                "^[A-Z][a-z]+, \\d{1,2}\\. [A-Z][a-zä]+ \\d{4}, \\d\\d:\\d\\d:\\d\\d$");
            bool dated = false;
            QStringList texts;
            for (QWidget* w : dialog->findChildren<QWidget*>()) {
                // The date may stand in any kind of widget, so each is asked for a property named
                // text. Widgets without one give an invalid value, whose empty string does not
                // match the pattern.
                const QVariant text = w->property("text");
                if (text.isValid()) texts << text.toString();
                if (german.match(text.toString()).hasMatch()) dated = true;
            }
            QVERIFY2(dated, qPrintable(texts.join(" | ")));
            QVERIFY2(texts.contains("Schließen"), qPrintable(texts.join(" | ")));
        });
    }

    void helpIsGerman() { QCOMPARE(HelpFileOnF1(), QString("index.de.html")); }

    // A text added to a table without its German shows up here by name.
    void everyTableTextHasGerman() {
        // Missing texts are collected, not checked one by one, so a single run names them all.
        QStringList untranslated;
        auto check = [&](const char* context, std::string_view text) {
            if (text.empty()) return;
            // A text that comes back unchanged counts as untranslated: "&File" passes because it
            // becomes "&Datei". A German text spelt exactly like its source would therefore be
            // listed too. The size is passed because a string_view need not end in a zero.
            if (Translated(context, text) == QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {
                untranslated << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            }
        };
        for (const Menu& menu : MainMenus()) {
            check(kMenusContext, menu.title);
            for (const MenuItem& item : menu.items) check(kMenusContext, item.text);
        }
        // The page view's menu has a table of its own, which MainMenus does not cover.
        for (const MenuItem& item : PageViewContextMenu().items) check(kMenusContext, item.text);
        check(kMenusContext, kRecentFilesEmpty);
        for (int id : TableIds()) check(kStringsContext, StringFor(id));
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(" | ")));
    }
};

// The tests of the run without a translation. They expect the source texts, and the last one
// installs and removes translators itself.
class EnglishViewerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(!gTranslationInstalled); }

    void menusAndDialogsStayEnglish() {
        MainFrame f(nullptr);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(MenuTitles(f), QStringList({"&File", "Image", "&Page", "&Settings", "&View", "&Help"}));
        QCOMPARE(f.Action(kCmdOpen)->text(), QString("&Open..."));
        QCOMPARE(f.Action(kCmdOpen)->toolTip(), QString("Open your fax file"));
        QVERIFY(LabelTexts(f.statusBar()).contains("Ready"));
        ChooseAndInspect(f, kCmdAbout, [](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("About Quillon"));
            QVERIFY(LabelTexts(dialog).contains("Home Page"));
        });
    }

    void helpIsEnglish() { QCOMPARE(HelpFileOnF1(), QString("index.html")); }

    // German for every German-speaking country; English and languages
    // not translated get the source texts.
    void languageComesFromTheLocale() {
        const struct {
            const char* locale;
            bool translated;
        } cases[] = {{"C", false},    {"en_US", false}, {"en_GB", false}, {"fr_FR", false},
                     {"de_DE", true}, {"de_AT", true},  {"de_CH", true}};
        for (const auto& c : cases) {
            QCOMPARE(InstallTranslations(*qApp, QLocale(c.locale)), c.translated);
            // Read while the translators are in and compared after they are gone, so a wrong text
            // fails without leaving German installed for what follows.
            const QString open = Translated(kMenusContext, "&File");
            // Translators are found as children of the application. The loop runs over a list
            // findChildren has returned, so deleting them on the way does not disturb it.
            for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
                QCoreApplication::removeTranslator(t);
                delete t;
            }
            QCOMPARE(open, QString(c.translated ? "&Datei" : "&File"));
        }
    }
};

int main(int argc, char** argv) {
    const bool german = argc > 1 && std::strcmp(argv[1], "de") == 0;
    if (argc > 1 && (german || std::strcmp(argv[1], "en") == 0)) {
        // Takes the language word out, as Qt Test would read it as the name of a test function.
        // With {prog, de, -v2} argv[1] becomes -v2 and argc 2. Without a language word the
        // arguments stay and the English tests run.
        for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
        --argc;
    }
    QApplication app(argc, argv);
    // Needs the QApplication above and must precede the first window, which takes its texts while
    // it is built.
    gTranslationInstalled = InstallTranslations(app, QLocale::system());
    if (german) {
        GermanViewerTest test;
        return QTest::qExec(&test, argc, argv);
    }
    EnglishViewerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LanguageTest.moc"
