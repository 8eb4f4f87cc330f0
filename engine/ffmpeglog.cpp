#include "ffmpeglog.h"

#include "httpsonly.h"
#include "log.h"
#include "logaddress.h"
#include "redirectfailure.h"

#include <QString>
#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace {
int LevelOf(int ffmpegLevel) {
    if (ffmpegLevel <= AV_LOG_ERROR)
        return 3;
    if (ffmpegLevel <= AV_LOG_WARNING)
        return 2;
    if (ffmpegLevel <= AV_LOG_INFO)
        return 1;
    return 0;
}

void Forward(void* context, int ffmpegLevel, const char* format, va_list args) {
    // Every line, whatever its level: which reader an https transfer's is,
    // and the requests a reader sends.
    HttpsOnly::Heard(context);
    RedirectFailure::Heard(context, format);
    if (ffmpegLevel > av_log_get_level())
        return;
    // FFmpeg may write one line in several calls: the prefix goes only in
    // front of a line's first piece, per thread.
    thread_local int printPrefix = 1;
    char line[1024];
    av_log_format_line2(context, ffmpegLevel, format, args, line, sizeof line, &printPrefix);
    const int level = LevelOf(ffmpegLevel);
    if (level < LogManager::GetInstance()->Level())
        return;
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty())
        return;
    LogManager::GetInstance()->Msg(level, "[ffmpeg]%s", AddressesForLog(text).toUtf8().constData());
}
}   // namespace

void InstallFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(Forward); });
}
