/*
 * Flushes all stdio streams, then _exit skips atexit handlers and destructors.
 */
#include "processexit.h"

#include "log.h"

#include <cstdio>
#include <unistd.h>

void killApplication(int code) {
    LogManager::GetInstance()->Msg(1, "process ends");
    std::fflush(nullptr);
    ::_exit(code);
}
