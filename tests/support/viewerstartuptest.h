// The process tests every viewer with list records shares (the players and
// the photo viewer), run for one program: single instance, the start of the
// host, the end of the viewer when the host goes, and the host link end to
// end over a real local socket with the stand-in host ("kestu" in the
// build's tools/hostbin) as the peer: framing of the program's record,
// acknowledgements, the EXIT command, reconnection; and, where the test can
// switch a child to another user, that user's files in a shared temporary
// folder under the names the viewer relies on; and, where the test can
// mount a small file system, a temporary folder with no room left.
#pragma once

#include "lineprocess.h"

#include <QObject>
#include <QTemporaryDir>
#include <memory>
#include <vector>

class ViewerStartupTest : public QObject {
    Q_OBJECT

public:
    // The program's host record: the players' carries its commands in the
    // id; the photo viewer's in the folder key, and nothing after "EXIT" is
    // handled, not even a record that came in the same write.
    enum class Record { Player, Photo };

    // `program`: the viewer's program name (its build folder and binary).
    explicit ViewerStartupTest(const QString& program, Record record = Record::Player);

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secondInstanceExitsAtOnce();
    void staleLockDoesNotBlock();
    void hostAbsentStartsOneHost();
    void hostPresentStartsNone();
    void viewerEndsWithoutHost_data();
    void viewerEndsWithoutHost();

    void ackOfListRecord();
    void framing_data();
    void framing();
    void exitCommand_data();
    void exitCommand();
    void newerConnectionGetsAcks();
    void oneShotHost();
    void otherUsersNamesStopViewer_data();
    void otherUsersNamesStopViewer();
    void hostDeathSeenWithFullTempFolder();
    void fullTempFolderStopsViewer();

private:
    QProcessEnvironment Env(bool hostOnPath) const;
    LineProcess* Start(const QString& program, const QStringList& args, bool hostOnPath);
    QString ViewerProgram() const;
    LineProcess* StartViewer(bool hostOnPath) { return Start(ViewerProgram(), {}, hostOnPath); }
    LineProcess* StartHost(const QStringList& args = {});
    // How long a viewer may take to start listening: a sanitizer build on a
    // loaded machine takes many seconds.
    static constexpr int kStartMs = 60000;
    bool WaitListening(LineProcess* viewer, int ms = kStartMs);
    // Marker lines of the stand-ins that start with `event`.
    QStringList Marks(const QString& event) const;
    void KillStrayHosts();
    // Points this process and the processes it starts at `folder` as their
    // temporary folder, until the returned guard is destroyed.
    struct TempFolderGuard {
        QByteArray previous;
        ~TempFolderGuard();
    };
    static std::unique_ptr<TempFolderGuard> UseTempFolder(const QString& folder);
    // A stand-in host connected to a running viewer.
    bool ConnectPair(LineProcess*& host, LineProcess*& viewer);
    // Sends a last record and returns the parents of all acknowledgements
    // up to and including its own.
    QStringList AckParentsWithBarrier(LineProcess* host);

    const QString m_program;
    const QString m_appId;
    const Record m_record;
    QTemporaryDir m_dir;
    QString m_log;
    int m_round = 0;
    std::vector<std::unique_ptr<LineProcess>> m_procs;
};
