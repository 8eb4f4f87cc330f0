/*
 * Runs one media open away from the caller's thread: it decodes its data tag into URL, item and
 * start second, calls Media::Open with its quit flag, and stores the result into a shared atomic
 * that outlives the thread.
 */
#include "mediathread.h"

#include "media.h"

#include <QStringList>

extern "C" {
#include <libavutil/error.h>
}

QVariant CMediaThread::Tag(const QString& url, const QString& item, int startSeconds) {
    return QStringList{url, item, QString::number(startSeconds)};
}

void CMediaThread::run() {
    CBaseThread::run();
    const QVariant tag = GetData();
    QString item;
    int start = -1;
    // A string-list tag gives URL, item and start, with start -1 when absent; any other tag is the
    // URL alone.
    if (tag.type() == QVariant::StringList) {
        const QStringList parts = tag.toStringList();
        m_url = parts.value(0);
        item = parts.value(1);
        start = parts.value(2, QStringLiteral("-1")).toInt();
    } else {
        m_url = tag.toString();
    }
    // An empty URL stores EINVAL and a quit before opening stores AVERROR_EXIT; neither case
    // opens.
    if (!m_url.isEmpty() && !m_quit)
        // The open thread opens the service's addresses: http and https only.
        m_result->store(Media::GetInstance()->Open(m_url, &m_quit, Media::Source::Service, item, start));
    else
        m_result->store(m_url.isEmpty() ? AVERROR(EINVAL) : AVERROR_EXIT);
}
