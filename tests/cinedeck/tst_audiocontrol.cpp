// The volume popup: showing and storing the volume through its slider,
// the press-to-value table, and the 500 ms close check driven by the real
// cursor (the offscreen platform moves it with QCursor::setPos).
#include "audiocontrol.h"
#include "datacenter.h"

#include <QCursor>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

class TestAudioControl : public QObject {
    Q_OBJECT

private slots:
    void showsAndStoresVolume();
    void pressSetsValue_data();
    void pressSetsValue();
    void keepsOpen_data();
    void keepsOpen();
    void closesByCursor();
};

void TestAudioControl::showsAndStoresVolume() {
    DataCenter* dc = DataCenter::getInstance();
    dc->SetVolume(60);
    CAudioControl popup(nullptr);
    QSignalSpy changed(&popup, &CAudioControl::updateAudio);
    QCOMPARE(popup.Slider()->minimum(), 0);
    QCOMPARE(popup.Slider()->maximum(), 100);
    QCOMPARE(popup.Slider()->value(), 60);
    QCOMPARE(popup.Label()->text(), QStringLiteral("60"));

    // Refresh only shows: the last volume stays that of before.
    dc->SetVolume(0);
    popup.Refresh();
    QCOMPARE(popup.Slider()->value(), 0);
    QCOMPARE(dc->GetLastVomume(), 60);
    QCOMPARE(changed.count(), 0);

    popup.Slider()->setValue(35);
    QCOMPARE(dc->GetVolume(), 35);
    QCOMPARE(popup.Label()->text(), QStringLiteral("35"));
    QCOMPARE(changed.count(), 1);
    popup.Slider()->setValue(0);
    QCOMPARE(dc->GetLastVomume(), 35);   // what unmuting brings back
}

void TestAudioControl::pressSetsValue_data() {
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("minValue");
    QTest::addColumn<int>("maxValue");
    QTest::newRow("top") << 0 << 100 << 100;
    QTest::newRow("middle") << 80 << 48 << 52;
    QTest::newRow("bottom") << 160 << 0 << 0;
}

void TestAudioControl::pressSetsValue() {
    QFETCH(int, y);
    QFETCH(int, minValue);
    QFETCH(int, maxValue);
    QCOMPARE(CAudioControl::ValueAt(0, 100, y, 160), y == 80 ? 50 : minValue);
    DataCenter::getInstance()->SetVolume(y == 0 ? 0 : 100);
    CAudioControl popup(nullptr);
    popup.show();
    QSlider* slider = popup.Slider();
    QCOMPARE(slider->height(), 160);
    // A real press: the popup sets the value first, then the slider takes
    // the press on its handle (no page step).
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(8, qMin(y, slider->height() - 1)));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(8, qMin(y, slider->height() - 1)));
    const int volume = DataCenter::getInstance()->GetVolume();
    QVERIFY2(volume >= minValue - 1 && volume <= maxValue, qPrintable(QString::number(volume)));
    QCOMPARE(slider->value(), volume);
}

void TestAudioControl::keepsOpen_data() {
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<bool>("open");
    // Button at (100, 500) 40 x 40; popup at (70, 253) 75 x 215, bottom row
    // 467, so the gap rows 468 to 499 count as the popup.
    QTest::newRow("on the button") << QPoint(120, 520) << true;
    QTest::newRow("in the popup") << QPoint(100, 300) << true;
    QTest::newRow("in the gap") << QPoint(110, 490) << true;
    QTest::newRow("last gap row") << QPoint(110, 499) << true;
    QTest::newRow("beside the gap") << QPoint(60, 490) << false;
    QTest::newRow("beside the button") << QPoint(150, 520) << false;
    QTest::newRow("above the popup") << QPoint(100, 250) << false;
}

void TestAudioControl::keepsOpen() {
    QFETCH(QPoint, cursor);
    QFETCH(bool, open);
    QCOMPARE(CAudioControl::KeepsOpen(cursor, QRect(100, 500, 40, 40), QRect(70, 253, 75, 215)), open);
}

void TestAudioControl::closesByCursor() {
    QWidget bar;
    bar.setGeometry(0, 400, 400, 300);
    auto* button = new QWidget(&bar);
    button->setGeometry(100, 100, 40, 40);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const QPoint buttonAt = button->mapToGlobal(QPoint(0, 0));

    QCursor::setPos(buttonAt + QPoint(20, 20));
    if (QCursor::pos() != buttonAt + QPoint(20, 20))
        QSKIP("the platform cannot move the cursor");
    QPointer<CAudioControl> popup = new CAudioControl(&bar);
    QSignalSpy closed(popup.data(), &CAudioControl::closed);
    popup->Popup(button);
    QCOMPARE(popup->geometry(), QRect(buttonAt.x() - 30, buttonAt.y() - 247, 75, 215));
    QVERIFY(popup->isVisible());
    QVERIFY(popup->IsCloseCheckRunning());

    // Up from the button through the gap into the popup: stays open.
    QTest::qWait(600);
    QCursor::setPos(buttonAt + QPoint(10, -20));
    QTest::qWait(600);
    QCursor::setPos(popup->geometry().center());
    QTest::qWait(600);
    QVERIFY(popup);
    QCOMPARE(closed.count(), 0);

    // Sideways out: closed and deleted within the next checks.
    QCursor::setPos(popup->geometry().topRight() + QPoint(30, 0));
    QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), 3000);
    QCOMPARE(closed.count(), 1);
}

QTEST_MAIN(TestAudioControl)
#include "tst_audiocontrol.moc"
