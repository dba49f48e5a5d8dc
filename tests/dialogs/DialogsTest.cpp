// The dialogs on the offscreen platform: the settings dialogs, the
// properties sheet with its texts, and the About dialog with its links.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "dialogs/AboutDialog.h"
#include "dialogs/AdvancedDialog.h"
#include "dialogs/BitOrderDialog.h"
#include "dialogs/HyperLink.h"
#include "dialogs/LinkLaunch.h"
#include "dialogs/NumberField.h"
#include "dialogs/PageNumberDialog.h"
#include "dialogs/PathLabel.h"
#include "dialogs/Placement.h"
#include "dialogs/PropertiesSheet.h"
#include "dialogs/PropertiesText.h"
#include "dialogs/ResolutionsDialog.h"
#include "dialogs/ScalingDialog.h"
#include "dialogs/SettingsDialogs.h"
#include "dialogs/SlideIntervalDialog.h"

using namespace quillon::dialogs;

// Drives each dialog the way a user would and checks what it shows, what it returns and which
// input it refuses, along with the functions that make its texts and positions. Some tests build a
// dialog and act on it directly after ShowAndWait. Others call the SettingsDialogs Ask methods,
// which block until the dialog closes, so WhenModal has to queue the user's actions before the
// call. Followed links report to the callbacks of a FakeLaunch, except in one test that puts its
// own launcher script on the PATH. Clipboard and PATH belong to the whole process, so tests that
// use them first set a known state or put the old one back.
Q_DECLARE_METATYPE(AdvancedValues)

