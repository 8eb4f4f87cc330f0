// A cloud-drive entry as the viewers see it. Type 0 nodes are CDirNode
// objects (folders), type 1 nodes CFileNode objects (files). Nodes are plain
// values with identity: they take part in no events, have no lock of their
// own and are copied with Equal, never by assignment.
#pragma once

#include <QObject>
#include <QString>

// A new node's id, parent id and page, its category labels and its time
// text follow the program's build (NodeBuild).
class CNode : public QObject {
    Q_OBJECT

public:
    CNode();
    ~CNode() override;

    void SetType(int type) { m_type = type; }
    int GetType() const { return m_type; }
    void SetPage(int page) { m_page = page; }
    int GetPage() const { return m_page; }
    void SetId(const QString& id) { m_id = id; }
    QString GetId() const { return m_id; }
    // Also derives the category label from the new name.
    void SetName(const QString& name);
    QString GetName() const { return m_name; }
    QString GetFileType() const { return m_fileType; }
    QString FormatType() const;

    // Update time: decimal seconds since the epoch.
    void SetTime(const QString& time) { m_updateTime = time; }
    QString GetTime() const { return m_updateTime; }
    // Local time in the build's pattern (NodeBuild): "yyyy-MM-dd hh:mm", or
    // with seconds in the photo viewer. A time that is not a number gives
    // "", or the epoch in the photo viewer.
    QString GetFormatTime() const;
    void SetOpenTime(qint64 time) { m_openTime = time; }
    qint64 GetOpenTime() const { return m_openTime; }

    void SetParent(const QString& id) { m_parentId = id; }
    QString GetParent() const { return m_parentId; }
    void SetParentName(const QString& name) { m_parentName = name; }
    QString GetParentName() const { return m_parentName; }

    // Also sets the size text.
    void SetSize(qint64 size);
    qint64 GetSize() const { return m_fileSize; }
    QString GetSizeText() const { return m_strFileSize; }
    void SetPickCode(const QString& pickCode) { m_pickCode = pickCode; }
    QString GetPickCode() const { return m_pickCode; }

    // Play parameter with the time of its last change: "" clears it (time
    // 0); storing the value already held keeps the old time; another value
    // is stamped with the current time in seconds since the epoch.
    void SetParam(const QString& param);
    // `time` = the change time, 0 when there is no parameter.
    QString GetParam(qint64& time) const;
    // The play parameter of `node`, with its time.
    void KeepParamOf(const CNode& node);

    void SetMessage(const QString& message) { m_message = message; }
    QString GetMessage() const { return m_message; }
    void SetVideoFlag(bool on) { m_bVideo = on; }
    bool GetVideoFlag() const { return m_bVideo; }
    void SetAudioFlag(bool on) { m_bAudio = on; }
    bool GetAudioFlag() const { return m_bAudio; }
    void SetImageFlag(bool on) { m_bImage = on; }
    bool GetImageFlag() const { return m_bImage; }
    void SetLocalFlag(bool on) { m_bLocal = on; }
    bool GetLocalFlag() const { return m_bLocal; }

    // Share data; a negative expiry time means the share never expires.
    void SetShareInfor(qint64 extime, const QString& autoRenew, const QString& sduration, int sstate,
                       const QString& rcvCount, const QString& shareUrl);
    void GetShareInfor(qint64& extime, QString& autoRenew, QString& sduration, int& sstate, QString& rcvCount,
                       QString& shareUrl) const;
    QString GetShareUrl() const { return m_shareUrl; }
    qint64 GetExtime() const { return m_extime; }
    // "长期", "自动续期" or the expiry as local "MM-dd hh:mm".
    QString GetExtFormatTime() const;
    void SetAutoRenew(bool on);
    bool GetAutoRenew() const;

    void SetTransLoaded(bool on) { m_transloaded = on; }
    bool GetTransLoaded() const { return m_transloaded; }

    // Copies every field of `node` except the transloaded flag. Copying a
    // node onto itself does nothing.
    void Equal(const CNode& node);

private:
    QString m_parentId;
    QString m_parentName;
    int m_page;
    QString m_pickCode;
    int m_type = 0;
    QString m_id;
    QString m_name;
    QString m_userId;
    bool m_isShare = false;
    QString m_updateTime;
    qint64 m_fileSize = 0;
    QString m_strFileSize;
    QString m_fileType;
    qint64 m_openTime = 0;
    bool m_bVideo = false;
    bool m_bImage = false;
    bool m_bAudio = false;
    bool m_bLocal = false;
    qint64 m_extime = 0;
    QString m_sduration;
    int m_sstate = 0;
    QString m_rcvCount;
    QString m_shareUrl;
    QString m_autoRenew;
    QString m_playParam;
    qint64 m_timeParam = 0;
    QString m_message;
    bool m_transloaded = false;
};
