// Cost of the video player's subtitle menu with COUNT subtitles: the
// transport bar of a window along the bottom of the screen opens it from
// its subtitle button as a click does, lets it paint and closes it. Prints
// the time from the click until the menu was painted; run it under GNU time
// for the memory (bench/subtitlemenu_bench.sh).
//   subtitlemenu_bench COUNT
#include "bottombar.h"
#include "datacenter.h"
#include "dirnode.h"
#include "filenode.h"
#include "labelbutton.h"
#include "playerexit.h"
#include "subtitle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: subtitlemenu_bench COUNT\n");
        return 2;
    }
    const int count = QByteArray(argv[1]).toInt();
    Q_INIT_RESOURCE(kestu_images);
    PlayerExit::SetEndProcess(false);

    DataCenter* dc = DataCenter::getInstance();
    CDirNode dir;
    dir.SetId(QStringLiteral("d1"));
    CFileNode file;
    file.SetId(QStringLiteral("f1"));
    file.SetName(QStringLiteral("f1.mp4"));
    file.SetPickCode(QStringLiteral("pk1"));
    dir.AppendChild(&file);
    dc->SetDir(dir);
    dc->SetCurrentId(QStringLiteral("f1"));
    QList<Subtitle> list;
    for (int i = 0; i < count; ++i) {
        Subtitle s;
        s.id = QStringLiteral("s%1").arg(i);
        s.title = QStringLiteral("字幕 %1 简体中文.srt").arg(i);
        s.autoLoad = i == 0;
        list << s;
    }
    dc->SetSubtitle(QStringLiteral("f1"), list);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget host(nullptr, Qt::FramelessWindowHint);
    host.setGeometry(screen.left() + 100, screen.bottom() + 1 - 200, 800, 200);
    auto* bar = new CBottomBar(&host);
    host.show();
    bar->ArrangeControls();
    auto* button = bar->findChild<CLabelButton*>(QStringLiteral("zimuBtn"));
    if (!button) {
        std::fprintf(stderr, "no subtitle button\n");
        return 1;
    }

    QElapsedTimer clock;
    qint64 shownMs = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMenu* menu = bar->OpenMenu();
        if (!menu || !menu->isVisible())
            return;
        menu->repaint();
        shownMs = clock.elapsed();
        poll.stop();
        menu->close();
    });
    poll.start(1);
    clock.start();
    const QPoint at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);   // returns once the menu closed
    std::printf("%d subtitles: menu shown after %lld ms\n", count, static_cast<long long>(shownMs));
    return shownMs < 0 ? 1 : 0;
}
