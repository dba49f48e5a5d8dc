// Zoom and fit in the page view, driven by keys, the wheel and the
// toolbar as a user drives them. Run once at one device pixel per pixel
// and once with QT_SCALE_FACTOR=2.
#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

#include "platform/QtSettingsStore.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/PageView.h"
#include "shell/StatusFields.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/TiffBuilder.h"

using namespace quillon;
using namespace quillon::shell;

namespace {

// A G4 TIFF of one page of `rows` (204 x 196 dpi).
void WriteFax(const QString& path, const testing::PixelRows& rows) {
    testing::TiffBuilder b;
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    const auto width = static_cast<uint32_t>(rows.front().size());
    const auto height = static_cast<uint32_t>(rows.size());
    b.AddPage(testing::FaxPage(width, height, 4, height, {testing::Encode(rows, o)}));
    testing::WriteFileBytes(path.toStdString(), b.Build());
}

// Black lines one pixel wide, every fourth column: shrinking by dropping
// columns loses them all or keeps them all, by where the drops fall.
testing::PixelRows ThinLines(int width, int height) {
    testing::PixelRows rows(static_cast<size_t>(height), testing::PixelRow(static_cast<size_t>(width), 0));
    for (auto& row : rows) {
        for (int x = 0; x < width; x += 4) row[static_cast<size_t>(x)] = 1;
    }
    return rows;
}

QToolButton* ButtonFor(MainFrame& f, int id) {
    for (QToolButton* b : f.findChildren<QToolButton*>()) {
        if (b->defaultAction() == f.Action(id)) return b;
    }
    return nullptr;
}

// The point of the page, as a share of its width and height, under the
// viewport point `at`.
QPointF PageShareAt(PageView* view, QPoint at) {
    const PageLayout& l = view->layout();
    const QPoint scroll = view->scrollOffset();
    return {static_cast<double>(at.x() + scroll.x() - l.left) / l.display.width,
            static_cast<double>(at.y() + scroll.y() - l.top) / l.display.height};
}

// A wheel turned `delta` units at `at` of the viewport with `modifiers`.
void TurnWheel(PageView* view, QPoint at, int delta, Qt::KeyboardModifiers modifiers) {
    QWidget* port = view->viewport();
    QWheelEvent wheel(QPointF(at), QPointF(port->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &wheel);
}

// The mean grey of the middle 100 pixels of the viewport's middle row,
// as painted.
double MiddleMean(PageView* view) {
    const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const uchar* row = shown.constScanLine(shown.height() / 2);
    double sum = 0;
    for (int x = shown.width() / 2 - 50; x < shown.width() / 2 + 50; ++x) sum += row[x];
    return sum / 100;
}

// A key pressed on the page view once the commands are up to date, as
// they are after every burst of input.
void Key(MainFrame& f, int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    f.UpdateCommandStates();
    QTest::keyClick(f.pageView(), static_cast<Qt::Key>(key), modifiers);
    f.UpdateCommandStates();
}

}  // namespace

class PageViewZoomTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
    std::unique_ptr<MainFrame> MakeFrame(bool show = true) {
        auto frame = std::make_unique<MainFrame>(
            std::make_unique<platform::QtSettingsStore>(Path(QString(QTest::currentTestFunction()) + ".ini")));
        frame->resize(1000, 800);
        if (show) {
            frame->show();
            if (!QTest::qWaitForWindowExposed(frame.get())) return nullptr;
        }
        return frame;
    }
    // A tall page: 1728 x 2400 at 204 x 196 dpi is 847 x 1224 hundredths.
    QString TallFax() {
        const QString path = Path("tall.tif");
        if (!QFile::exists(path)) WriteFax(path, testing::PatternRows(1728, 2400, 7));
        return path;
    }

private slots:
    // Each fit by its key: fit width fills the viewport's width with the
    // scroll bar shown, fit page shows the whole page centred, actual size
    // shows an inch as the screen's inch; each stays checked and follows
    // a new size of the window and the next file.
    void fitKeysFitAndFollowTheWindow() {
        auto f = MakeFrame();
        QVERIFY(f);
        f->OpenInView(TallFax().toStdString());
        PageView* view = f->pageView();

        Key(*f, Qt::Key_3);
        QVERIFY(f->Action(kCmdFitWidth)->isChecked());
        // The scroll bar comes once the event loop turns, and the page is
        // then laid out again in the narrower viewport.
        QTRY_VERIFY(view->verticalScrollBar()->isVisible());
        QTRY_VERIFY(std::abs(view->layout().display.width - view->viewport()->width()) <= 1);
        QCOMPARE(view->layout().left, 0);
        f->resize(700, 600);
        QTRY_VERIFY(std::abs(view->layout().display.width - view->viewport()->width()) <= 1);
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);

