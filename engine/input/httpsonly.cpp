#include "httpsonly.h"

#include "log.h"
#include "logaddress.h"

#include <QString>
#include <cstring>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace {
thread_local HttpsOnly* t_scope = nullptr;

bool IsHttps(const char* address) {
    return address && av_strncasecmp(address, "https:", 6) == 0;
}

// The address of a transfer asked through the decryption of an HLS
// segment ("crypto+https://...", "crypto:https://...") is its own.
const char* Unwrapped(const char* address) {
    if (address && av_strncasecmp(address, "crypto", 6) == 0 && (address[6] == '+' || address[6] == ':'))
        return address + 7;
    return address;
}
}   // namespace

HttpsOnly::HttpsOnly(const char* asked)
    : m_outer(t_scope), m_asked(asked ? asked : ""), m_watched(IsHttps(Unwrapped(asked))) {
    t_scope = this;
}

HttpsOnly::~HttpsOnly() {
    t_scope = m_outer;
}

void HttpsOnly::Heard(void* context) {
    HttpsOnly* scope = t_scope;
    if (!scope || !scope->m_watched || scope->m_reader || !context)
        return;
    const AVClass* type = *static_cast<const AVClass* const*>(context);
    // FFmpeg's readers of addresses log as "URLContext", their item name
    // being their protocol's.
    if (!type || !type->class_name || std::strcmp(type->class_name, "URLContext") != 0 || !type->item_name)
        return;
    if (std::strcmp(type->item_name(context), "https") == 0)
        scope->m_reader = context;
}

bool HttpsOnly::Stops() {
    HttpsOnly* scope = t_scope;
    if (!scope || !scope->m_watched)
        return false;
    if (scope->m_left)
        return true;
    if (!scope->m_reader)
        return false;
    // Where the reader goes next: the address asked, or where its host's
    // redirects led.
    uint8_t* location = nullptr;
    if (av_opt_get(scope->m_reader, "location", AV_OPT_SEARCH_CHILDREN, &location) < 0 || !location)
        return false;
    const char* next = reinterpret_cast<const char*>(location);
    if (!IsHttps(next)) {
        scope->m_left = true;
        LogManager::GetInstance()->Msg(3, "[input]%s led to %s, which is not https: refused before it is asked",
                                       AddressForLog(QString::fromUtf8(scope->m_asked.c_str())).toUtf8().constData(),
                                       AddressForLog(QString::fromUtf8(next)).toUtf8().constData());
    }
    av_free(location);
    return scope->m_left;
}
