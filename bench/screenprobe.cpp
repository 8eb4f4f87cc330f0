/*
 * RedInMiddleRow grabs the screen's row at half its height and counts strongly red pixels (red
 * above 170, green and blue below 90); WaitRed polls that count until it reaches `pixels`.
 */
#include "screenprobe.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

int CScreenProbe::RedInMiddleRow() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    const QRect g = screen->geometry();
    const QImage row = screen->grabWindow(0, 0, g.height() / 2, g.width(), 1).toImage();
    int red = 0;
    for (int x = 0; x < row.width(); ++x) {
        const QRgb p = row.pixel(x, 0);
        if (qRed(p) > 170 && qGreen(p) < 90 && qBlue(p) < 90)
            ++red;
    }
    return red;
}

qint64 CScreenProbe::WaitRed(const QElapsedTimer& since, int timeoutMs, int pixels) {
    QElapsedTimer clock;
    clock.start();
    // The timeout counts from this call, the result from the caller's `since`.
    while (clock.elapsed() < timeoutMs) {
        if (RedInMiddleRow() >= pixels)
            return since.elapsed();
        QThread::msleep(2);
    }
    return -1;
}