        Key(*f, Qt::Key_2);
        QVERIFY(f->Action(kCmdFitPage)->isChecked());
        QVERIFY(!f->Action(kCmdFitWidth)->isChecked());
        const QSize port = view->viewport()->size();
        const PageLayout& l = view->layout();
        QCOMPARE(l.display.height, port.height());
        QVERIFY(l.display.width <= port.width());
        QVERIFY(std::abs(l.left - (port.width() - l.display.width) / 2) <= 1);
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
        QCOMPARE(f->statusFields()->zoom(), QString::fromStdString(ZoomFieldText(f->zoom)));

        // The fit stays for the next file opened, which would open at 100 %.
        WriteFax(Path("wide.tif"), testing::PatternRows(1728, 300, 3));
        f->OpenInView(Path("wide.tif").toStdString());
        QTRY_VERIFY(std::abs(view->layout().display.width - view->viewport()->width()) <= 1);
        QVERIFY(f->zoom != 1.0f);

        Key(*f, Qt::Key_1);
        QVERIFY(f->Action(kCmdActualSize)->isChecked());
        const double dpi = view->screen()->physicalDotsPerInch();
        QCOMPARE(f->zoom, std::clamp(static_cast<float>(dpi / 100.0), 0.01f, 4.0f));
        // 1728 pixels at 204 dpi are 8.47 inches.
        QVERIFY(std::abs(view->layout().display.width - 8.47 * dpi) <= 2);

