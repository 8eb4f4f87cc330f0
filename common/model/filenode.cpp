/*
 * Sets up file nodes as type 1, finds a file's thumbnail on disk from its hash, copies a whole
 * file node, and carries the watch and play state over from an earlier node of the same file.
 */
#include "filenode.h"

#include "datacenter.h"
#include "nodebuild.h"

#include <QCoreApplication>
#include <QFileInfo>

CFileNode::CFileNode() {
    SetType(1);
}

CFileNode::~CFileNode() = default;

int CFileNode::GetLocalThumb(QString& thumb) const {
    // Without a thumbnail URL nothing is looked up, and `thumb` is left as it was.
    if (m_thumbUrl.isEmpty())
        return 1;
    // The hash names a file inside the thumbnail folder, nothing else ("",
    // "." and ".." name folders and fail the file test below).
    if (m_hash.contains(QLatin1Char('/')))
        return -1;
    // The build chooses the root: the data center's execute path, or the application folder.
    const QString root = NodeBuild::Current().thumbsInCache ? DataCenter::getInstance()->GetExecutePath()
                                                            : QCoreApplication::applicationDirPath();
    if (root.isEmpty())
        return -1;
    const QString path = root + QLatin1String("/thumb/") + m_hash;
    // A missing path or a folder fails this test.
    if (!QFileInfo(path).isFile())
        return -1;
    thumb = path;
    return 1;
}

void CFileNode::Equal(const CFileNode& fileInfor) {
    if (&fileInfor == this)
        return;
    m_hash = fileInfor.m_hash;
    SetPickCode(fileInfor.GetPickCode());
    m_status = fileInfor.m_status;
    m_thumbUrl = fileInfor.m_thumbUrl;
    m_videoType = fileInfor.m_videoType;
    m_duration = fileInfor.m_duration;
    m_bWatchEnd = fileInfor.m_bWatchEnd;
    m_play_long = fileInfor.m_play_long;
    m_watchKnown = fileInfor.m_watchKnown;
    CNode::Equal(fileInfor);
}

void CFileNode::KeepSessionOf(const CFileNode& earlier) {
    if (&earlier == this)
        return;
    // Hash, pick code, thumbnail and video data stay this node's own. Only the parameter, watch
    // position, end flag and known state are taken over.
    KeepParamOf(earlier);
    m_play_long = earlier.m_play_long;
    m_bWatchEnd = earlier.m_bWatchEnd;
    m_watchKnown = earlier.m_watchKnown;
}
