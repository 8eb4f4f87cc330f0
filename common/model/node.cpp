/*
 * Holds one cloud entry's fields and derives its display texts from them: the category label
 * follows the name, the size text follows the size, and the time and expiry texts are made on
 * demand through nodeformat. Start values and label and time rules come from NodeBuild::Current()
 * at the moment a node is made or a text is asked for. The play parameter carries its own change
 * time. Copying goes field by field through Equal, since QObject cannot be copied.
 */
#include "node.h"

#include "nodebuild.h"
#include "nodeformat.h"

#include <QDateTime>

// Id and parent id both start as the build's id, and the size text reads "0" until SetSize is
// called.
CNode::CNode()
    : QObject(nullptr),
      m_parentId(NodeBuild::Current().id),
      m_page(NodeBuild::Current().page),
      m_id(NodeBuild::Current().id),
      m_strFileSize(QStringLiteral("0")) {}

CNode::~CNode() = default;

void CNode::SetName(const QString& name) {
    m_name = name;
    // The label is taken again on every rename, so it never lags behind the name.
    m_fileType = FormatType();
}

QString CNode::FormatType() const {
    return FileTypeLabel(m_name, NodeBuild::Current().labels);
}

QString CNode::GetFormatTime() const {
    const NodeBuild& build = NodeBuild::Current();
    bool ok = false;
    // The conversion only tests whether the text is a number; its value is not used here.
    m_updateTime.toLongLong(&ok);
    if (!ok && build.badTimeIsZero)
        return FormatEpochSeconds(0, build.timePattern);
    // For a time that is not a number in the video build this gives "", because FormatEpochText
    // yields "" when conversion fails.
    return FormatEpochText(m_updateTime, build.timePattern);
}

void CNode::SetSize(qint64 size) {
    m_fileSize = size;
    m_strFileSize = FormatFileSize(size);
}

void CNode::SetParam(const QString& param) {
    if (param.isEmpty()) {
        m_playParam.clear();
        m_timeParam = 0;
        return;
    }
    // Re-storing the same value returns early, so the old stamp survives; only a different value
    // is stamped anew.
    if (param == m_playParam)
        return;
    m_playParam = param;
    m_timeParam = QDateTime::currentSecsSinceEpoch();
}

QString CNode::GetParam(qint64& time) const {
    // An empty parameter reports time 0 whatever the stored stamp holds.
    time = m_playParam.isEmpty() ? 0 : m_timeParam;
    return m_playParam;
}

void CNode::KeepParamOf(const CNode& node) {
    m_playParam = node.m_playParam;
    m_timeParam = node.m_timeParam;
}

void CNode::SetShareInfor(qint64 extime, const QString& autoRenew, const QString& sduration, int sstate,
                          const QString& rcvCount, const QString& shareUrl) {
    m_extime = extime;
    m_autoRenew = autoRenew;
    m_sduration = sduration;
    m_sstate = sstate;
    m_rcvCount = rcvCount;
    m_shareUrl = shareUrl;
}

void CNode::GetShareInfor(qint64& extime, QString& autoRenew, QString& sduration, int& sstate, QString& rcvCount,
                          QString& shareUrl) const {
    extime = m_extime;
    autoRenew = m_autoRenew;
    sduration = m_sduration;
    sstate = m_sstate;
    rcvCount = m_rcvCount;
    shareUrl = m_shareUrl;
}

QString CNode::GetExtFormatTime() const {
    // The checks run in this order: a negative expiry wins over auto-renew, and auto-renew wins
    // over a date.
    if (m_extime < 0)
        return QString::fromUtf8("长期");
    if (GetAutoRenew())
        return QString::fromUtf8("自动续期");
    return FormatEpochSeconds(m_extime, QStringLiteral("MM-dd hh:mm"));
}

void CNode::SetAutoRenew(bool on) {
    m_autoRenew = on ? QStringLiteral("1") : QStringLiteral("0");
}

// Only the exact text "1" counts as on; any other text stored through SetShareInfor, "" included,
// reads as off.
bool CNode::GetAutoRenew() const {
    return m_autoRenew == QLatin1String("1");
}

// The self check lets a node be passed to its own Equal without effect; m_transloaded is never
// copied.
void CNode::Equal(const CNode& node) {
    if (&node == this)
        return;
    m_type = node.m_type;
    m_id = node.m_id;
    m_name = node.m_name;
    m_userId = node.m_userId;
    m_isShare = node.m_isShare;
    m_updateTime = node.m_updateTime;
    m_page = node.m_page;
    m_parentId = node.m_parentId;
    m_fileSize = node.m_fileSize;
    m_strFileSize = node.m_strFileSize;
    m_fileType = node.m_fileType;
    m_openTime = node.m_openTime;
    m_pickCode = node.m_pickCode;
    m_bVideo = node.m_bVideo;
    m_bImage = node.m_bImage;
    m_bAudio = node.m_bAudio;
    m_bLocal = node.m_bLocal;
    m_parentName = node.m_parentName;
    m_extime = node.m_extime;
    m_autoRenew = node.m_autoRenew;
    m_sduration = node.m_sduration;
    m_sstate = node.m_sstate;
    m_rcvCount = node.m_rcvCount;
    m_shareUrl = node.m_shareUrl;
    m_playParam = node.m_playParam;
    m_timeParam = node.m_timeParam;
    m_message = node.m_message;
}
