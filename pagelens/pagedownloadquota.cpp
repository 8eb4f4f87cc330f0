/*
 * Counts downloads per page in a hash. A page's entry is made on its first Take; that page's own
 * signals then reset the count and drop the entry.
 */
#include "pagedownloadquota.h"

#include <QWebEnginePage>

bool PageDownloadQuota::Take(QWebEnginePage* page) {
    if (!page)
        return false;
    auto it = m_used.find(page);
    if (it == m_used.end()) {
        // Counted anew from each page load; forgotten with the page.
        connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool ok) {
            // A failed load leaves the count as it was.
            if (ok)
                m_used[page] = 0;
        });
        connect(page, &QObject::destroyed, this, [this, page] { m_used.remove(page); });
        it = m_used.insert(page, 0);
    }
    if (it.value() >= kMaxPerLoad)
        return false;
    ++it.value();
    return true;
}
