/*
 * Maps a viewer's program name to its identifier constant by exact, case-sensitive comparison
 * against the four known names.
 */
#include "appid.h"

QString AppId::ForProgram(const QString& program) {
    if (program == QLatin1String("cinedeck"))
        return QLatin1String(kCinedeck);
    if (program == QLatin1String("tunedeck"))
        return QLatin1String(kTunedeck);
    if (program == QLatin1String("pixframe"))
        return QLatin1String(kPixframe);
    if (program == QLatin1String("pagelens"))
        return QLatin1String(kPagelens);
    // Any other name gives an empty string, including the host's program name `kestu` and a name
    // that differs only in case.
    return QString();
}
