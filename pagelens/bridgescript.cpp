/*
 * Builds one JavaScript source from the head, the service origins as a JSON array, the gate, Qt's
 * web-channel client and the page objects, then installs it into a web profile under a fixed name.
 * The script runs at document creation in the main world of every frame. It returns before
 * defining anything unless the document and all its ancestor frames are of listed origins. The
 * objects reach JsInterface through a single QWebChannel, made on first use in each document.
 */
#include "bridgescript.h"

#include "log.h"
#include "serviceconfig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {

// Opens a strict-mode function expression whose origin list is completed by the JSON array spliced
// in right after this text.
const char kHead[] = R"JS((function () {
    'use strict';
    var origins = )JS";

// A document of a service origin, in frames of service origins only: a
// foreign frame in a service page and a service frame in a foreign page
// get nothing.
const char kGate[] = R"JS(;
    function served(origin) { return origins.indexOf(String(origin).toLowerCase()) >= 0; }
    if (!served(location.origin))
        return;
    var ancestors = location.ancestorOrigins;
    if (window.top !== window && !ancestors)
        return;
    for (var i = 0; ancestors && i < ancestors.length; ++i) {
        if (!served(ancestors[i]))
            return;
    }
    // The web-channel client, kept from exporting itself as a module.
    var module = undefined;
)JS";

// Calls made before the channel is ready wait in bridge.waiting and run once the channel's
// callback delivers JsInterface. withJsInterface returns false only when the page has no qt
// transport, and CreateDownloadTask falls back on that.
const char kObjects[] = R"JS(
    if (typeof window.QWebChannel === 'undefined')
        window.QWebChannel = QWebChannel;

    // One channel per document, shared by every call: two channels on one
    // transport break each other.
    var bridgeKey = '__kestuBridge';
    function withJsInterface(use) {
        if (typeof qt === 'undefined' || !qt || !qt.webChannelTransport)
            return false;
        var bridge = window[bridgeKey];
        if (!bridge) {
            bridge = {object: null, waiting: []};
            Object.defineProperty(window, bridgeKey, {value: bridge});
            new QWebChannel(qt.webChannelTransport, function (channel) {
                bridge.object = channel.objects.JsInterface;
                var waiting = bridge.waiting;
                bridge.waiting = [];
                waiting.forEach(function (call) { call(bridge.object); });
            });
        }
        if (bridge.object)
            use(bridge.object);
        else
            bridge.waiting.push(use);
        return true;
    }
    function pageObject(name) {
        if (typeof window[name] !== 'object' || window[name] === null)
            window[name] = {};
        return window[name];
    }

    var upload = pageObject('uploadInterface');
    upload.getVersion = function () { return '25.6.0.1'; };
    upload.loadTask = function () {};
    upload.openUploadFolderItem = function (file_path, callback) { alert(7); };
    upload.uploadBySelecting = function (param_json, from_where) {
        withJsInterface(function (js) { js.UploadTask(param_json); });
        return true;
    };
    upload.uploadByPaths = function (param_json) { alert(10); };
    upload.getUploadIcon = function (path, task_id) { alert(11); };
    upload.setISPType = function (isp_type) { alert(12); };
    upload.getErrorExtraInfo = function (type, task_id) { alert(13); };
    upload.closeUploadWebView = function () { alert(14); };
    upload.CloseIndependentUploadWebView = function () { alert(15); };

    var download = pageObject('downloadInterface');
    download.AddRegisterCallBack = function (call_back) {};
    download.RemoveRegisterCallBack = function (call_back) {};

    var browser = pageObject('browserInterface');
    browser.GetBrowserVersion = function () { return '25.6.0.1'; };
    browser.AddRegisterCallBack = function (call_back) {};
    browser.RemoveRegisterCallBack = function (call_back) {};
    browser.Test = function (text, callback) { alert(3); };
    browser.setUploadFilter = function (filter) { alert(4); };
    browser.getUploadFilter = function (callback) { alert(5); };
    browser.ChromeGetIncognitoState = function (callBack) {
        console.log('callback:' + callBack);
        if (callBack === 'UPDATEkestu_STATE' && typeof window.UPDATEkestu_STATE === 'function')
            window.UPDATEkestu_STATE();
        return 0;
    };
    browser.CreateDownloadTask = function (task_list) {
        // Through the channel while the page has it; else by the "download"
        // cookie: without a qt object, and while the page is leaving (a
        // navigation to another origin takes the channel away at once, the
        // page stays until the next one answers). A page on https marks it
        // secure: no plain http page can set or replace such a cookie.
        if (!withJsInterface(function (js) { js.DownloadTask(task_list); }))
            document.cookie = 'download=' + task_list + (location.protocol === 'https:' ? '; secure' : '');
        return true;
    };
})();
)JS";

// Qt WebChannel's own client, from the module's resources.
QString ChannelClient() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    // When the resource cannot be opened, the failure is logged and an empty client is returned.
    if (!file.open(QIODevice::ReadOnly)) {
        LogManager::GetInstance()->Msg(3, "qwebchannel.js not found: the page objects cannot reach the program");
        return QString();
    }
    QByteArray bytes = file.readAll();
    // Everything from the first NUL byte on is cut off before the bytes are read as Latin-1.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLatin1(bytes);
}

}   // namespace

QString BridgeScriptName() {
    return QStringLiteral("kestu-page-objects");
}

QString BridgeScriptSource(const QStringList& origins, const QString& channelClient) {
    // A compact JSON array is also a JavaScript array literal, so the origins are quoted and
    // escaped for the script.
    const QByteArray list = QJsonDocument(QJsonArray::fromStringList(origins)).toJson(QJsonDocument::Compact);
    return QLatin1String(kHead) + QString::fromUtf8(list) + QLatin1String(kGate) + channelClient +
           QLatin1String(kObjects);
}

void InstallScript(QWebEngineProfile* profile) {
    // Installs once per profile: a script of the same name already in the collection prevents a
    // second insert, so views that share a profile get one copy.
    if (!profile || !profile->scripts()->findScript(BridgeScriptName()).isNull())
        return;
    QWebEngineScript script;
    script.setName(BridgeScriptName());
    // The origins are read from the current service configuration at install time, and a later
    // call does not replace a script already installed.
    script.setSourceCode(BridgeScriptSource(ServiceConfig::Current().ServiceWebOrigins(), ChannelClient()));
    // Document creation runs the script before the page's own scripts, so the objects exist when
    // the page first looks for them; sub-frames get it too, and the gate decides there.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    profile->scripts()->insert(script);
}

void InstallScript(QWebEngineView* view) {
    // A null view does nothing; otherwise the script goes into the profile of the view's page.
    if (view)
        InstallScript(view->page()->profile());
}
