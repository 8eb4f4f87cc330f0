/*
 * Counts the HTTP requests FFmpeg logs on this thread while a scope is open, so that an I/O error
 * after more than one request becomes EPROTO. Scopes nest through a thread-local pointer: each
 * constructor saves the outer scope and its destructor restores it, so scopes must end in the
 * reverse order of their creation.
 */
#include "redirectfailure.h"

#include "log.h"

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace {
thread_local RedirectFailure* t_scope = nullptr;

bool IsHttpReader(void* context) {
    const AVClass* type = context ? *static_cast<const AVClass* const*>(context) : nullptr;
    // FFmpeg's readers of addresses log as "URLContext", their item name
    // being their protocol's.
    if (!type || !type->class_name || std::strcmp(type->class_name, "URLContext") != 0 || !type->item_name)
        return false;
    const char* protocol = type->item_name(context);
    return protocol && (std::strcmp(protocol, "http") == 0 || std::strcmp(protocol, "https") == 0);
}
}   // namespace

RedirectFailure::RedirectFailure() : m_outer(t_scope) {
    t_scope = this;
}

RedirectFailure::~RedirectFailure() {
    t_scope = m_outer;
}

void RedirectFailure::Heard(void* context, const char* format) {
    RedirectFailure* scope = t_scope;
    // Only the innermost scope counts; 9 is the length of "request: ".
    if (scope && format && std::strncmp(format, "request: ", 9) == 0 && IsHttpReader(context))
        ++scope->m_requests;
}

int RedirectFailure::Of(int error) const {
    // Two requests or more mean at least one redirect was followed: 3 requests ending in EIO give
    // EPROTO, while 1 request ending in EIO keeps EIO.
    if (error != AVERROR(EIO) || m_requests < 2)
        return error;
    LogManager::GetInstance()->Msg(3, "[input]the host's redirects could not be followed (%d requests): its answer",
                                   m_requests);
    return AVERROR(EPROTO);
}
