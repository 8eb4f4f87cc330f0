// The viewers' reader of the host's list records: the players' record
// (St_PlayerComInfor) and, with the photo option, the photo viewer's
// (St_PhotoComInfor). For every whole record the host link hands out, in
// arrival order:
//   - the login (with the photo record's extended recycle-bin flag), the
//     setting bits and the host version go to the data center;
//   - a command containing "EXIT" (the player record's id, the photo
//     record's folder key) asks the window to close (no acknowledgement);
//     with the photo option the records after it are not handled; with
//     the upload option, an id containing "UPLOADSUCCESS" reports an
//     uploaded subtitle (no acknowledgement either);
//   - a new list (isNew non-zero) replaces the data center's folder, a
//     further page (isNew 0) of the current folder is appended to it in
//     place and a page of another folder is ignored; the folder keeps at
//     most DataCenter::kMaxFolderEntries entries, and the photo viewer's
//     window is handed only the entries the folder took;
//   - a player record with isNew exactly 1 starts the list:
//     listStarted(id, parent); a folder taken over is announced:
//     folderChanged(); a photo record taken over is handed to the window
//     whole (photosRead), whose picture list follows the folder;
//   - the record is acknowledged to the host (operate 4, its folder).
// The signals are emitted synchronously, so the window has handled them
// before the acknowledgement goes out. GUI thread.
#pragma once

#include "photorecord.h"

#include <QObject>
#include <QString>
#include <functional>

class CDirNode;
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
        // The link carries photo records: entries with their sizes and
        // decoded names, and nothing handled after "EXIT".
        bool photoRecords = false;

        static Options Video();
        static Options Music();
        static Options Photo();
    };

    // Reads the records of `link`; a child of `parent`.
    CPlayerRecordReader(CHostLink* link, const Options& options, QObject* parent);

    // One decoded record, as the link would hand it out.
    void Handle(const PlayerRecord& rec);
    void Handle(const PhotoRecord& rec);
    // The folder step alone: false for a further page of a folder that is
    // no longer current (the data center is left as it is). `taken`, when
    // given, learns how many entries the folder took (within its limit).
    static bool ApplyFolder(const PlayerRecord& rec, const Options& options, int* taken = nullptr);
    static bool ApplyFolder(const PhotoRecord& rec, int* taken = nullptr);

signals:
    void exitRequested();
    void uploadSucceeded(const QString& id);
    void listStarted(const QString& id, const QString& parent);
    void folderChanged();
    void photosRead(const PhotoRecord& rec);

private slots:
    void onRecord(const QByteArray& bytes);

private:
    // The login part every record carries, into the data center.
    static void StoreLogin(const QString& user, const QString& cookie, int setting, const QString& version,
                           bool extendedRecycle, const QString& command);
    // The data center's folder after a record of folder `parent`: `fill`
    // puts the record's entries into a page, which the data center takes
    // (DataCenter::TakeHostPage: the entries taken, -1 for another folder).
    static int TakeFolder(const QString& parent, int isNew, const std::function<void(CDirNode&)>& fill);
    // True (and the window told) for a command containing "EXIT".
    bool Exits(const QString& command);
    void Acknowledge(const QString& parent);

    CHostLink* m_link;
    Options m_options;
    bool m_exited = false;
};
