// The page of every web view of the viewer (the main view and each pop-up).
// It carries the web channel with the program's JsInterface and gives it
// only to documents of the service's web origins: the channel leaves the
// page's world when the main frame is sent anywhere else (another site, a
// local file) and comes back once a service document is there.
//
// A frame the engine made for a navigation before the page heard of it
// (one started by the program, or a page's own link to another site) takes
// the channel's world as it was; the program moves the channel before it
// loads an address itself (GoingTo), and the world is given anew to every
// frame when another origin's document is committed. Calls that still come
// from elsewhere are refused by JsInterface, which checks the page's
// address at each call.
#pragma once

#include <QWebEnginePage>

class QWebChannel;

class DocWebPage : public QWebEnginePage {
    Q_OBJECT

public:
    // In the default profile, shared by every view of the program.
    explicit DocWebPage(QObject* parent);

    // The program is about to load `url` in the main frame.
    void GoingTo(const QUrl& url);
    // Whether the channel is in the page's world now.
    bool HasChannel() const { return m_world == kPageWorld; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    static constexpr quint32 kPageWorld = 0;

    void OnCommitted(const QUrl& url);
    // The channel in the page's world, or away from it; `again` moves it
    // even when it is away already, so that every frame hears of it.
    void Place(bool inPage, bool again = false);

    QWebChannel* m_channel = nullptr;
    quint32 m_world = kPageWorld;
};
