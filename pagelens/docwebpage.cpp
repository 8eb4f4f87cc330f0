#include "docwebpage.h"

#include "jsinterface.h"
#include "serviceconfig.h"

#include <QWebChannel>
#include <QWebEngineProfile>

namespace {

// Two isolated worlds of the engine (ids go up to 256) that nothing of the
// program or of a page runs in: the channel is kept there while the page
// shows anything but a service document.
constexpr quint32 kAwayWorlds[] = {200, 201};

bool IsService(const QUrl& url) {
    return ServiceConfig::Current().IsServiceWebOrigin(url);
}

}   // namespace

DocWebPage::DocWebPage(QObject* parent) : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent) {
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("JsInterface"), new JsInterface(this, m_channel));
    Place(false);
    connect(this, &QWebEnginePage::urlChanged, this, &DocWebPage::OnCommitted);
    // Where the main frame stayed when a navigation came to nothing (a
    // download, a blocked or failed address).
    connect(this, &QWebEnginePage::loadFinished, this, [this] { Place(IsService(url())); });
}

void DocWebPage::GoingTo(const QUrl& url) {
    if (!IsService(url))
        Place(false);
}

bool DocWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    (void)type;
    // Away before the document of another origin can exist; back only once
    // a service document is there.
    if (isMainFrame)
        GoingTo(url);
    return true;
}

void DocWebPage::OnCommitted(const QUrl& url) {
    const bool service = IsService(url);
    Place(service, !service);
}

void DocWebPage::Place(bool inPage, bool again) {
    quint32 world = kPageWorld;
    if (!inPage) {
        if (m_world != kPageWorld && !again)
            return;
        world = m_world == kAwayWorlds[0] ? kAwayWorlds[1] : kAwayWorlds[0];
    }
    if (world == m_world)
        return;
    m_world = world;
    setWebChannel(m_channel, world);
}
