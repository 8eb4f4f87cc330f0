// The players' reader of the host's list record (St_PlayerComInfor). For
// every whole record the host link hands out, in arrival order:
//   - the login, the setting bits and the host version go to the data
//     center;
//   - an id containing "EXIT" asks the window to close (no acknowledgement);
//     with the upload option, one containing "UPLOADSUCCESS" reports an
//     uploaded subtitle (no acknowledgement either);
//   - a new list (isNew non-zero) replaces the data center's folder, a
//     further page (isNew 0) of the current folder is appended to it and a
//     page of another folder is ignored;
//   - isNew exactly 1 starts the list: listStarted(id, parent);
//   - a folder taken over is announced: folderChanged();
//   - the record is acknowledged to the host (operate 4, its folder).
// The signals are emitted synchronously, so the window has handled them
// before the acknowledgement goes out. GUI thread.
#pragma once

#include <QObject>
#include <QString>

class CHostLink;
struct PlayerRecord;

class CPlayerRecordReader : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Entries keep their parent id (`pid`).
        bool readParentIds = false;
        // An id containing "UPLOADSUCCESS" is the host's report of an
        // uploaded subtitle.
        bool uploadCommand = false;

        static Options Video();
        static Options Music();
    };

    // Reads the records of `link`; a child of `parent`.
    CPlayerRecordReader(CHostLink* link, const Options& options, QObject* parent);

    // One decoded record, as the link would hand it out.
    void Handle(const PlayerRecord& rec);
    // The folder step alone: false for a further page of a folder that is
    // no longer current (the data center is left as it is).
    static bool ApplyFolder(const PlayerRecord& rec, const Options& options);

signals:
    void exitRequested();
    void uploadSucceeded(const QString& id);
    void listStarted(const QString& id, const QString& parent);
    void folderChanged();

private slots:
    void onRecord(const QByteArray& bytes);

private:
    CHostLink* m_link;
    Options m_options;
};
