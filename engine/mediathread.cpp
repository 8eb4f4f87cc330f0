#include "mediathread.h"

#include "media.h"

void CMediaThread::run() {
    CBaseThread::run();
    m_url = GetData().toString();
    if (!m_url.isEmpty() && !m_quit)
        m_result = Media::GetInstance()->Open(m_url, &m_quit);
}
