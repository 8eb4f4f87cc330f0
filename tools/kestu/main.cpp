// Stand-in for the host desktop program, for development and tests: see
// standin.h and standinoptions.h.
#include "log.h"
#include "outputline.h"
#include "standin.h"
#include "standinoptions.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    LogManager::GetInstance()->init();
    StandinOptions options;
    QString error;
    if (!ParseStandinOptions(QCoreApplication::arguments(), options, error)) {
        PrintLine(QLatin1String("ERROR ") + error);
        return 2;
    }
    CStandin standin(options);
    int code = 0;
    if (!standin.Start(code))
        return code;
    return app.exec();
}
