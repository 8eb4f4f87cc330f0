// MainWindow: the host link. Records bring the login, setting bits and
// version, the exit commands, and the page or document to show; the viewer
// answers none of them.
#include "docwindow.h"

#include "appid.h"
#include "cookiefield.h"
#include "datacenter.h"
#include "docrecord.h"
#include "hostlink.h"
#include "hosturl.h"
#include "log.h"
#include "logincookies.h"
#include "mywebengineview.h"
#include "singleinstance.h"

#include <QWebEngineProfile>

// The three signals are connected before Start(), so anything the link emits as it starts already
// reaches these slots.
void MainWindow::InitCommunicate() {
    m_communication = new CHostLink(this, QLatin1String(AppId::kPagelens), DocRecord::Size());
    connect(m_communication, SIGNAL(recordReceived(QByteArray)), this, SLOT(onRecord(QByteArray)));
    connect(m_communication, SIGNAL(hostConnected()), this, SLOT(onConnected()));
    connect(m_communication, SIGNAL(hostDisconnected()), this, SLOT(onDisconnected()));
    m_communication->Start();
}

void MainWindow::onConnected() {
    LogManager::GetInstance()->Msg(1, "connected...");
}

void MainWindow::onDisconnected() {
    LogManager::GetInstance()->Msg(1, "disconnected!!!");
}

// Closing the window is the whole response when the host goes away.
void MainWindow::onHostGone() {
    LogManager::GetInstance()->Msg(1, "host is gone, closing");
    close();
}

bool MainWindow::IsMainAppExist() const {
    return IsHostRunning();
}

// Once an exit has set m_closing, and for any bytes Decode rejects, nothing else happens: no login
// update, no page change.
void MainWindow::onRecord(const QByteArray& bytes) {
    DocRecord rec;
    if (!m_closing && DocRecord::Decode(bytes, rec))
        HandleRecord(rec);
}

// Every accepted record, an exit command included, first replaces the list data, the record
// address and the host login in DataCenter; only then is its id looked at. EXITAPPEAL closes only
// when the view's current address contains the record's pick as a substring.
void MainWindow::HandleRecord(const DocRecord& rec) {
    const CookieField field = CookieField::Split(rec.cookie);
    m_listData = field.listData;
    m_recordUrl = rec.url;

    DataCenter::getInstance()->SetHostLogin(rec.user, field.cookie, rec.setting, rec.version);
    LogManager::GetInstance()->Msg(1, "------> coming a new connection : %s", rec.id.toUtf8().constData());

    // Commands are the whole field, case and all.
    if (rec.id == QLatin1String("EXIT") ||
        (rec.id == QLatin1String("EXITAPPEAL") && m_webView->url().toString().contains(rec.pick))) {
        m_closing = true;   // records after an exit are not handled
        close();
        return;
    }

    // A non-empty pick wins: the document is listed and shown and the address is ignored. Without
    // a pick, a non-empty address is loaded; with neither, the login update is all the record
    // does.
    DOC_CONTENT doc;
    doc.id = rec.id;
    doc.pick = rec.pick;
    doc.name = rec.DecodedName();
    doc.url = rec.url;
    if (!doc.pick.isEmpty()) {
        AddToDocList(doc);
        ShowDoc(doc);
    } else if (!doc.url.isEmpty()) {
        LoadHostUrl(doc.url);
    }
}

// A refused address is only logged, and the current page, any document waits and the window stay
// as they were.
void MainWindow::LoadHostUrl(const QString& text) {
    const HostUrl target = HostUrl::Check(text);
    if (target.kind == HostUrl::Refused) {
        LogManager::GetInstance()->Msg(3, "host address not shown: %s", target.reason.toUtf8().constData());
        return;
    }
    // A document still awaited must not replace this page later.
    StopDocumentWaits();
    // Cookies are set before LoadPage so that the first request of the new page already carries
    // the login.
    PutLoginCookies();
    LoadPage(target.url);
    BringToTop();
}

// Reads back the login HandleRecord stored through SetHostLogin and puts its "cookie" entry into
// the view's profile cookie store.
void MainWindow::PutLoginCookies() {
    CLoginInfor login;
    DataCenter::getInstance()->GetLoginInfor(login);
    SetLoginCookies(m_webView->page()->profile()->cookieStore(), login.m_cookie.value(QStringLiteral("cookie")));
}
