/*
 * Splits the seconds and drops the hour field below one hour: 3725 gives "01:02:05" and 125 gives
 * "02:05" in clock form.
 */
#include "converttime.h"

QString ConvertTime(int seconds, bool useShort) {
    const int hours = seconds / 3600;
    const int minutes = seconds % 3600 / 60;
    const int secs = seconds % 60;
    if (useShort) {
        return hours >= 1 ? QString::asprintf("%02d:%02d:%02d", hours, minutes, secs)
                          : QString::asprintf("%02d:%02d", minutes, secs);
    }
    return hours >= 1 ? QStringLiteral("%1小时%2分%3秒").arg(hours).arg(minutes).arg(secs)
                      : QStringLiteral("%1分%2秒").arg(minutes).arg(secs);
}
