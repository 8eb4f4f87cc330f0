// Fuzz target for what the play endpoints answer: the play reply (the
// parameter handed on, percent-encoded, or the service's error), the
// decoded play parameter (the definitions and their addresses), the file
// details the music player asks for a song without a pick code, and the
// account states every reply is checked for (logged out, flagged, with
// the appeal page handed to the host).
#include "datacenter.h"
#include "filenode.h"
#include "fuzzcheck.h"
#include "logininfor.h"
#include "playinfo.h"
#include "requester.h"
#include "requesthttps.h"

#include <QUrl>

namespace {

void Play(QByteArray body) {
    QString param = QStringLiteral("before"), message;
    if (Requester::getInstance()->ParsePlay(body, param, message) < 0) {
        FUZZ_CHECK(param == QLatin1String("before") && message.isEmpty());
        return;
    }
    if (param != QLatin1String("before")) {
        // One form field whatever the data holds.
        FUZZ_CHECK(param.startsWith(QLatin1String("decode=")));
        const QString value = param.mid(7);
        FUZZ_CHECK(!value.contains(QLatin1Char('&')) && !value.contains(QLatin1Char('=')));
        FUZZ_CHECK(!value.contains(QLatin1Char(' ')) && !value.contains(QLatin1Char('\n')));
    }
}

void Definitions(const QByteArray& body) {
    CPlayInfo info;
    if (!info.Parse(body))
        return;
    FUZZ_CHECK(!info.urls.isEmpty() && info.urls.contains(info.select));
    FUZZ_CHECK(info.selUrl == info.urls.value(info.select));
    FUZZ_CHECK(info.titles.keys() == info.urls.keys());
}

void Details(const QByteArray& body) {
    CFileNode node;
    node.SetId(QStringLiteral("6530"));
    node.SetType(1);
    if (Requester::getInstance()->ParseDirDetail(body, &node) < 0) {
        FUZZ_CHECK(node.GetName().isEmpty() && node.GetPickCode().isEmpty() && node.GetParent().isEmpty());
        return;
    }
    FUZZ_CHECK(node.GetId() == QLatin1String("6530"));
}

void AccountStates(const QByteArray& body) {
    DataCenter* dc = DataCenter::getInstance();
    dc->SetUserAbnormalData(CUserAbnoramlInfor());
    dc->SetLogoutInfor(CLogoutInfor());
    CRequestHttps::IsAccountAbnoraml(body);
    CRequestHttps::IsAccountLogout(body);
    CUserAbnoramlInfor flagged;
    dc->GetUserAbnormalData(flagged);
    if (!flagged.url.isEmpty()) {
        // Only a web page goes to the host to be opened.
        FUZZ_CHECK(flagged.abnormal);
        const QString scheme = QUrl(flagged.url, QUrl::StrictMode).scheme().toLower();
        FUZZ_CHECK(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body = FuzzBytes(data, size);
    Play(body);
    Definitions(body);
    Details(body);
    AccountStates(body);
    return 0;
}
