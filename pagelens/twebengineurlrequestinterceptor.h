// The web profile's request filter: a page frame (main frame or sub-frame)
// never shows the service's second web domain or the web host's play page;
// every other request passes unchanged. Hosts are compared parsed and
// exactly. The engine calls it for every request of the profile; it keeps a
// copy of the service configuration and touches nothing else, so it is safe
// on any thread, and it never waits.
#pragma once

#include "serviceconfig.h"

#include <QWebEngineUrlRequestInterceptor>

class TWebEngineUrlRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    explicit TWebEngineUrlRequestInterceptor(QObject* parent,
                                             const ServiceConfig& config = ServiceConfig::Current());

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Whether a request of `type` for `url` is blocked.
    static bool Blocks(QWebEngineUrlRequestInfo::ResourceType type, const QUrl& url, const ServiceConfig& config);

private:
    const ServiceConfig m_config;
};