        // A zoom by number leaves the fit, stepping from where it was.
        const float fitted = f->zoom;
        Key(*f, Qt::Key_Plus);
        QCOMPARE(f->zoom, ZoomIn(fitted));
        QVERIFY(!f->Action(kCmdActualSize)->isChecked());
        f->resize(900, 700);
        QTRY_COMPARE(view->viewport()->width() > 0, true);
        QCOMPARE(f->zoom, ZoomIn(fitted));
    }

    // The toolbar has a button with a picture of its own for each fit,
    // and a click on one fits.
    void fitButtonsFit() {
        auto f = MakeFrame();
        QVERIFY(f);
        f->OpenInView(TallFax().toStdString());
        f->UpdateCommandStates();
        QImage pictures[3];
        int i = 0;
        for (int id : {kCmdFitPage, kCmdFitWidth, kCmdActualSize}) {
            QToolButton* button = ButtonFor(*f, id);
            QVERIFY2(button != nullptr, qPrintable(QString::number(id)));
            QVERIFY(!f->Action(id)->icon().isNull());
            pictures[i++] = f->Action(id)->icon().pixmap(QSize(16, 16), 1.0).toImage();
        }
        QVERIFY(pictures[0] != pictures[1] && pictures[1] != pictures[2]);
        // For dense screens the icons carry a drawing of their own at twice
        // the size, not the small one with its pixels doubled.
        const QImage large = f->Action(kCmdFitPage)->icon().pixmap(QSize(16, 16), 2.0).toImage();
        QCOMPARE(large.size(), QSize(32, 32));
        QCOMPARE(pictures[0].size(), QSize(16, 16));
        const QImage doubled = pictures[0].scaled(32, 32).convertToFormat(large.format());
        QVERIFY(large != doubled);
        f->UpdateCommandStates();
        QTest::mouseClick(ButtonFor(*f, kCmdFitWidth), Qt::LeftButton);
        QTRY_VERIFY(std::abs(f->pageView()->layout().display.width - f->pageView()->viewport()->width()) <= 1);
    }

    // Ctrl and the wheel zoom in and out a step a notch, and the page's
    // point under the pointer stays under it (to a pixel of the page at
    // its new size); without Ctrl the wheel still scrolls.
    void ctrlWheelZoomsAboutThePointer() {
        auto f = MakeFrame();
        QVERIFY(f);
        f->OpenInView(TallFax().toStdString());
        PageView* view = f->pageView();
        view->verticalScrollBar()->setValue(300);
        struct Case {
            QPoint at;
            int delta;
            float zoom;
        };
        const Case cases[] = {
            {{100, 100}, 120, 1.125f}, {{400, 250}, 240, 1.375f}, {{50, 300}, -120, 1.25f},
            {{300, 40}, -360, 0.875f}, {{200, 200}, 60, 0.875f},  {{200, 200}, 60, 1.0f},
        };
        for (const Case& c : cases) {
            const QPointF before = PageShareAt(view, c.at);
            TurnWheel(view, c.at, c.delta, Qt::ControlModifier);
            QCOMPARE(f->zoom, c.zoom);
            const QPointF after = PageShareAt(view, c.at);
            // Kept unless the scroll range stops it.
            const bool clampedX = view->horizontalScrollBar()->value() == 0 ||
                                  view->horizontalScrollBar()->value() == view->horizontalScrollBar()->maximum();
            if (!clampedX) QVERIFY(std::abs(after.x() - before.x()) * view->layout().display.width <= 1.0);
            QVERIFY2(std::abs(after.y() - before.y()) * view->layout().display.height <= 1.0,
                     qPrintable(QString("at %1,%2").arg(c.at.x()).arg(c.at.y())));
        }
        QCOMPARE(f->statusFields()->zoom(), QString(" 100%"));
        const int scrolled = view->verticalScrollBar()->value();
        TurnWheel(view, {100, 100}, -120, Qt::NoModifier);
        QCOMPARE(f->zoom, 1.0f);
        QVERIFY(view->verticalScrollBar()->value() > scrolled);
    }

    // Ctrl++ (or Ctrl+=), Ctrl+- and Ctrl+0 zoom about the centre of the
    // view; Ctrl+0 is 100 %, the zoom a file opens at.
    void ctrlKeysZoomAboutTheCentre() {
        auto f = MakeFrame();
        QVERIFY(f);
        f->OpenInView(TallFax().toStdString());
        PageView* view = f->pageView();
        view->verticalScrollBar()->setValue(400);
        struct Case {
            int key;
            float zoom;
        };
        const Case cases[] = {{Qt::Key_Plus, 1.125f}, {Qt::Key_Equal, 1.25f},  {Qt::Key_Minus, 1.125f},
                              {Qt::Key_Minus, 1.0f},  {Qt::Key_Minus, 0.875f}, {Qt::Key_0, 1.0f}};
        for (const Case& c : cases) {
            const QPoint centre = view->viewport()->rect().center();
            const QPointF before = PageShareAt(view, centre);
            Key(*f, c.key);
            QCOMPARE(f->zoom, c.zoom);
            QVERIFY(std::abs(PageShareAt(view, centre).y() - before.y()) * view->layout().display.height <= 1.0);
        }
        QCOMPARE(f->statusFields()->zoom(), QString(" 100%"));
    }

    // A file opened before the window shows (as from the command line)
    // is centred in the window as shown, like every later page.
    void firstPageOpenedBeforeShowIsCentred() {
        WriteFax(Path("small.tif"), testing::PatternRows(816, 400, 5));
        auto f = MakeFrame(false);
        f->resize(300, 200);
        f->OpenInView(Path("small.tif").toStdString());
        f->resize(1000, 800);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        PageView* view = f->pageView();
        const QSize port = view->viewport()->size();
        const PageLayout& l = view->layout();
        // 816 x 400 at 204 x 196 dpi: 400 x 204 hundredths.
        QCOMPARE(l.display.width, 400);
        QVERIFY(std::abs(l.left - (port.width() - 400) / 2) <= 1);
        QVERIFY(std::abs(l.top - (port.height() - 204) / 2) <= 1);
        QCOMPARE(view->scrollOffset(), QPoint(0, 0));
    }

    // Below 100 % the page is averaged into grey at device pixels, so
    // lines finer than a screen pixel show in every column as grey; at
    // 100 % and above it stays black and white; both inverted by Reversed.
    void belowHundredPercentTheDeviceImageIsGrey() {
        WriteFax(Path("lines.tif"), ThinLines(1632, 392));
        auto f = MakeFrame();
        QVERIFY(f);
        f->OpenInView(Path("lines.tif").toStdString());
        PageView* view = f->pageView();
        const qreal ratio = view->devicePixelRatioF();
        QCOMPARE(view->displayImage().format(), QImage::Format_Mono);
        QCOMPARE(view->displayImage().size(), QSize(qRound(800 * ratio), qRound(200 * ratio)));
        QCOMPARE(view->displayImage().devicePixelRatio(), ratio);

        Key(*f, Qt::Key_Minus);
        Key(*f, Qt::Key_Minus);
        QCOMPARE(f->zoom, 0.75f);
        const QImage& grey = view->displayImage();
        QCOMPARE(grey.format(), QImage::Format_Grayscale8);
        QCOMPARE(grey.size(), QSize(qRound(600 * ratio), qRound(150 * ratio)));
        QCOMPARE(grey.devicePixelRatio(), ratio);
        // A quarter of the page is black: the row keeps that share, in
        // levels between black and white for most pixels.
        const uchar* row = grey.constScanLine(grey.height() / 2);
        int between = 0;
        double sum = 0;
        for (int x = 0; x < grey.width(); ++x) {
            sum += row[x];
            if (row[x] > 0 && row[x] < 255) ++between;
        }
        QVERIFY2(std::abs(sum / grey.width() - 191.25) < 6, qPrintable(QString::number(sum / grey.width())));
        QVERIFY2(between > grey.width() * 2 / 5, qPrintable(QString::number(between)));
        // What is painted is that picture, plain and reversed.
        QVERIFY(std::abs(MiddleMean(view) - sum / grey.width()) < 8);
        f->RunCommand(kCmdReversed);
        QVERIFY(std::abs(MiddleMean(view) - (255.0 - sum / grey.width())) < 8);
    }
};

QTEST_MAIN(PageViewZoomTest)
#include "PageViewZoomTest.moc"
