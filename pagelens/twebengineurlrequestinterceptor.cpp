/*
 * Decides for each request whether the web engine loads it. Only frame navigations are tested, and
 * those to the second web domain or the host's play page are cancelled and logged.
 */
#include "twebengineurlrequestinterceptor.h"

#include "log.h"
#include "logaddress.h"
#include "playpage.h"

TWebEngineUrlRequestInterceptor::TWebEngineUrlRequestInterceptor(QObject* parent, const ServiceConfig& config)
    : QWebEngineUrlRequestInterceptor(parent), m_config(config) {}

bool TWebEngineUrlRequestInterceptor::Blocks(QWebEngineUrlRequestInfo::ResourceType type, const QUrl& url,
                                             const ServiceConfig& config) {
    // Scripts, images and other subresources from those hosts still pass. Only a main frame or
    // sub-frame is ever blocked.
    if (type != QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
        type != QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
        return false;
    return config.IsSecondWebDomain(url) || PlayPage::IsWebHostPlayPage(url, config);
}

void TWebEngineUrlRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!Blocks(info.resourceType(), info.requestUrl(), m_config))
        return;
    info.block(true);
    LogManager::GetInstance()->Msg(1, "frame request blocked: %s",
                                   AddressForLog(info.requestUrl().toString()).toUtf8().constData());
}
