// MainWindow: the documents the host named by pick code, kept in a short
// list, and how one is shown: a page address or local PDF the host sent
// (a PDF the host is still producing is waited for), or the preview page
// whose address the preview thread asks the service for. Only the document
// shown last is ever waited for: a newer document or page ends the waits
// of the one before, so an older answer never replaces it.
#include "docwindow.h"

#include "common.h"
#include "docwebpage.h"
#include "hosturl.h"
#include "log.h"
#include "mywebengineview.h"
#include "previewthread.h"

#include <QTimerEvent>

namespace {

constexpr int kPollMs = 200;
constexpr int kPdfWaitMs = 300;
const QString kGeneratingTip = QStringLiteral("正在生成预览...");

}   // namespace

void MainWindow::AddToDocList(const DOC_CONTENT& doc) {
    if (!m_docList.isEmpty() && m_docList.last() == doc)
        return;
    m_docList.append(doc);
    if (m_docList.size() > kMaxDownloadEntries)
        m_docList.removeFirst();
    m_docIndex = m_docList.size() - 1;
}

void MainWindow::ShowDoc(const DOC_CONTENT& doc) {
    StopDocumentWaits();
    m_currentUrl = doc.url;
    m_lastTip.clear();
    if (!doc.name.isEmpty()) {
        const QUrl blank(QStringLiteral("about:blank"));
        m_webView->stop();
        m_webView->Page()->GoingTo(blank);
        m_webView->load(blank);
    }
    if (!m_currentUrl.isEmpty()) {
        if (ShowInfor(m_currentUrl) == Shown::Waiting)
            m_pdfTimerId = startTimer(kPdfWaitMs, Qt::CoarseTimer);
    } else {
        StartThread(doc.id, doc.pick);
    }
    BringToTop();
}

MainWindow::Shown MainWindow::ShowInfor(const QString& path) {
    const HostUrl target = HostUrl::Check(path);
    if (target.kind == HostUrl::Refused) {
        if (target.pdfMissing)
            return Shown::Waiting;
        LogManager::GetInstance()->Msg(3, "document address not shown: %s", target.reason.toUtf8().constData());
        return Shown::Refused;
    }
    if (target.kind == HostUrl::LocalPdf) {
        LogManager::GetInstance()->Msg(1, "pdf preview success:%s", target.url.toLocalFile().toUtf8().constData());
    } else {
        PutLoginCookies();
    }
    LoadPage(target.url);
    return Shown::Loaded;
}

void MainWindow::ShowPreview(const QString& url) {
    // The service's address is shown only as a web page.
    const HostUrl target = HostUrl::Check(url);
    if (target.kind != HostUrl::WebPage) {
        LogManager::GetInstance()->Msg(3, "preview address not shown: %s",
                                       target.kind == HostUrl::LocalPdf ? "a local file"
                                                                        : target.reason.toUtf8().constData());
        return;
    }
    PutLoginCookies();
    LoadPage(target.url);
}

void MainWindow::StartThread(const QString& id, const QString& pick) {
    if (!m_previewThread)
        m_previewThread = new CPreviewThread;
    if (id.isEmpty() || pick.isEmpty())
        return;
    m_currentUrl.clear();
    m_currentPick = pick;
    m_previewThread->SetFile(id, pick);
    KillTimer(m_pollTimerId);
    m_pollTimerId = startTimer(kPollMs, Qt::CoarseTimer);
}

void MainWindow::ShowView() {
    if (!m_previewThread)
        return;
    QString url;
    QString message;
    bool generating = false;
    if (!m_previewThread->GetURL(m_currentPick, url, message, generating)) {
        LogManager::GetInstance()->Msg(3, "getting...");
        return;
    }
    if (!url.isEmpty()) {
        KillTimer(m_pollTimerId);
        ShowPreview(url);
        return;
    }
    if (!message.isEmpty() && message != m_lastTip) {
        NotifyMessage(message, generating ? 0 : 1);
        m_lastTip = message;
    }
    // A preview that failed is not polled any further.
    if (!generating)
        KillTimer(m_pollTimerId);
}

void MainWindow::PdfWaitStep() {
    switch (ShowInfor(m_currentUrl)) {
    case Shown::Waiting:
        if (m_lastTip != kGeneratingTip) {
            NotifyMessage(kGeneratingTip, 0);
            m_lastTip = kGeneratingTip;
        }
        break;
    case Shown::Loaded:
    case Shown::Refused:
        KillTimer(m_pdfTimerId);
        break;
    }
}

void MainWindow::StopDocumentWaits() {
    KillTimer(m_pollTimerId);
    KillTimer(m_pdfTimerId);
    if (m_previewThread)
        m_previewThread->Cancel();
}

void MainWindow::KillTimer(int& id) {
    if (id != 0)
        killTimer(id);
    id = 0;
}

void MainWindow::OpenDoc(int index) {
    if (index >= 0 && index < m_docList.size())
        ShowDoc(m_docList.at(index));
}

void MainWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_pollTimerId)
        ShowView();
    else if (m_pdfTimerId != 0 && event->timerId() == m_pdfTimerId)
        PdfWaitStep();
    QMainWindow::timerEvent(event);
}
