// The viewer's main window on a real X server with a window manager,
// driven through X itself: xdotool moves the pointer and presses keys, so
// the events come as a user's do, through the server and the manager's
// focus. tests/gui/xvfb-openbox.sh starts the server and the manager.
#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QProcess>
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
};

QTEST_MAIN(RealDisplayTest)
#include "RealDisplayTest.moc"
