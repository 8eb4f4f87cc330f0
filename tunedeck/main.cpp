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
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    auto* app = new QApplication(argc, argv);
    LogManager::GetInstance()->init();

    ViewerStartup startup(QLatin1String(AppId::kTunedeck));
    if (!startup.Claim()) {
        delete app;
        return 0;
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
        window.show();
        result = app->exec();
        g_mainWnd.store(nullptr);
    }
    delete app;
    return result;
}
