// Entry of the document viewer: single instance, host start, data center and
// icons, font and translation, then the main window and the event loop. The
// GL shader cache is turned off first when the cache folder is full.
#include "appid.h"
#include "cacheclearwait.h"
#include "datacenter.h"
#include "docwindow.h"
#include "glshadercache.h"
#include "log.h"
#include "viewerstartup.h"

#include <QApplication>
#include <QNetworkProxyFactory>

int main(int argc, char* argv[]) {
    // Before the first GL context, which the application object makes.
    GlShaderCache::OffWhenNoRoom();
    // The web engine shares its OpenGL contexts with the widgets; this must
    // come before the application object.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication::setAttribute(Qt::AA_UseOpenGLES);
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    auto* app = new QApplication(argc, argv);
    LogManager::GetInstance()->init();

    ViewerStartup startup(QLatin1String(AppId::kPagelens));
    if (!startup.Claim()) {
        delete app;
        return startup.ExitCode();
    }
    startup.StartHost();

    Q_INIT_RESOURCE(kestu_images_doc);
    DataCenter::getInstance()->LoadPixmap(QStringLiteral(":/img/x1/"), QStringLiteral(":/img/x2/"),
                                          QStringLiteral(":/img/x3/"));
    ViewerStartup::InstallLook();

    int result = 0;
    {
        MainWindow window;
        g_mainWnd.store(&window);
        startup.Watch(&window);
        window.show();
        result = app->exec();
        CacheClearWait::BeforeTeardown();
        g_mainWnd.store(nullptr);
    }
    delete app;
    return ViewerStartup::EndCode(result);
}
