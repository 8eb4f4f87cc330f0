// Entry of the photo viewer: single instance, host start, the photo builds
// of the nodes and of the requests, the picture cache's check, images,
// font and translation, then the main window and the event loop.
#include "appid.h"
#include "log.h"
#include "nodebuild.h"
#include "photowindow.h"
#include "picturereader.h"
#include "requester.h"
#include "thumbcache.h"
#include "viewerstartup.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    LogManager::GetInstance()->init();
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    NodeBuild::Use(NodeBuild::Photo());
    Requester::SetOptions(Requester::Options::Photo());
    // Fetched data is taken for a picture by the viewer's own header
    // reader, never by a decoder.
    CThumbCache::SetPictureCheck(&CPictureReader::IsPicture);

    ViewerStartup startup(QLatin1String(AppId::kPixframe));
    if (!startup.Claim())
        return startup.ExitCode();
    startup.StartHost();
    Q_INIT_RESOURCE(kestu_images_photo);
    ViewerStartup::InstallLook();

    int result = 0;
    {
        MainWindow window;
        g_mainWnd.store(&window);
        startup.Watch(&window);
        window.show();
        result = app.exec();
        g_mainWnd.store(nullptr);
    }
    return ViewerStartup::EndCode(result);
}
