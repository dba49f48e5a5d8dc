// The viewer's main window on a real X server with a window manager,
// driven through X itself: xdotool moves the pointer and presses keys, so
// the events come as a user's do, through the server and the manager's
// focus. tests/gui/xvfb-openbox.sh starts the server and the manager.
#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

#include "platform/QtSettingsStore.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/PageView.h"
#include "shell/StatusFields.h"

using namespace quillon;
using namespace quillon::shell;

namespace {

// Runs xdotool with `arguments`; true when it did what was asked.
bool XDoTool(const QStringList& arguments) {
    QProcess tool;
    tool.start("xdotool", arguments);
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The pointer, moved by the X server onto the middle of `widget`.
bool PointAt(QWidget* widget) {
    const QPoint middle = widget->mapToGlobal(widget->rect().center());
    return XDoTool({"mousemove", "--sync", QString::number(middle.x()), QString::number(middle.y())});
}

QToolButton* ButtonFor(MainFrame& f, int id) {
    for (QToolButton* b : f.findChildren<QToolButton*>()) {
        if (b->defaultAction() == f.Action(id)) return b;
    }
    return nullptr;
}

// What the X server shows of the page in `view`: the extent of the
// pixels that differ from the background, which its bottom-right corner
// shows (a page there is one that fills the view), in the view's own
// pixels at any scale of the screen.
QRect ShownPageExtent(PageView* view) {
    QWidget* viewport = view->viewport();
    const QPoint origin = viewport->mapToGlobal(QPoint(0, 0));
    const QImage shot = viewport->screen()
                            ->grabWindow(0, origin.x(), origin.y(), viewport->width(), viewport->height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) return {};
    const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
    QRect extent;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            if (row[x] != background) extent |= QRect(x, y, 1, 1);
        }
    }
    const double scale = shot.devicePixelRatio() > 0 ? shot.devicePixelRatio() : 1.0;
    return QRect(qRound(extent.x() / scale), qRound(extent.y() / scale), qRound(extent.width() / scale),
                 qRound(extent.height() / scale));
}

}  // namespace

class RealDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (qgetenv("QUILLON_SAMPLE").isEmpty()) QSKIP("run by xvfb-openbox.sh");
    }

    // Pointing at a button and paging with the keyboard and the buttons
    // keeps the page, size and zoom fields, with the page count.
    void pagingThroughXKeepsTheStatusFields() {
        QTemporaryDir dir;
        MainFrame f(std::make_unique<platform::QtSettingsStore>(dir.filePath("settings.ini")));
        f.showMaximized();
        QVERIFY(QTest::qWaitForWindowActive(&f, 10000));
        f.OpenInView(qgetenv("QUILLON_SAMPLE").toStdString());
        f.UpdateCommandStates();
        StatusFields* status = f.statusFields();
        QCOMPARE(status->page(), QString(" 1 (Total: 3)"));

        // The keys reach the page, not the Open button: Space opens no
        // file dialog and Down scrolls the page.
        int asked = 0;
        f.chooseOpenName = [&] {
            ++asked;
            return std::string();
        };
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(f.pageView()), 5000);
        QVERIFY(XDoTool({"key", "--clearmodifiers", "space"}));
        QVERIFY(XDoTool({"key", "--clearmodifiers", "Down"}));
        QTRY_VERIFY_WITH_TIMEOUT(f.pageView()->verticalScrollBar()->value() > 0, 5000);
        QCOMPARE(asked, 0);

        QToolButton* next = ButtonFor(f, kCmdNextPage);
        QVERIFY(next != nullptr);
        QVERIFY(PointAt(next));
        QTRY_VERIFY_WITH_TIMEOUT(next->underMouse(), 5000);
        QTest::qWait(300);
        QVERIFY(status->fieldsShown());

        QVERIFY(XDoTool({"key", "--clearmodifiers", "Next"}));
        QTRY_COMPARE_WITH_TIMEOUT(status->page(), QString(" 2 (Total: 3)"), 5000);
        QVERIFY(status->fieldsShown());

        QVERIFY(XDoTool({"click", "1"}));
        QTRY_COMPARE_WITH_TIMEOUT(status->page(), QString(" 3 (Total: 3)"), 5000);
        QVERIFY(status->fieldsShown());
        QVERIFY(!status->size().isEmpty());
        QCOMPARE(status->zoom(), QString(" 100%"));

        QVERIFY(PointAt(f.pageView()->viewport()));
        QVERIFY(XDoTool({"key", "--clearmodifiers", "Prior"}));
        QTRY_COMPARE_WITH_TIMEOUT(status->page(), QString(" 2 (Total: 3)"), 5000);
        QVERIFY(status->fieldsShown());
        QCOMPARE(status->message(), QString("Ready"));
    }

    // Ctrl+R through X turns the tall page: on the screen it is then as
    // wide as it was tall, as tall as it was wide, and it is the whole
    // file's, so the next page comes turned too.
    void turningThroughXSwapsTheShownSize() {
        QTemporaryDir dir;
        MainFrame f(std::make_unique<platform::QtSettingsStore>(dir.filePath("settings.ini")));
        f.showMaximized();
        QVERIFY(QTest::qWaitForWindowActive(&f, 10000));
        f.OpenInView(qgetenv("QUILLON_SAMPLE").toStdString());
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(f.pageView()), 5000);
        const QSize display(f.pageView()->layout().display.width, f.pageView()->layout().display.height);
        QVERIFY(display.height() > display.width());
        QTest::qWait(300);
        const QRect upright = ShownPageExtent(f.pageView());
        QCOMPARE(upright.width(), display.width());

        QVERIFY(XDoTool({"key", "--clearmodifiers", "ctrl+r"}));
        QTRY_COMPARE_WITH_TIMEOUT(f.rotation, 90, 5000);
        QTest::qWait(300);
        const QRect turned = ShownPageExtent(f.pageView());
        QVERIFY2(turned.width() > turned.height(), qPrintable(QString("%1x%2").arg(turned.width()).arg(turned.height())));
        QCOMPARE(turned.width(), display.height());
        QCOMPARE(turned.height(), display.width());

        QVERIFY(XDoTool({"key", "--clearmodifiers", "Next"}));
        QTRY_COMPARE_WITH_TIMEOUT(f.currentPage, 1, 5000);
        QTest::qWait(300);
        QCOMPARE(ShownPageExtent(f.pageView()).size(), turned.size());
    }
};

QTEST_MAIN(RealDisplayTest)
#include "RealDisplayTest.moc"
