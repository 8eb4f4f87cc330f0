#include "mediathread.h"

#include "media.h"

extern "C" {
#include <libavutil/error.h>
}

void CMediaThread::run() {
    CBaseThread::run();
    m_url = GetData().toString();
    if (!m_url.isEmpty() && !m_quit)
        // The open thread opens the service's addresses: http and https only.
        m_result->store(Media::GetInstance()->Open(m_url, &m_quit, Media::Source::Service));
    else
        m_result->store(m_url.isEmpty() ? AVERROR(EINVAL) : AVERROR_EXIT);
}
