// The bounds on downloads a page makes of its own data (blob: addresses),
// which the engine saves into the user's download folder without asking:
// each page may start at most kMaxPerLoad of them from one page load that
// succeeded to the next (a download is no such load), and each may grow to
// at most kMaxBytes.
#pragma once

#include <QHash>
#include <QObject>

class QWebEnginePage;

class PageDownloadQuota : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxPerLoad = 10;
    static constexpr qint64 kMaxBytes = qint64(64) * 1024 * 1024;

    explicit PageDownloadQuota(QObject* parent = nullptr) : QObject(parent) {}

    // Counts one more download of `page` in its current load; false (and
    // nothing counted) when the page has used its bound.
    bool Take(QWebEnginePage* page);

private:
    QHash<QWebEnginePage*, int> m_used;
};