namespace {

// Compares the whole text, so a caption with a mnemonic ampersand or a trailing space has to be
// asked for with it. The search covers nested children too. The first match wins, and null means
// there is none.
QPushButton* ButtonNamed(QWidget* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// A failed check here marks the test as failed but returns from this helper only, so the caller's
// next lines still run. Inside WhenModal the dialog then stays open until its timed rejection.
void Click(QWidget* dialog, const QString& text) {
    QPushButton* button = ButtonNamed(dialog, text);
    QVERIFY2(button != nullptr, qPrintable(text));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Acts on the modal dialog of type D once exec() shows it. Should `act`
// leave it open, it is rejected after a while, so that no test hangs.
template <typename D>
void WhenModal(std::function<void(D*)> act) {
    // The zero timer cannot fire until an event loop runs, and the next one to run is the dialog's
    // own inside exec(). So WhenModal must come before the blocking call. `act` is captured by
    // copy because the parameter is gone by the time the timer fires.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        // Armed before `act` runs, so a check that fails inside `act` and returns early still
        // leaves the rejection pending. With the dialog as its context object, the timer is
        // dropped if the dialog is destroyed first.
        QTimer::singleShot(5000, dialog, &QDialog::reject);
        act(dialog);
    });
}

// Shown but not modal, so that the test keeps control.
template <typename D>
void ShowAndWait(D& dialog) {
    // Checks of isVisible() mean something only once the window is up: a dialog that was never
    // shown would also count as closed.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

// Gives the page that the sheet and text tests expect by default. 1728 pixels at 204 per unit make
// 8.47 and 2200 at 196 make 11.22. Unit 2 adds the inch suffix, coding 7 reads as Group 4 and bit
// order 2 as least bit first. The file path is left unset, which the sheet shows as the clipboard.
PropertiesValues FaxPage() {
    PropertiesValues v;
    v.width = 1728;
    v.height = 2200;
    v.bitsPerPixel = 1;
    v.xResolution = 204;
    v.yResolution = 196;
    v.resolutionUnit = 2;
    v.coding = 7;
    v.bitOrder = 2;
    return v;
}

// Records the programs a link tries instead of starting them.
struct FakeLaunch {
    bool desktopHandles = false;
    QString acceptingProgram;
    QStringList tried;
    QList<QStringList> arguments;

    LinkLaunchers Launchers() {
        // The first callback stands for the desktop's own handler and the second for starting a
        // named program. The order has to match the members of LinkLaunchers, as they are filled
        // by position.
        return {[this](const QUrl&) { return desktopHandles; },
                [this](const QString& program, const QStringList& args) {
                    // Recorded before the answer is given, so the program that accepts is listed
                    // as well as those that refused before it.
                    tried << program;
                    arguments << args;
                    return program == acceptingProgram;
                }};
    }
};

// A fixed locale keeps day names, month names and the AM or PM mark the same whatever language the
// machine is set to.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row. All of them run
// on one object, so dir_ and the files written there last through the whole run.
class DialogsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // --- Placement -------------------------------------------------------

    void centresInsideTheWorkArea_data() {
        QTest::addColumn<QRect>("over");
        QTest::addColumn<QPoint>("expected");
        const QRect area(0, 0, 800, 600);
        // The dialog is 200 by 100 in these rows. Centring gives 100 + (400 - 200) / 2 = 200
        // across and 100 + (300 - 100) / 2 = 200 down, which needs no correction.
        QTest::newRow("centred over the owner") << QRect(100, 100, 400, 300) << QPoint(200, 200);
        // Plain centring would give (800, 650). The position is held to the work area's far edges
        // less the dialog's size, so 800 - 200 = 600 and 600 - 100 = 500.
        QTest::newRow("owner past the right and bottom") << QRect(700, 550, 400, 300) << QPoint(600, 500);
        // Plain centring would give (-290, -190), which is moved to the near edges at 0.
        QTest::newRow("owner past the left and top") << QRect(-390, -290, 400, 300) << QPoint(0, 0);
        QTest::newRow("over the work area itself") << area << QPoint(300, 250);
    }
    void centresInsideTheWorkArea() {
        QFETCH(QRect, over);
        QFETCH(QPoint, expected);
        QCOMPARE(CentredInside(QSize(200, 100), over, QRect(0, 0, 800, 600)), expected);
    }

    void aDialogLargerThanTheWorkAreaKeepsItsTitleBarOnScreen() {
        // Here both limits cannot hold: 1000 by 700 does not fit into 800 by 600. The left and top
        // limit has to win over the right and bottom one, so the result is the area's own corner,
        // not 10 + 800 - 1000 = -190.
        QCOMPARE(CentredInside(QSize(1000, 700), QRect(100, 100, 400, 300), QRect(10, 20, 800, 600)), QPoint(10, 20));
    }

    void opensOverItsOwnerOrTheScreen_data() {
        QTest::addColumn<QString>("owner");
        QTest::newRow("shown") << "shown";
        QTest::newRow("hidden") << "hidden";
        QTest::newRow("minimised") << "minimised";
    }
    // Only an owner the user can see is centred over. For a hidden or minimised one the expected
    // place is the middle of the screen's available area.
    void opensOverItsOwnerOrTheScreen() {
        QFETCH(QString, owner);
        QWidget window;
        window.setGeometry(40, 60, 300, 200);
        // The hidden row matches neither condition, so the window keeps its geometry but is never
        // shown. That geometry must not draw the dialog to it.
        if (owner == "shown") window.show();
        if (owner == "minimised") window.showMinimized();
        BitOrderDialog dialog(&window, 0);
        ShowAndWait(dialog);
        const QRect area = dialog.screen()->availableGeometry();
        const QPoint centre = owner == "shown" ? window.frameGeometry().center() : area.center();
        const QPoint offset = dialog.frameGeometry().center() - centre;
        // Halving odd sizes rounds to whole pixels for both rectangles, so the centres may differ
        // slightly. Two pixels in total, across and down together, are allowed.
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
    }

    // --- Set Bit Order ---------------------------------------------------

    void bitOrderChecksThePositionOfItsValue_data() {
        // Value, button id and position in the group are the same number: 0 automatic, 1 highest
        // bit first, 2 least bit first. In the columns -1 means no click or no checked button.
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("clicked");  // -1: none
        QTest::addColumn<int>("checked");
        QTest::addColumn<QString>("checkedText");
        QTest::newRow("least bit first, changed to automatic") << 2 << 0 << 0 << "Auto bit order";
        QTest::newRow("highest bit first, kept") << 1 << -1 << 1 << "Highest bit first";
        // A value without a button must neither fall back to a default nor be returned as it is: 5
        // goes in, nothing is checked and BitOrder() gives -1.
        QTest::newRow("unknown value checks none") << 5 << -1 << -1 << "";
    }
    void bitOrderChecksThePositionOfItsValue() {
        QFETCH(int, value);
        QFETCH(int, clicked);
        QFETCH(int, checked);
        QFETCH(QString, checkedText);
        BitOrderDialog dialog(nullptr, value);
        QCOMPARE(dialog.windowTitle(), QString("Set Bit Order"));
        if (clicked >= 0) dialog.buttons()->button(clicked)->click();
        QCOMPARE(dialog.BitOrder(), checked);
        QAbstractButton* on = dialog.buttons()->checkedButton();
        QCOMPARE(on ? on->text() : QString(), checkedText);
    }

    // The same choice is made twice, once confirmed and once cancelled. After OK the result holds
    // 0, which is a real choice, while Cancel gives an empty optional although a different button
    // had been checked.
    void askBitOrderReturnsTheChoiceAfterOkOnly() {
        SettingsDialogs dialogs;
        WhenModal<BitOrderDialog>([](BitOrderDialog* d) {
            QVERIFY(d->buttons()->button(2)->isChecked());
            d->buttons()->button(0)->click();
            Click(d, "OK");
        });
        QCOMPARE(dialogs.AskBitOrder(nullptr, 2), std::optional<uint8_t>(0));
        WhenModal<BitOrderDialog>([](BitOrderDialog* d) {
            d->buttons()->button(0)->click();
            Click(d, "Cancel");
        });
        QCOMPARE(dialogs.AskBitOrder(nullptr, 2), std::optional<uint8_t>());
    }

    // --- Set Advanced Parameters ------------------------------------------

    void advancedShowsItsValues() {
        // The default AdvancedValues is the state these checks expect: 50, 3 and 1728 in the
        // fields, the width box checked and the raw file box clear. Other tests rely on the same
        // defaults.
        AdvancedDialog dialog(nullptr, AdvancedValues{});
        QCOMPARE(dialog.windowTitle(), QString("Set Advanced Parameters"));
        QCOMPARE(dialog.threshold()->text(), QString("50"));
        QCOMPARE(dialog.flagNum()->text(), QString("3"));
        QCOMPARE(dialog.minWidth()->text(), QString("1728"));
        QVERIFY(dialog.nonStandardWidth()->isChecked());
        QVERIFY(!dialog.rawFaxFile()->isChecked());
        // Captions are compared exactly, including the trailing space, so a change of wording in
        // the dialog has to be made here too.
        QCOMPARE(dialog.nonStandardWidth()->text(), QString("Support none-standard fax width "));
        QStringList groups;
        for (QGroupBox* g : dialog.findChildren<QGroupBox*>()) groups << g->title();
        QCOMPARE(groups, QStringList({"Detection Control", "More widths"}));
    }

    void advancedCutsNumbersToTheirWidths_data() {
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QString>("flagNum");
        QTest::addColumn<QString>("minWidth");
        // Using AdvancedValues as a column type needs its metatype declaration. The braces in the
        // rows below fill threshold, flag num, non-standard width, minimum width and raw fax file,
        // in that order.
        QTest::addColumn<AdvancedValues>("expected");
        QTest::newRow("in range") << "50"
                                  << "3"
                                  << "1728" << AdvancedValues{50, 3, 1, 1728, 0};
        // Too large a number is cut, not refused. The threshold keeps 16 bits, 70000 - 65536 =
        // 4464, and the flag number keeps 8 bits, 300 - 256 = 44.
        QTest::newRow("threshold and flag num too large") << "70000"
                                                          << "300"
                                                          << "1728" << AdvancedValues{4464, 44, 1, 1728, 0};
        QTest::newRow("min width 0") << "50"
                                     << "3"
                                     << "0" << AdvancedValues{50, 3, 1, 0, 0};
        // The minimum width is a signed 16-bit number, so 40000 wraps to 40000 - 65536 = -25536.
        QTest::newRow("min width past signed 16 bits") << "50"
                                                       << "3"
                                                       << "40000" << AdvancedValues{50, 3, 1, -25536, 0};
        // A minimum width that wrapped is negative and would be shown so when the dialog opens
        // again. The field must accept that text and give the same value, even though a minus sign
        // cannot be typed into a number field.
        QTest::newRow("negative min width reads back") << "50"
                                                       << "3"
                                                       << "-25536" << AdvancedValues{50, 3, 1, -25536, 0};
    }
    void advancedCutsNumbersToTheirWidths() {
        QFETCH(QString, threshold);
        QFETCH(QString, flagNum);
        QFETCH(QString, minWidth);
        QFETCH(AdvancedValues, expected);
        AdvancedDialog dialog(nullptr, AdvancedValues{});
        dialog.threshold()->setText(threshold);
        dialog.flagNum()->setText(flagNum);
        dialog.minWidth()->setText(minWidth);
        // Goes through accept() as OK does, so the fields are read and checked before Values() is
        // asked.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.Values() == expected);
    }

    void askAdvancedReturnsTheCheckBoxes() {
        SettingsDialogs dialogs;
        // The raw file box starts clear and the width box starts checked, so one click on each
        // reverses both. That is why the result ends in 1 and has 0 in third place.
        WhenModal<AdvancedDialog>([](AdvancedDialog* d) {
            d->rawFaxFile()->click();
            d->nonStandardWidth()->click();
            d->threshold()->setText("70000");
            Click(d, "OK");
        });
        const std::optional<AdvancedValues> chosen = dialogs.AskAdvanced(nullptr, AdvancedValues{});
        QVERIFY(chosen.has_value());
        // The extra parentheses are needed: without them the preprocessor would take the commas in
        // the braces as separators between macro arguments.
        QVERIFY((*chosen == AdvancedValues{4464, 3, 0, 1728, 1}));
    }

    void advancedRefusesAFieldWithoutANumber_data() {
        QTest::addColumn<QStringList>("texts");  // threshold, flag num, min width
        // Index of the field that must get the focus, counted in the order of the texts: 0
        // threshold, 1 flag num, 2 min width.
        QTest::addColumn<int>("refused");
        QTest::newRow("threshold emptied") << QStringList({"", "3", "1728"}) << 0;
        QTest::newRow("flag num emptied") << QStringList({"50", "", "1728"}) << 1;
        QTest::newRow("min width emptied") << QStringList({"50", "3", ""}) << 2;
        // With two fields empty the first in order is reported, so the user is led through them
        // from the top.
        QTest::newRow("threshold first of two") << QStringList({"", "3", ""}) << 0;
        // Being cut and being refused are different cases. 40000 still reads as a 32-bit number
        // and is wrapped, while 99999999999 does not fit into 32 bits and counts as no number at
        // all.
        QTest::newRow("beyond 32 bits") << QStringList({"50", "3", "99999999999"}) << 2;
    }
    void advancedRefusesAFieldWithoutANumber() {
        QFETCH(QStringList, texts);
        QFETCH(int, refused);
        AdvancedDialog dialog(nullptr, AdvancedValues{});
        ShowAndWait(dialog);
        // The order has to match both the texts column and the refused index, which are applied to
        // this array by position.
        NumberField* const fields[] = {dialog.threshold(), dialog.flagNum(), dialog.minWidth()};
        for (int i = 0; i < 3; ++i) fields[i]->setText(texts[i]);
        Click(&dialog, "OK");
        QVERIFY(dialog.isVisible());
        // Rejected is also the result of a dialog that has not been closed yet, so this shows only
        // that OK was not accepted. The visibility check before it shows that the dialog stayed
        // open.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // focusWidget() names the child that last asked for the focus within this window, so the
        // check does not depend on the window being the active one.
        QCOMPARE(dialog.focusWidget(), fields[refused]);
        // A refused OK must not store part of the input: the fields that did hold numbers leave
        // the values as they were passed in.
        QVERIFY(dialog.Values() == AdvancedValues{});
    }

    void numberFieldsTakeDigitsOnly() {
        AdvancedDialog dialog(nullptr, AdvancedValues{});
        // The field opens with 50 in it, which would otherwise stand before the typed digits. Real
        // key events are used because setText() is not held to the same limits, as the negative
        // width row shows.
        dialog.threshold()->clear();
        QTest::keyClicks(dialog.threshold(), "1a2-3 4.");
        QCOMPARE(dialog.threshold()->text(), QString("1234"));
    }

    // --- Set resolutions ---------------------------------------------------

    void resolutionsStoreEachChoice() {
        ResolutionsDialog dialog(nullptr, {1, 2});
        QCOMPARE(dialog.windowTitle(), QString("Set resolutions"));
        QCOMPARE(dialog.horizontal()->currentText(), QString("Fine (R12)"));
        QCOMPARE(dialog.vertical()->currentText(), QString("SFine (11.55lines/mm)"));
        QCOMPARE(dialog.horizontal()->count(), 3);
        QCOMPARE(dialog.vertical()->itemText(3), QString("High (15.4lines/mm)"));
        // Changing one list must leave the other's position alone: horizontal stays at 1 here, and
        // only then is it moved to 2.
        dialog.vertical()->setCurrentIndex(0);
        QCOMPARE(dialog.Positions().horizontal, 1);
        QCOMPARE(dialog.Positions().vertical, 0);
        dialog.horizontal()->setCurrentIndex(2);
        QCOMPARE(dialog.Positions().horizontal, 2);
    }

    void askResolutionsReturnsBothPositions() {
        SettingsDialogs dialogs;
        WhenModal<ResolutionsDialog>([](ResolutionsDialog* d) {
            d->horizontal()->setCurrentIndex(0);
            Click(d, "OK");
        });
        // Opens at 2 and 3 and changes only the horizontal list, so the 3 that comes back shows
        // that an untouched position is returned as well.
        const std::optional<ResolutionPositions> chosen = dialogs.AskResolutions(nullptr, {2, 3});
        QVERIFY(chosen.has_value());
        QCOMPARE(chosen->horizontal, 0);
        QCOMPARE(chosen->vertical, 3);
    }

    // --- Set Scaling -------------------------------------------------------

    void scalingOpensAtThePrefixSearchEntry_data() {
        // The percent is looked up as text that an entry may begin with, not as a number. The
        // search starts after the first entry and comes back to it last, so 1 opens at 10 and not
        // at its own entry. When nothing begins with the digits, as with 12 or 0, the list opens
        // at its first entry, 1.
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("entry");
        QTest::newRow("100") << 100 << "100";
        QTest::newRow("7 finds 75") << 7 << "75";
        QTest::newRow("1 finds 10 before wrapping round to 1") << 1 << "10";
        QTest::newRow("12 matches nothing") << 12 << "1";
        QTest::newRow("5 finds itself second") << 5 << "5";
        QTest::newRow("2 finds 20, not 200") << 2 << "20";
        QTest::newRow("1000") << 1000 << "1000";
        QTest::newRow("0 matches nothing") << 0 << "1";
    }
    void scalingOpensAtThePrefixSearchEntry() {
        QFETCH(int, percent);
        QFETCH(QString, entry);
        ScalingDialog dialog(nullptr, percent);
        QCOMPARE(dialog.list()->currentText(), entry);
        // The dialog reports the entry it opened at and not the percent it was given. Confirming
        // at once can therefore change the scale: 7 goes in and 75 comes out.
        QCOMPARE(dialog.Percent(), entry.toInt());
    }

    void askScalingReturnsTheChosenPercent() {
        // Pins the length of the zoom list, so that adding or dropping an entry is noticed here.
        QCOMPARE(ZoomEntries().size(), 21);
        SettingsDialogs dialogs;
        WhenModal<ScalingDialog>([](ScalingDialog* d) {
            d->list()->setCurrentIndex(static_cast<int>(ZoomEntries().indexOf("10000")));
            Click(d, "OK");
        });
        QCOMPARE(dialogs.AskScaling(nullptr, 100), std::optional<int>(10000));
    }

    // --- Input page number -------------------------------------------------

    void pageNumberListsEveryPage_data() {
        // The current page counts from 0 while the entries count from 1, so page index 2 of 4
        // selects the entry that reads 3.
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("total");
        QTest::newRow("one page") << 0 << 1 << QStringList({"1"}) << "Total pages of FAX: 1";
        QTest::newRow("third of four") << 2 << 4 << QStringList({"1", "2", "3", "4"}) << "Total pages of FAX: 4";
    }
    void pageNumberListsEveryPage() {
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(QStringList, entries);
        QFETCH(QString, total);
        PageNumberDialog dialog(nullptr, current, count);
        QCOMPARE(dialog.windowTitle(), QString("Input page number"));
        QStringList listed;
        for (int i = 0; i < dialog.list()->count(); ++i) listed << dialog.list()->itemText(i);
        QCOMPARE(listed, entries);
        QCOMPARE(dialog.list()->currentIndex(), current);
        QCOMPARE(dialog.total()->text(), total);
        QCOMPARE(dialog.Page(), current);
    }

    void askPageNumberReturnsTheChosenIndex() {
        SettingsDialogs dialogs;
        WhenModal<PageNumberDialog>([](PageNumberDialog* d) {
            d->list()->setCurrentIndex(0);
            Click(d, "OK");
        });
        // What comes back is the index: choosing the entry 1 gives 0. As 0 is a valid page,
        // callers have to test whether the optional holds a value and not whether the value is
        // zero.
        QCOMPARE(dialogs.AskPageNumber(nullptr, 3, 5), std::optional<int>(0));
    }

    // --- Set Slide Show Interval -------------------------------------------

    void slideIntervalReadsUnsignedSeconds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<unsigned>("seconds");
        QTest::newRow("zero") << "0" << true << 0u;
        QTest::newRow("largest unsigned") << "4294967295" << true << 4294967295u;
        // Refused rows expect 2, the interval the dialog was built with, because a refused text
        // must not replace the stored seconds.
        QTest::newRow("empty") << "" << false << 2u;
        // One more than the row above, 4294967295, which is the largest number an unsigned 32-bit
        // value holds. It is refused and does not wrap to 0.
        QTest::newRow("beyond 32 bits") << "4294967296" << false << 2u;
    }
    void slideIntervalReadsUnsignedSeconds() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(unsigned, seconds);
        SlideIntervalDialog dialog(nullptr, 2);
        QCOMPARE(dialog.field()->text(), QString("2"));
        ShowAndWait(dialog);
        dialog.field()->setText(text);
        Click(&dialog, "OK");
        // An accepted text closes the dialog and a refused one keeps it open, so visibility is the
        // exact opposite of acceptance.
        QCOMPARE(dialog.isVisible(), !accepted);
        QCOMPARE(dialog.Seconds(), seconds);
        if (!accepted) QCOMPARE(dialog.focusWidget(), dialog.field());
    }

    // Seconds past what the timer holds come back as the most it holds.
    void askSlideIntervalClampsToTheTimersReach_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<unsigned>("seconds");
        // The limit comes from counting milliseconds in a signed 32-bit number, which ends at
        // 2147483647. 2147483 seconds make 2147483000 and fit, while 2147484 seconds make
        // 2147484000 and do not.
        QTest::newRow("the most the timer holds") << "2147483" << 2147483u;
        QTest::newRow("one more") << "2147484" << 2147483u;
        QTest::newRow("largest unsigned") << "4294967295" << 2147483u;
    }
    void askSlideIntervalClampsToTheTimersReach() {
        QFETCH(QString, text);
        QFETCH(unsigned, seconds);
        SettingsDialogs dialogs;
        WhenModal<SlideIntervalDialog>([text](SlideIntervalDialog* d) {
            d->field()->setText(text);
            Click(d, "OK");
        });
        // The limit belongs to the Ask method and not to the dialog. The dialog's own Seconds()
        // returns 4294967295 unchanged in the test above, and here the same text comes back as
        // 2147483.
        QCOMPARE(dialogs.AskSlideInterval(nullptr, 2), std::optional<unsigned>(seconds));
    }

    // Zero is a valid interval, so it has to arrive as an optional holding 0 and not look like a
    // cancelled dialog.
    void askSlideIntervalAcceptsZero() {
        SettingsDialogs dialogs;
        WhenModal<SlideIntervalDialog>([](SlideIntervalDialog* d) {
            d->field()->setText("0");
            Click(d, "OK");
        });
        QCOMPARE(dialogs.AskSlideInterval(nullptr, 2), std::optional<unsigned>(0));
    }

    // --- Properties texts --------------------------------------------------

    void fileSizesInKilobytes_data() {
        // Sizes are cut to whole kilobytes of 1024 bytes, so 2047 bytes still read 1 KB. A file
        // that is not empty shows at least 1 KB, and only a size of 0 reads 0 KB.
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << 0ull << "0 KB";
        QTest::newRow("1 byte") << 1ull << "1 KB";
        QTest::newRow("500 bytes") << 500ull << "1 KB";
        QTest::newRow("2047 bytes") << 2047ull << "1 KB";
        QTest::newRow("2048 bytes") << 2048ull << "2 KB";
        // Only the low 32 bits of the size count, which leaves 500 bytes and so 1 KB. In the row
        // itself the addition binds tighter than the stream operator, so the sum is passed as one
        // value.
        QTest::newRow("low 32 bits only") << (1ull << 32) + 500 << "1 KB";
    }
    void fileSizesInKilobytes() {
        QFETCH(qulonglong, bytes);
        QFETCH(QString, text);
        QCOMPARE(FileSizeText(bytes), text);
    }

    void attributeNames_data() {
        QTest::addColumn<bool>("archive");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("system");
        QTest::addColumn<QString>("text");
        // Names appear in the order archive, read-only, hidden, system, joined by a comma and a
        // space. With no attribute set the text is empty.
        QTest::newRow("archive and read-only") << true << true << false << false << "Archive, Read-only";
        QTest::newRow("system only") << false << false << false << true << "System";
        QTest::newRow("hidden only") << false << false << true << false << "Hidden";
        QTest::newRow("all four") << true << true << true << true << "Archive, Read-only, Hidden, System";
        QTest::newRow("none") << false << false << false << false << "";
    }
    void attributeNames() {
        QFETCH(bool, archive);
        QFETCH(bool, readOnly);
        QFETCH(bool, hidden);
        QFETCH(bool, system);
        QFETCH(QString, text);
        QCOMPARE(AttributesText({archive, readOnly, hidden, system}), text);
    }

    void datesInUniversalTime_data() {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("text");
        QTest::newRow("morning") << QDateTime(QDate(2009, 5, 3), QTime(10, 22, 5), Qt::UTC)
                                 << "Sunday, May 03, 2009, 10:22:05 AM";
        QTest::newRow("evening") << QDateTime(QDate(2009, 5, 3), QTime(22, 22, 5), Qt::UTC)
                                 << "Sunday, May 03, 2009, 10:22:05 PM";
        // Midnight's hour is written as 12 with AM, so 0:05 becomes 12:05:00 AM.
        QTest::newRow("just past midnight")
            << QDateTime(QDate(2024, 2, 29), QTime(0, 5, 0), Qt::UTC) << "Thursday, February 29, 2024, 12:05:00 AM";
        // 7200 seconds are two hours ahead of universal time, so 12:22:05 has to be shown as
        // 10:22:05. The text must not use the offset the time was stored with.
        QTest::newRow("stored with an offset")
            << QDateTime(QDate(2009, 5, 3), QTime(12, 22, 5), Qt::OffsetFromUTC, 7200)
            << "Sunday, May 03, 2009, 10:22:05 AM";
    }
    void datesInUniversalTime() {
        QFETCH(QDateTime, when);
        QFETCH(QString, text);
        QCOMPARE(DateTimeText(when, kEnglish), text);
    }

    // Two cases that must stay apart. Without a path the image came from the clipboard and the
    // fields say N/A. With a path whose file is gone, the location is still shown and the other
    // fields stay empty.
    void fileInfoWithoutAPathOrFile() {
        const FileInfoTexts clipboard = MakeFileInfoTexts("", kEnglish);
        QCOMPARE(clipboard.location, QString("(Clipboard)"));
        for (const QString& field : {clipboard.size, clipboard.attributes, clipboard.created, clipboard.modified})
            QCOMPARE(field, QString("N/A"));

        const std::string missing = dir_.filePath("gone.tif").toStdString();
        const FileInfoTexts gone = MakeFileInfoTexts(missing, kEnglish);
        QCOMPARE(gone.location, QString::fromStdString(missing));
        for (const QString& field : {gone.size, gone.attributes, gone.created, gone.modified}) QVERIFY(field.isEmpty());
    }

    void fileInfoOfAHiddenFile() {
        // The leading dot is what makes the file hidden on Unix-like systems, so no attribute has
        // to be set for the Hidden text.
        const QString path = dir_.filePath(".fax.tif");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x'));
        QVERIFY(file.flush());  // a later flush would write the time anew
        const QDateTime written(QDate(2009, 5, 3), QTime(10, 22, 5), Qt::UTC);
        // The time can be set only while the file is open, so this has to come before close().
        QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
        file.close();
        const FileInfoTexts texts = MakeFileInfoTexts(path.toStdString(), kEnglish);
        QCOMPARE(texts.size, QString("2 KB"));
        QCOMPARE(texts.attributes, QString("Hidden"));
        QCOMPARE(texts.modified, QString("Sunday, May 03, 2009, 10:22:05 AM"));
        // The creation time cannot be set here as the modification time was, so only the form of
        // its ending is checked.
        QVERIFY(texts.created.endsWith(" AM") || texts.created.endsWith(" PM"));
    }

    void pageTextsCarryTheUnitSuffixes_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("xResolution");
        QTest::addColumn<QStringList>("texts");  // width, height, x, y
        QTest::newRow("inch") << 2 << 204
                              << QStringList(
                                     {"8.47 inch", "11.22 inch", "204 dpi (dots per inch)", "196 dpi (dots per inch)"});
        QTest::newRow("cm") << 3 << 204
                            << QStringList({"8.47 cm", "11.22 cm", "204 dpc (dots per cm)", "196 dpc (dots per cm)"});
        // The two spaces before the word are part of the expected text. Unit 1 names the size but
        // adds nothing to the resolutions, while an unknown unit adds no suffix anywhere.
        QTest::newRow("pixel") << 1 << 204 << QStringList({"8.47  pixel", "11.22  pixel", "204", "196"});
        QTest::newRow("unknown unit") << 0 << 204 << QStringList({"8.47", "11.22", "204", "196"});
        // There is no dividing by a resolution of 0, so the width keeps its 1728 pixels as the
        // number and still gets the unit's suffix. The height has its own resolution and is not
        // affected.
        QTest::newRow("no x resolution") << 2 << 0
                                         << QStringList({"1728.00 inch", "11.22 inch", "0 dpi (dots per inch)",
                                                         "196 dpi (dots per inch)"});
    }
    void pageTextsCarryTheUnitSuffixes() {
        QFETCH(int, unit);
        QFETCH(int, xResolution);
        QFETCH(QStringList, texts);
        PropertiesValues v = FaxPage();
        v.resolutionUnit = static_cast<uint8_t>(unit);
        v.xResolution = static_cast<uint16_t>(xResolution);
        const PageTexts page = MakePageTexts(v);
        QCOMPARE(QStringList({page.width, page.height, page.xResolution, page.yResolution}), texts);
        QCOMPARE(page.colorDepth, QString("1"));
    }

    void faxTexts_data() {
        QTest::addColumn<int>("coding");
        QTest::addColumn<int>("bitOrder");
        QTest::addColumn<QString>("codingText");
        QTest::addColumn<QString>("bitOrderText");
        QTest::newRow("G4, least bit first") << 7 << 2 << "CCITT Group 4 2D (T.6 2D)"
                                             << "Least bit first";
        QTest::newRow("MH, highest bit first") << 3 << 1 << "CCITT Modified Huffman (byte aligned)"
                                               << "Highest bit first";
        // Bit order 0, automatic, is shown as least bit first, the same text as for 2.
        QTest::newRow("PackBits, automatic") << 8 << 0 << "PackBits"
                                             << "Least bit first";
        // 9 lies past the last coding with a name, so the lookup has to give Unknown and not read
        // beyond its list.
        QTest::newRow("coding past the list") << 9 << 1 << "Unknown"
                                              << "Highest bit first";
    }
    void faxTexts() {
        QFETCH(int, coding);
        QFETCH(int, bitOrder);
        QFETCH(QString, codingText);
        QFETCH(QString, bitOrderText);
        PropertiesValues v = FaxPage();
        v.coding = static_cast<uint8_t>(coding);
        v.bitOrder = static_cast<uint8_t>(bitOrder);
        const FaxTexts fax = MakeFaxTexts(v);
        QCOMPARE(fax.coding, codingText);
        QCOMPARE(fax.bitOrder, bitOrderText);
        QCOMPARE(fax.width, QString("1728"));
        QCOMPARE(fax.height, QString("2200"));
    }

    // --- Properties sheet --------------------------------------------------

    void pathLabelShortensTheMiddleAndShowsTheWholeAsATip() {
        const QString longPath = "/home/someone/faxes/received/2009/may/from-the-office/page-of-the-third.tif";
        PathLabel label;
        // 150 pixels are too few for the long path, which forces it to be shortened. The text is
        // read only after the label has been shown.
        label.resize(150, 20);
        label.SetPath(longPath);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        const QString shown = label.ShownText();
        // U+2026 is the single ellipsis character, not three dots. The checks that follow make
        // sure that it replaces the middle, so both the start of the path and the file's extension
        // stay readable.
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY(shown.startsWith("/home"));
        QVERIFY(shown.endsWith(".tif"));
        QCOMPARE(label.toolTip(), longPath);

        // Widened until the path fits, the tip goes.
        label.resize(label.fontMetrics().horizontalAdvance(longPath) + 10, 20);
        // Lets the events left by the resize be handled before the text and the tip are read.
        QCoreApplication::processEvents();
        QCOMPARE(label.ShownText(), longPath);
        QVERIFY(label.toolTip().isEmpty());

        label.SetPath("/a/b.tif");
        QCOMPARE(label.ShownText(), QString("/a/b.tif"));
        QVERIFY(label.toolTip().isEmpty());
    }

    void sheetHasThreePagesAndOneCloseButton() {
        PropertiesValues v = FaxPage();
        PropertiesSheet sheet(nullptr, v);
        QCOMPARE(sheet.windowTitle(), QString("Fax Image Properties"));
        QCOMPARE(sheet.tabs()->count(), 3);
        QCOMPARE(sheet.tabs()->tabText(0), QString("Image File Info "));
        QCOMPARE(sheet.tabs()->tabText(1), QString("Image Page Info"));
        QCOMPARE(sheet.tabs()->tabText(2), QString("Fax Info"));
        QCOMPARE(sheet.tabs()->currentIndex(), 0);
        // Finds push buttons at any depth, so a button added to one of the pages would also break
        // this count.
        const QList<QPushButton*> buttons = sheet.findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons[0]->text(), QString("Close"));

        // Labels on pages that are not in front are found too, so all three tabs are checked
        // without switching between them.
        QStringList texts;
        for (QLabel* label : sheet.findChildren<QLabel*>()) texts << label->text();
        // The captions are matched letter for letter as the sheet spells them, so they have to be
        // changed here and there together. The clipboard text and N/A are expected because
        // FaxPage() sets no file path. On failure the message names the missing label.
        for (const char* expected :
             {"File Location", "File Size", "File Atrtribute", "Created Date", "Last Modified Date", "(Clipboard)",
              "N/A", "Page Width", "Page Height", "Color depth", "X Resolution", "Y Resolution", "8.47 inch",
              "FAX Width", "FAX Height", "Ecode Mode", "Bit Order", "CCITT Group 4 2D (T.6 2D)", "Least bit first"})
            QVERIFY2(texts.contains(expected), expected);

        ShowAndWait(sheet);
        Click(&sheet, "Close");
        QVERIFY(!sheet.isVisible());
    }

    void sheetDrawsAFilePathWithAPathLabel() {
        PropertiesValues v = FaxPage();
        // The file is never created. The label shows the path as it is given, whether or not
        // anything exists there.
        v.filePath = dir_.filePath("page.tif").toStdString();
        PropertiesSheet sheet(nullptr, v);
        const QList<PathLabel*> paths = sheet.findChildren<PathLabel*>();
        QCOMPARE(paths.size(), 1);
        QCOMPARE(paths[0]->Path(), dir_.filePath("page.tif"));
    }

    // --- About -------------------------------------------------------------

    void aboutShowsNameVersionAndLinks() {
        AboutDialog dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QString("About Quillon"));
        QCOMPARE(dialog.findChild<QGroupBox*>()->title(), QString("About Quillon"));
        QCOMPARE(dialog.homePage()->text(), QString("Home Page"));
        QCOMPARE(dialog.homePage()->toolTip(), QString(kHomePageAddress));
        QCOMPARE(dialog.support()->text(), QString("Support:   ") + kSupportAddress);
        QCOMPARE(dialog.support()->Target(), QString("mailto:") + kSupportAddress);
        QCOMPARE(dialog.homePage()->cursor().shape(), Qt::PointingHandCursor);
        // With no button in the dialog, clicks and keys are the ways to close it, which the next
        // tests cover.
        QVERIFY(dialog.findChildren<QPushButton*>().isEmpty());
        // Only the start is compared, so a new version number does not break the test.
        QVERIFY(VersionText().startsWith("Quillon Version "));
    }

    void aboutClosesOnAClickOutsideTheLinks_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("version text") << "version";
        QTest::newRow("group box") << "group";
        QTest::newRow("dialog background") << "dialog";
    }
    void aboutClosesOnAClickOutsideTheLinks() {
        QFETCH(QString, where);
        AboutDialog dialog(nullptr);
        ShowAndWait(dialog);
        QWidget* target = &dialog;
        if (where == "group") target = dialog.findChild<QGroupBox*>();
        if (where == "version") {
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                if (label->text() == VersionText()) target = label;
            }
        }
        // If no label carried the version text, the target would still be the dialog and the row
        // would pass without testing its own case. This check stops that.
        QVERIFY(target != &dialog || where == "dialog");
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void aboutClosesOnEnterAndEsc_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
        // QDialog itself answers Enter by pressing its default button, and this dialog has no
        // buttons. The Accepted result therefore depends on handling of its own, while Esc is the
        // usual rejection.
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void aboutClosesOnEnterAndEsc() {
        QFETCH(int, key);
        QFETCH(int, result);
        AboutDialog dialog(nullptr);
        ShowAndWait(dialog);
        QTest::keyClick(&dialog, Qt::Key(key));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), result);
    }

    void followingALinkKeepsTheDialogOpenAndMarksItVisited_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("click") << false;
        QTest::newRow("Enter on the focused link") << true;
    }
    // A click or Enter closes the dialog elsewhere, so the link has to use up the event itself and
    // not let it reach the dialog.
    void followingALinkKeepsTheDialogOpenAndMarksItVisited() {
        QFETCH(bool, byKey);
        AboutDialog dialog(nullptr);
        FakeLaunch launch;
        launch.desktopHandles = true;
        // Has to be set before the link is followed, or the link would try to open a real browser
        // on the machine running the test.
        dialog.homePage()->launchers = launch.Launchers();
        ShowAndWait(dialog);
        if (byKey) {
            QTest::keyClick(dialog.homePage(), Qt::Key_Return);
        } else {
            QTest::mouseClick(dialog.homePage(), Qt::LeftButton);
        }
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.homePage()->Visited());
        QCOMPARE(dialog.homePage()->foregroundRole(), QPalette::LinkVisited);
        // Being visited belongs to each link, so following the home page must leave the support
        // link as it was.
        QVERIFY(!dialog.support()->Visited());
    }

    void aLinkNoWayCouldOpenStaysUnvisited() {
        AboutDialog dialog(nullptr);
        FakeLaunch launch;
        dialog.support()->launchers = launch.Launchers();
        QVERIFY(!dialog.support()->Follow());
        QVERIFY(!dialog.support()->Visited());
        QCOMPARE(dialog.support()->foregroundRole(), QPalette::Link);
        // With the desktop refusing and no program accepting, the whole fallback list is gone
        // through, each program once and in order, before the link gives up.
        QCOMPARE(launch.tried, FallbackBrowsers());
    }

    void linksFallBackToABrowserWithoutAShell_data() {
        QTest::addColumn<bool>("desktopHandles");
        QTest::addColumn<QString>("accepting");
        QTest::addColumn<QStringList>("tried");
        // The desktop handler comes first, and when it accepts, no program is tried. Otherwise the
        // programs are tried in order up to the first that accepts, so the third one leaves three
        // entries.
        QTest::newRow("desktop handler") << true << "" << QStringList();
        QTest::newRow("xdg-open") << false << "xdg-open" << QStringList({"xdg-open"});
        QTest::newRow("third browser") << false << "x-www-browser"
                                       << QStringList({"xdg-open", "sensible-browser", "x-www-browser"});
    }
    void linksFallBackToABrowserWithoutAShell() {
        QFETCH(bool, desktopHandles);
        QFETCH(QString, accepting);
        QFETCH(QStringList, tried);
        FakeLaunch launch;
        launch.desktopHandles = desktopHandles;
        launch.acceptingProgram = accepting;
        // Quotes, a semicolon and spaces would split or change the target if it passed through a
        // shell's command line.
        const QString target = "https://brindlecot.example/quillon?a=1&b=\"; rm -rf ~\"";
        QVERIFY(FollowLink(target, launch.Launchers()));
        QCOMPARE(launch.tried, tried);
        // Each attempt must receive the target as one single argument, character for character.
        for (const QStringList& arguments : launch.arguments) QCOMPARE(arguments, QStringList({target}));
    }

    // The system's way: a launcher that starts but finds no browser exits
    // non-zero, and the link must not look followed.
    void aLinkIsVisitedOnlyWhenABrowserCameUp_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("visited");
        QTest::newRow("xdg-open finds no browser") << "exit 3" << false;
        QTest::newRow("xdg-open brings one up") << "exit 0" << true;
        QTest::newRow("no launcher at all") << "" << false;
    }
    void aLinkIsVisitedOnlyWhenABrowserCameUp() {
        QFETCH(QString, script);
        QFETCH(bool, visited);
        QTemporaryDir bin;
        // The row without a script leaves the folder empty, so none of the fallback programs can
        // be found.
        if (!script.isEmpty()) {
            QFile launcher(bin.filePath("xdg-open"));
            QVERIFY(launcher.open(QIODevice::WriteOnly));
            launcher.write(("#!/bin/sh\n" + script + "\n").toUtf8());
            // Closed before it is run, as Linux refuses to execute a file that is still open for
            // writing.
            launcher.close();
            launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        // The folder replaces the whole PATH and is not put in front of it, so launchers installed
        // on the machine cannot be found. The script still runs, since its interpreter is named by
        // full path and exit is built into the shell.
        qputenv("PATH", bin.path().toLocal8Bit());
        AboutDialog dialog(nullptr);
        ShowAndWait(dialog);
        QTest::mouseClick(dialog.homePage(), Qt::LeftButton);
        // Put back before the checks, because a failing check returns at once and would leave the
        // changed PATH to the tests that follow.
        qputenv("PATH", path);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.homePage()->Visited(), visited);
        QCOMPARE(dialog.homePage()->foregroundRole(), visited ? QPalette::LinkVisited : QPalette::Link);
    }

    void copyShortcutsPutsTheHomePageOnTheClipboard() {
        AboutDialog dialog(nullptr);
        ShowAndWait(dialog);
        // Cleared first, so that text left by an earlier test cannot pass for the copied address.
        QGuiApplication::clipboard()->clear();
        QString title;
        QStringList actions;
        QString statusTip;
        // The menu runs its own event loop inside sendEvent(), so the timer has to be queued
        // before the event is sent. Capturing by reference is sound here because sendEvent()
        // returns only after the menu has closed, while the locals are still alive.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu != nullptr);
            title = menu->title();
            for (QAction* action : menu->actions()) actions << action->text();
            statusTip = menu->actions().value(0)->statusTip();
            menu->actions().value(0)->trigger();
            // Triggering an action from code does not close the menu, and without this its loop
            // would keep running and sendEvent() would not return.
            menu->close();
        });
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(2, 2),
                                     dialog.homePage()->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(dialog.homePage(), &rightClick);
        QCOMPARE(title, QString("Hyper Link"));
        QCOMPARE(actions, QStringList({"Copy Shortcuts"}));
        QCOMPARE(statusTip, QString("Copy Hyperlink Shortcuts"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString(kHomePageAddress));
        QVERIFY(dialog.isVisible());
    }

    // The limit is exclusive: 258 characters are copied and 259 are not. An empty target is not
    // copied either, so it cannot wipe what the user had on the clipboard.
    void onlyTargetsShorterThan259CharactersAreCopied_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("copied");
        QTest::newRow("258") << 258 << true;
        QTest::newRow("259") << 259 << false;
        QTest::newRow("empty") << 0 << false;
    }
    void onlyTargetsShorterThan259CharactersAreCopied() {
        QFETCH(int, length);
        QFETCH(bool, copied);
        // A known text beforehand shows the difference between a refused copy, which leaves it in
        // place, and one that cleared the clipboard.
        QGuiApplication::clipboard()->setText("before");
        const QString target(length, 'x');
        HyperLink link("link", target, nullptr);
        link.CopyTarget();
        QCOMPARE(QGuiApplication::clipboard()->text(), copied ? target : QString("before"));
    }
};

// Makes the program's main function, which creates the application object and runs the tests. The
// class is declared in a source file and not in a header, so its generated meta-object code has to
// be included after it.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
