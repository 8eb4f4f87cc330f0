// Entry of the music player: single instance, host start, the music builds
// of the shared singletons, font and translation, then the main window and
// the event loop.
#include "appid.h"
#include "datacenter.h"
#include "engineinit.h"
#include "log.h"
#include "media.h"
#include "player.h"
#include "requester.h"
#include "singleinstance.h"

#include <QApplication>
#include <QFont>
#include <QLockFile>
#include <QProcess>
#include <QTranslator>

int main(int argc, char* argv[]) {
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    auto* app = new QApplication(argc, argv);
    LogManager::GetInstance()->init();

    QLockFile lock(LockFilePath(qAppName(), QLatin1String(AppId::kTunedeck)));
    if (!lock.tryLock(100)) {
        qint64 pid = 0;
        QString host, name;
        lock.getLockInfo(&pid, &host, &name);
        LogManager::GetInstance()->Msg(3, "%s has run : %lld %s", qAppName().toUtf8().constData(),
                                       static_cast<long long>(pid), name.toUtf8().constData());
        delete app;
        return 0;
    }

    QProcess mainProcess;
    RunMain(&mainProcess);

    // The music builds of the shared singletons, before any worker thread.
    DataCenter* dc = DataCenter::getInstance();
    dc->SetOptions(DataCenter::Options::Music());
    Requester::SetPlayKind(Requester::PlayKind::Music);
    EngineInit();   // the media session, the three queues, the engine's threads
    // Single repeat starts the song again from its beginning.
    dc->SetRepeatHook([] {
        QString progress;
        Media::GetInstance()->Seek(0, progress);
    });

    QFont font(QStringLiteral("PingFang SC"));
    font.setPointSize(10);
    auto* translator = new QTranslator;   // kept for the life of the process
    if (translator->load(QStringLiteral(":/translations/qt_zh_CN.qm")))
        QApplication::installTranslator(translator);
    QApplication::setFont(font);

    int result = 0;
    {
        Player window;
        g_mainWnd.store(&window);
        window.show();
        result = app->exec();
        g_mainWnd.store(nullptr);
    }
    delete app;
    return result;
}
