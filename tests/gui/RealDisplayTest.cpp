// The viewer's main window on a real X server with a window manager,
// driven through X itself: xdotool moves the pointer and presses keys, so
// the events come as a user's do, through the server and the manager's
// focus. tests/gui/xvfb-openbox.sh starts the server and the manager.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QtMath>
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

// The gaps of background beside the page on the screen, in device
// pixels, along the viewport's row `y` (a share of its height) and its
// middle column: left, right, top and bottom.
struct Gaps {
    int left = 0, right = 0, top = 0, bottom = 0;
};

bool IsBackground(QRgb pixel) { return qRed(pixel) == 119 && qGreen(pixel) == 119 && qBlue(pixel) == 119; }

int RunOfBackground(const QImage& shot, QPoint from, QPoint step, int most) {
    int run = 0;
    for (QPoint at = from; run < most && shot.valid(at) && IsBackground(shot.pixel(at)); at += step) ++run;
    return run;
}

// The screen as the X server has it, and where the page view's viewport
// is on it, in device pixels.
Gaps GapsOnScreen(PageView* view, const QString& saveAs) {
    QScreen* screen = view->screen();
    const QImage shot = screen->grabWindow(0).toImage();
    const QString folder = qEnvironmentVariable("QUILLON_SCREENSHOTS");
    if (!folder.isEmpty()) shot.save(folder + "/" + saveAs + ".png");
    const qreal ratio = shot.width() / static_cast<qreal>(screen->geometry().width());
    const QRect port(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
    const QRect box(qRound(port.left() * ratio), qRound(port.top() * ratio), qRound(port.width() * ratio),
                    qRound(port.height() * ratio));
    const int midY = box.top() + box.height() / 3;
    const int midX = box.left() + box.width() / 2;
    Gaps g;
    g.left = RunOfBackground(shot, {box.left(), midY}, {1, 0}, box.width());
    g.right = RunOfBackground(shot, {box.right(), midY}, {-1, 0}, box.width());
    g.top = RunOfBackground(shot, {midX, box.top()}, {0, 1}, box.height());
    g.bottom = RunOfBackground(shot, {midX, box.bottom()}, {0, -1}, box.height());
    qInfo("%s: gaps left %d right %d top %d bottom %d", qPrintable(saveAs), g.left, g.right, g.top, g.bottom);
    return g;
}

QString Describe(const Gaps& g) {
    return QString("gaps left %1 right %2 top %3 bottom %4").arg(g.left).arg(g.right).arg(g.top).arg(g.bottom);
}

QToolButton* ButtonFor(MainFrame& f, int id) {
    for (QToolButton* b : f.findChildren<QToolButton*>()) {
        if (b->defaultAction() == f.Action(id)) return b;
    }
    return nullptr;
}

// What the X server shows of the page in `view`: the extent of the
// pixels that are not the view's background, in the view's own pixels at
// any scale of the screen.
QRect ShownPageExtent(PageView* view) {
    QWidget* viewport = view->viewport();
    QScreen* screen = viewport->screen();
    const QImage whole = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    if (whole.isNull()) return {};
    // The whole screen is grabbed, as a part of it would be read at the
    // wrong place at another scale; the viewport is cut out in device pixels.
    const double scale = whole.width() / static_cast<double>(screen->geometry().width());
    const QPoint origin = viewport->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
    // Inset by two device pixels: at a fractional edge the cut would take
    // in a row of the view's sunken frame.
    const int inset = 2;
    const QImage shot =
        whole.copy(qRound(origin.x() * scale) + inset, qRound(origin.y() * scale) + inset,
                   qRound(viewport->width() * scale) - 2 * inset, qRound(viewport->height() * scale) - 2 * inset);
    QRect extent;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            if (!IsBackground(row[x])) extent |= QRect(x, y, 1, 1);
        }
    }
    return QRect(qRound((extent.x() + inset) / scale), qRound((extent.y() + inset) / scale),
                 qRound(extent.width() / scale), qRound(extent.height() / scale));
}

}  // namespace

class RealDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (qgetenv("QUILLON_SAMPLE").isEmpty()) QSKIP("run by xvfb-openbox.sh");
    }

    // The page as the X server shows it, at this run's scale factor: the
    // first page, opened before the window shows as from the command
    // line, is centred; fit width fills the width to a pixel; fit page
    // shows the whole height, centred across.
    void pageGeometryOnScreen() {
        QTemporaryDir dir;
        MainFrame f(std::make_unique<platform::QtSettingsStore>(dir.filePath("settings.ini")));
        f.OpenInView(qgetenv("QUILLON_SAMPLE").toStdString());
        f.ShowMaximizedOrLarge();
        QVERIFY(QTest::qWaitForWindowActive(&f, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(f.isMaximized(), 5000);
        QTest::qWait(500);
        PageView* view = f.pageView();
        const int pixel = qCeil(view->devicePixelRatioF());
        const QString scale = QString::number(view->devicePixelRatioF());

        Gaps g = GapsOnScreen(view, "first-page-" + scale + "x");
        QVERIFY2(std::abs(g.left - g.right) <= pixel, qPrintable(Describe(g)));
        QVERIFY2(g.left < view->viewport()->width() * pixel / 2, qPrintable(Describe(g)));

        f.UpdateCommandStates();
        QVERIFY(XDoTool({"key", "--clearmodifiers", "ctrl+3"}));
        QTRY_VERIFY_WITH_TIMEOUT(f.Action(kCmdFitWidth)->isChecked(), 5000);
        QTest::qWait(500);
        g = GapsOnScreen(view, "fit-width-" + scale + "x");
        QVERIFY2(g.left + g.right <= pixel, qPrintable(Describe(g)));
        QCOMPARE(g.top, 0);

        f.UpdateCommandStates();
        QVERIFY(XDoTool({"key", "--clearmodifiers", "ctrl+2"}));
        QTRY_VERIFY_WITH_TIMEOUT(f.Action(kCmdFitPage)->isChecked(), 5000);
        QTest::qWait(500);
        g = GapsOnScreen(view, "fit-page-" + scale + "x");
        QVERIFY2(g.top + g.bottom <= pixel, qPrintable(Describe(g)));
        QVERIFY2(g.left > 0 && std::abs(g.left - g.right) <= pixel, qPrintable(Describe(g)));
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
        // Zoomed out until the page fits the window either way up, at any
        // scale of the screen, so that what is measured is the whole page.
        const auto displayed = [&f] {
            return QSize(f.pageView()->layout().display.width, f.pageView()->layout().display.height);
        };
        const QSize port = f.pageView()->viewport()->size();
        for (int step = 0;
             step < 12 && std::max(displayed().width(), displayed().height()) >= std::min(port.width(), port.height());
             ++step) {
            const QSize before = displayed();
            QVERIFY(XDoTool({"key", "--clearmodifiers", "ctrl+minus"}));
            QTRY_VERIFY_WITH_TIMEOUT(displayed() != before, 5000);
        }
        const QSize display = displayed();
        QVERIFY(display.height() > display.width());
        QTest::qWait(300);
        const QRect upright = ShownPageExtent(f.pageView());
        QCOMPARE(upright.width(), display.width());

        QVERIFY(XDoTool({"key", "--clearmodifiers", "ctrl+r"}));
        QTRY_COMPARE_WITH_TIMEOUT(f.rotation, 90, 5000);
        QTest::qWait(300);
        const QRect turned = ShownPageExtent(f.pageView());
        QVERIFY2(turned.width() > turned.height(),
                 qPrintable(QString("%1x%2").arg(turned.width()).arg(turned.height())));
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
