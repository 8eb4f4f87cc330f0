// CBottomBar: the last error shown as a tip, the transcoding dialog for a
// video still being transcoded.
#include "bottombar.h"

#include "datacenter.h"
#include "log.h"
#include "player.h"
#include "upgratevipdlg.h"

#include <QScopedValueRollback>
#include <QUrl>
#include <QUrlQuery>

QString CBottomBar::ErrorText(int code, const QString& message) {
    const QString escaped = message.toHtmlEscaped();
    switch (code) {
    case PLAY_ERROR_PLAY_INFO: return message.isEmpty() ? QStringLiteral("获取播放信息失败") : escaped;
    case PLAY_ERROR_TRANSCODING: return message.isEmpty() ? QStringLiteral("视频转码中，请稍候") : escaped;
    case PLAY_ERROR_LOAD: return message.isEmpty() ? QStringLiteral("视频加载异常！") : escaped;
    case PLAY_ERROR_FORBIDDEN: break;
    default: return escaped;
    }
    if (message.isEmpty())
        return QStringLiteral("视频含违规内容！");
    const QStringList fields = message.split(QStringLiteral("@@@"), Qt::KeepEmptyParts);
    QString text = fields.at(0).toHtmlEscaped();
    if (fields.size() >= 6 && fields.at(1).toInt() == 2003) {
        QUrlQuery link;
        link.addQueryItem(QStringLiteral("file_id"), QString::fromLatin1(QUrl::toPercentEncoding(fields.at(2))));
        link.addQueryItem(QStringLiteral("sha1"), QString::fromLatin1(QUrl::toPercentEncoding(fields.at(3))));
        link.addQueryItem(QStringLiteral("appeal_unique_ids"),
                          QString::fromLatin1(QUrl::toPercentEncoding(fields.at(4))));
        link.addQueryItem(QStringLiteral("label"), QString::fromLatin1(QUrl::toPercentEncoding(fields.at(5))));
        const QString href = QLatin1Char('&') + link.toString(QUrl::FullyEncoded);
        text += QStringLiteral("<a href=\"%1\" style=\"color:rgb(153,217,234);text-decoration:none;\">申诉</a>")
                    .arg(href.toHtmlEscaped());
    }
    return text;
}

void CBottomBar::HandleError() {
    // Never within itself: the transcoding dialog below runs an event loop,
    // in which a refresh tick must not show, and clear, an error stored
    // meanwhile while this call still holds the one it shows.
    if (m_handlingError)
        return;
    const QScopedValueRollback<bool> handling(m_handlingError, true);
    DataCenter* dc = DataCenter::getInstance();
    QString message;
    const int code = dc->GetLastError(message);
    if (code == PLAY_ERROR_NONE && message.isEmpty())
        return;
    if (Player* wnd = Window())
        wnd->ShowPlayTip(ErrorText(code, message), true);
    if (code == PLAY_ERROR_TRANSCODING)
        ShowAccelerateWnd();
    // Clear only the error shown: one stored while the transcoding dialog
    // was open waits for the next tick.
    if (!dc->ClearLastError(code, message))
        LogManager::GetInstance()->Msg(2, "a newer play error arrived meanwhile, left for the next refresh");
}

void CBottomBar::ShowAccelerateWnd() {
    const QString id = DataCenter::getInstance()->GetCurrentId();
    if (id.isEmpty())
        return;
    LogManager::GetInstance()->Msg(1, "transcoding dialog for %s", id.toUtf8().constData());
    CUpgrateVipDlg dialog(id);
    dialog.exec();
}
