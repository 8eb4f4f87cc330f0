// One entry of an engine queue: an FFmpeg packet or frame with its time.
#pragma once

#include <QtGlobal>
#include <cstdint>

struct CElement {
    void* data = nullptr;
    qint64 pts = INT64_MIN;   // milliseconds; INT64_MIN (AV_NOPTS_VALUE) = unknown
    int serial = 0;           // the seek serial the entry belongs to
    qint64 bytes = 0;         // memory the entry holds, for the queue's bound
};
