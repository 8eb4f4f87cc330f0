// A file of the cloud drive (node type 1) with its content hash, thumbnail,
// video data and watch state.
#pragma once

#include "node.h"

class CFileNode : public CNode {
    Q_OBJECT

public:
    CFileNode();
    ~CFileNode() override;

    void SetHash(const QString& hash) { m_hash = hash; }
    QString GetHash() const { return m_hash; }
    void SetThumbUrl(const QString& url) { m_thumbUrl = url; }
    QString GetThumbUrl() const { return m_thumbUrl; }
    // Definition class as the watch history reports it (1 to 5, 100 source).
    void SetVideoType(int type) { m_videoType = type; }
    int GetVideoType() const { return m_videoType; }
    void SetDuration(int seconds) { m_duration = seconds; }
    int GetDuration() const { return m_duration; }
    // Watched position in seconds; -1 when never watched.
    void SetPlayLong(int seconds) { m_play_long = seconds; }
    int GetPlayLong() const { return m_play_long; }
    void SetWatchEnd(bool end) { m_bWatchEnd = end; }
    bool GetWatchEnd() const { return m_bWatchEnd; }
    // Whether the watch position is the service's (looked up, or saved
    // there since), -1 included (never watched); false until then.
    void SetWatchKnown(bool known) { m_watchKnown = known; }
    bool GetWatchKnown() const { return m_watchKnown; }
    // Takes over what this process learned about the same file from an
    // earlier node of it: the play parameter with its time and the watch
    // position with its state.
    void KeepSessionOf(const CFileNode& earlier);

    // Thumbnail on disk under "<application dir>/thumb/<hash>" (the photo
    // viewer: "<the user's cache root>/thumb/<hash>"): 1 with `thumb` set
    // when it is there, or with `thumb` unchanged when the node has no
    // thumbnail URL; -1 when it is not on disk, there is no cache root or
    // the hash is no plain file name.
    int GetLocalThumb(QString& thumb) const;

    using CNode::Equal;
    // Copies the file fields and then the node fields.
    void Equal(const CFileNode& fileInfor);

private:
    QString m_hash;
    int m_status = 0;
    QString m_thumbUrl;
    int m_videoType = 0;
    int m_duration = 0;
    int m_play_long = -1;
    bool m_bWatchEnd = false;
    bool m_watchKnown = false;
};
