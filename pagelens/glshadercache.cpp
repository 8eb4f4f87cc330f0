#include "glshadercache.h"

#include "freespace.h"
#include "log.h"

#include <QStandardPaths>

namespace GlShaderCache {

QString Folder() {
    // The current name first; the library still reads the older one.
    for (const char* name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"}) {
        const QString dir = qEnvironmentVariable(name);
        if (!dir.isEmpty())
            return dir;
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/mesa_shader_cache");
}

bool OffWhenNoRoom() {
    const QString folder = Folder();
    const qint64 room = FreeBytes(folder);
    if (room < 0 || room >= kMinRoom)
        return false;
    // The current name, and the one older libraries read instead (this
    // one reads it only when the current name is not set).
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    qputenv("MESA_GLSL_CACHE_DISABLE", "true");
    LogManager::GetInstance()->Msg(3, "GL shader cache off for this run: %lld bytes free for %s",
                                   static_cast<long long>(room), qUtf8Printable(folder));
    return true;
}

}   // namespace GlShaderCache
