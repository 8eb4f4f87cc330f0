// The photo viewer's window frame with real pointer events: the first size
// on small and large screens, the layout at any size down to the minimum,
// the window buttons (maximise and restore swap the "max" images, also when
// the window is maximised by the system or already had the screen's size),
// the title strip's move and double-click, and the tip's colours.
#include "appid.h"
#include "common/widgetevents.h"
#include "controlpanel.h"
#include "labelbutton.h"
#include "photowindow.h"
#include "singleinstance.h"
#include "tipwindow.h"

#include <QLabel>
#include <QLockFile>
#include <QPainter>
#include <QScreen>
#include <QtTest>

using namespace widgetevents;

namespace {

// Smaller than the screen, so that maximising changes the size.
const QRect kNormal(100, 80, 600, 450);

// What a button paints by itself, without any background.
QImage OwnPaint(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QImage Resource(const QString& name) {
    return QImage(QStringLiteral(":img/%1.png").arg(name)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}   // namespace

class TestPhotoWindow : public QObject {
    Q_OBJECT

    // The host's lock is held, so that the window does not end for a
    // missing host.
    std::unique_ptr<QLockFile> m_hostLock;
    std::unique_ptr<MainWindow> m_window;

    CLabelButton* Button(const char* name) { return m_window->findChild<CLabelButton*>(QLatin1String(name)); }
    QWidget* Child(const char* name) { return m_window->findChild<QWidget*>(QLatin1String(name)); }
    void Restore() {
        m_window->showNormal();
        m_window->setGeometry(kNormal);
        QTRY_COMPARE(m_window->geometry(), kNormal);
    }
    // Pointer down at `from` in the window, dragged by `by`, up.
    void Drag(const QPoint& from, const QPoint& by) {
        QWidget* w = m_window.get();
        Hover(w, from);
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        const QPoint global = w->mapToGlobal(from) + by;
        Move(w, w->mapFromGlobal(global));
        QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFromGlobal(global));
    }

private slots:
    void initTestCase() {
        m_hostLock = std::make_unique<QLockFile>(LockFilePath(QLatin1String(AppId::kHostProgram), QLatin1String(AppId::kHost)));
        QVERIFY(m_hostLock->tryLock(1000));
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanupTestCase() {
        m_window.reset();
        m_hostLock.reset();
    }

    void initialSize_data();
    void initialSize();
    void form();
    void layout_data();
    void layout();
    void maximiseAndRestore();
    void titleStrip_data();
    void titleStrip();
    void tipColours_data();
    void tipColours();
    void minimiseAndClose();
};

void TestPhotoWindow::initialSize_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("window");
    // 0.7 x 720 is just under 504 in double precision.
    QTest::newRow("1280x720") << QSize(1280, 720) << QSize(896, 503);
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(1024, 756);
    QTest::newRow("2560x1440") << QSize(2560, 1440) << QSize(1024, 768);
    QTest::newRow("exactly 0.7") << QSize(1024 * 10 / 7 + 1, 1098) << QSize(1024, 768);
    QTest::newRow("tiny") << QSize(600, 400) << QSize(420, 280);
}

void TestPhotoWindow::initialSize() {
    QFETCH(QSize, screen);
    QFETCH(QSize, window);
    QCOMPARE(MainWindow::InitialSize(screen), window);
}

void TestPhotoWindow::form() {
    QCOMPARE(m_window->objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("kestu图片查看器"));
    QVERIFY(m_window->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(m_window->minimumSize(), QSize(470, 350));
    for (const char* name : {"centralwidget", "min", "max", "close", "title"})
        QVERIFY2(Child(name), name);
    QCOMPARE(m_window->ControlPanel()->parentWidget(), m_window.get());
    QCOMPARE(m_window->TipWindow()->parentWidget(), m_window.get());
    // The window opened centred on the screen at its first size.
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    QCOMPARE(m_window->size(), MainWindow::InitialSize(available));
    QCOMPARE(m_window->pos(), QPoint((available.width() - m_window->width()) / 2,
                                     (available.height() - m_window->height()) / 2));
    // The window buttons paint their light images.
    QCOMPARE(OwnPaint(Button("close")), Resource(QStringLiteral("wihte_guanbi_normal")));
    QCOMPARE(OwnPaint(Button("min")), Resource(QStringLiteral("wihte_zuixiaohua_normal")));
    QCOMPARE(OwnPaint(Button("max")), Resource(QStringLiteral("wihte_zuidahua_normal")));
}

void TestPhotoWindow::layout_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("800x600") << QSize(800, 600) << QSize(800, 600);
    QTest::newRow("odd width") << QSize(1001, 701) << QSize(1001, 701);
    QTest::newRow("minimum") << QSize(470, 350) << QSize(470, 350);
    QTest::newRow("below the minimum") << QSize(300, 200) << QSize(470, 350);
}

void TestPhotoWindow::layout() {
    QFETCH(QSize, size);
    QFETCH(QSize, expected);
    m_window->resize(size);
    QTRY_COMPARE(m_window->size(), expected);
    const int w = expected.width(), h = expected.height();
    QCOMPARE(m_window->ControlPanel()->geometry(), QRect((w - 440) / 2, h - 100, 440, 40));
    QCOMPARE(Child("title")->geometry(), QRect(100, 10, w - 200, 20));
    QCOMPARE(Child("close")->geometry(), QRect(w - 40, 13, 22, 22));
    QCOMPARE(Child("max")->geometry(), QRect(w - 70, 13, 22, 22));
    QCOMPARE(Child("min")->geometry(), QRect(w - 100, 13, 22, 22));
    QCOMPARE(m_window->TipWindow()->geometry(), QRect(w - 332, h - 35, 330, 35));
    QCOMPARE(m_window->TipWindow()->Label()->geometry(), QRect(0, 0, 330, 35));
    if (QWidget* view = Child("imageView"))
        QCOMPARE(view->geometry(), QRect(1, 40, w - 2, h - 41));
    if (expected == QSize(470, 350))
        QCOMPARE(m_window->ControlPanel()->pos(), QPoint(15, 250));
}

void TestPhotoWindow::maximiseAndRestore() {
    Restore();
    const QImage maximise = Resource(QStringLiteral("wihte_zuidahua_normal"));
    const QImage restore = Resource(QStringLiteral("wihte_chuangkouhua_normal"));
    QVERIFY(maximise != restore);
    CLabelButton* max = Button("max");

    QTest::mouseClick(max, Qt::LeftButton, {}, QPoint(11, 11));
    QTRY_VERIFY(m_window->windowState() & Qt::WindowMaximized);
    QCOMPARE(OwnPaint(max), restore);
    // The layout follows the new size.
    QTRY_COMPARE(Child("close")->geometry(), QRect(m_window->width() - 40, 13, 22, 22));

    QTest::mouseClick(max, Qt::LeftButton, {}, QPoint(11, 11));
    QTRY_VERIFY(!(m_window->windowState() & Qt::WindowMaximized));
    QCOMPARE(OwnPaint(max), maximise);

    // Maximised by the system, and full screen, count as maximised; also
    // when the size does not change.
    m_window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    QTRY_COMPARE(m_window->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
    m_window->setWindowState(Qt::WindowMaximized);
    QTRY_COMPARE(OwnPaint(max), restore);
    m_window->showNormal();
    QTRY_COMPARE(OwnPaint(max), maximise);
    Restore();
    m_window->setWindowState(Qt::WindowMaximized);
    QTRY_COMPARE(OwnPaint(max), restore);
    m_window->setWindowState(Qt::WindowFullScreen);
    QTRY_VERIFY(m_window->windowState() & Qt::WindowFullScreen);
    QCOMPARE(OwnPaint(max), restore);
    m_window->MaxAndRestoreWnd();
    QTRY_VERIFY(!(m_window->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized)));
    QCOMPARE(OwnPaint(max), maximise);
    // A right click on "max" does nothing.
    QTest::mouseClick(max, Qt::RightButton, {}, QPoint(11, 11));
    QTest::qWait(100);
    QVERIFY(!(m_window->windowState() & Qt::WindowMaximized));
}

void TestPhotoWindow::titleStrip_data() {
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<bool>("moves");
    // The strip: 10 in from the left, 110 in from the right, rows 3 to 52;
    // rows 0 to 3 are also the frame's resize band, which takes the press.
    QTest::newRow("left edge of the strip") << QPoint(10, 10) << true;
    QTest::newRow("first row out of the resize band") << QPoint(300, 4) << true;
    QTest::newRow("one left of the strip") << QPoint(9, 10) << false;
    QTest::newRow("right end") << QPoint(kNormal.width() - 1 - 110, 10) << true;
    QTest::newRow("one right of the strip") << QPoint(kNormal.width() - 1 - 109, 10) << false;
    QTest::newRow("bottom row") << QPoint(300, 52) << true;
    QTest::newRow("below") << QPoint(300, 53) << false;
}

void TestPhotoWindow::titleStrip() {
    QFETCH(QPoint, press);
    QFETCH(bool, moves);
    Restore();
    Drag(press, QPoint(30, 20));
    QCOMPARE(m_window->geometry(), moves ? kNormal.translated(30, 20) : kNormal);
    // A double-click there maximises only inside the strip.
    Restore();
    QTest::mouseDClick(m_window.get(), Qt::LeftButton, {}, press);
    QTest::qWait(50);
    QCOMPARE(bool(m_window->windowState() & Qt::WindowMaximized), moves);
    if (moves) {
        QCOMPARE(OwnPaint(Button("max")), Resource(QStringLiteral("wihte_chuangkouhua_normal")));
        QTest::mouseDClick(m_window.get(), Qt::LeftButton, {}, press);
        QTRY_VERIFY(!(m_window->windowState() & Qt::WindowMaximized));
    }
}

void TestPhotoWindow::tipColours_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("download") << 0 << QColor(0x27, 0x77, 0xfb);
    QTest::newRow("first or last") << 1 << QColor(0xff, 0x92, 0x00);
    QTest::newRow("supervision") << 2 << QColor(0xb9, 0x18, 0x10);
    QTest::newRow("removed") << 3 << QColor(0x00, 0x96, 0x70);
}

void TestPhotoWindow::tipColours() {
    QFETCH(int, type);
    QFETCH(QColor, colour);
    Restore();
    m_window->NotifyMessage(QStringLiteral("<b>x</b>"), type);
    CTipWindow* tip = m_window->TipWindow();
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->Label()->text(), QStringLiteral("<b>x</b>"));
    QCOMPARE(tip->Label()->textFormat(), Qt::PlainText);
    QTRY_COMPARE(tip->pos(), QPoint(kNormal.width() - 330, kNormal.height() - 35));
    QCOMPARE(Painted(tip).pixelColor(4, 17), colour);
    m_window->HideMessage();
    QVERIFY(tip->isHidden());
}

void TestPhotoWindow::minimiseAndClose() {
    Restore();
    QTest::mouseClick(Button("min"), Qt::LeftButton, {}, QPoint(11, 11));
    QTRY_VERIFY(m_window->windowState() & Qt::WindowMinimized);
    m_window->showNormal();
    QTRY_VERIFY(m_window->isVisible());
    // Pressed on "close" but released off it: the window stays.
    CLabelButton* close = Button("close");
    QTest::mousePress(close, Qt::LeftButton, {}, QPoint(11, 11));
    QTest::mouseRelease(close, Qt::LeftButton, {}, QPoint(40, 11));
    QVERIFY(m_window->isVisible());
    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(11, 11));
    QTRY_VERIFY(m_window->isHidden());
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(kestu_images_photo);
    TestPhotoWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_photowindow.moc"
