// Entry of the music player: single instance, host start, the music builds
// of the shared singletons, font and translation, then the main window and
// the event loop.
#include "appid.h"
#include "log.h"
#include "musicengine.h"
#include "player.h"
#include "viewerstartup.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The music player draws nothing with OpenGL. Left to itself the X
    // platform plugin picks a GLX visual for every window and so maps the
    // GL driver (on a software renderer: LLVM, some 50 MiB). A setting of
    // the user's own stays.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    auto* app = new QApplication(argc, argv);
    LogManager::GetInstance()->init();

    ViewerStartup startup(QLatin1String(AppId::kTunedeck));
    if (!startup.Claim()) {
        delete app;
        return startup.ExitCode();
    }
    startup.StartHost();

    // The music builds of the shared singletons, before any worker thread.
    Q_INIT_RESOURCE(kestu_images_music);
    MusicEngineInit();

    ViewerStartup::InstallLook();

    int result = 0;
    {
        Player window;
        g_mainWnd.store(&window);
        startup.Watch(&window);
        window.show();
        result = app->exec();
        g_mainWnd.store(nullptr);
    }
    delete app;
    return ViewerStartup::EndCode(result);
}
