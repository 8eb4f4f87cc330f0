/*
 * Picks the text for a last-error code and its message: a per-program table covers empty messages,
 * other messages are escaped, and a content-check verdict is parsed to add its appeal link.
 */
#include "playerrortext.h"

#include "appeal.h"
#include "playerror.h"
#include "supervisionrecord.h"

PlayErrorTexts PlayErrorTexts::Video() {
    PlayErrorTexts t;
    t.whenEmpty = {{PLAY_ERROR_PLAY_INFO, QStringLiteral("获取播放信息失败")},
                   {PLAY_ERROR_TRANSCODING, QStringLiteral("视频转码中，请稍候")},
                   {PLAY_ERROR_LOAD, QStringLiteral("视频加载异常！")},
                   {PLAY_ERROR_FORBIDDEN, QStringLiteral("视频含违规内容！")}};
    t.linkStyle = QLatin1String(Appeal::kLinkStyleLight);
    return t;
}

PlayErrorTexts PlayErrorTexts::Music() {
    // Starts from the video texts and changes only the load failure text and the link style.
    PlayErrorTexts t = Video();
    t.whenEmpty[PLAY_ERROR_LOAD] = QStringLiteral("播放失败");
    t.linkStyle = QLatin1String(Appeal::kLinkStyleDark);
    return t;
}

QString PlayErrorText(int code, const QString& message, const PlayErrorTexts& texts) {
    // A code missing from the table gives "", for example a network error with no message.
    if (message.isEmpty())
        return texts.whenEmpty.value(code);
    if (code != PLAY_ERROR_FORBIDDEN)
        return message.toHtmlEscaped();
    // Only the parsed message is shown, escaped, never the raw message text.
    const SupervisionRecord record = SupervisionRecord::Parse(message);
    return record.message.toHtmlEscaped() + Appeal::LinkHtml(record, texts.linkStyle);
}
