// Entry of the video player: single instance, host start, singletons, font
// and translation, then the main window and the event loop.
#include "appid.h"
#include "datacenter.h"
#include "engineinit.h"
#include "engineoutputinit.h"
#include "log.h"
#include "lyrics.h"
#include "player.h"
#include "requester.h"
#include "viewerstartup.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    auto* app = new QApplication(argc, argv);
    LogManager::GetInstance()->init();

    ViewerStartup startup(QLatin1String(AppId::kCinedeck));
    if (!startup.Claim()) {
        delete app;
        return startup.ExitCode();
    }
    startup.StartHost();

    // Singletons that must exist before any worker thread.
    Q_INIT_RESOURCE(kestu_images);
    DataCenter* dc = DataCenter::getInstance();
    dc->LoadPixmap();
    EngineInit();         // the media session, the three queues, the engine's threads
    EngineOutputInit();   // the render threads and the video shaders
    dc->SetSubtitleStore(Lyrics::getInstance());
    dc->SetSubtitleService(Requester::getInstance());

    ViewerStartup::InstallLook();

    int result = 0;
    {
        Player window;
        g_mainWnd.store(&window);
        startup.Watch(&window, [&window] { window.StopForEnd(); });
        window.show();
        result = app->exec();
        g_mainWnd.store(nullptr);
    }
    delete app;
    return ViewerStartup::EndCode(result);
}
