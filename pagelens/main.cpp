// Entry of the document viewer: single instance, host start, data center and
// icons, font and translation, then the main window and the event loop.
#include "appid.h"
#include "datacenter.h"
#include "docwindow.h"
#include "log.h"
#include "singleinstance.h"

#include <QApplication>
#include <QFont>
#include <QLockFile>
#include <QNetworkProxyFactory>
#include <QProcess>
#include <QTranslator>

int main(int argc, char* argv[]) {
    LogManager::GetInstance()->init();
    // The web engine shares its OpenGL contexts with the widgets; this must
    // come before the application object.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication::setAttribute(Qt::AA_UseOpenGLES);
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    auto* app = new QApplication(argc, argv);

    QLockFile lock(LockFilePath(qAppName(), QLatin1String(AppId::kPagelens)));
    if (lock.isLocked() || !lock.tryLock(100)) {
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

    Q_INIT_RESOURCE(kestu_images);
    DataCenter::getInstance()->LoadPixmap();

    QFont font(QStringLiteral("PingFang SC"));
    font.setPointSize(10);
    QApplication::setFont(font);
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral(":/translations/qt_zh_CN.qm")))
        LogManager::GetInstance()->Msg(3, "Qt's Chinese translation does not load");
    QApplication::installTranslator(translator);

    int result = 0;
    {
        MainWindow window;
        g_mainWnd.store(&window);
        window.show();
        result = app->exec();
        g_mainWnd.store(nullptr);
    }
    delete app;
    return result;
}
