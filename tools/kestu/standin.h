// The stand-in host: holds the host's lock, runs commands one at a time
// (first those of the command line, then script lines from stdin) and prints
// one result line per command plus a line per event: every record the viewer
// sends ("MAININFOR ..."), connections closing ("DISCONNECTED conn=N").
// Result lines: LOCKED, CONNECTED, SENT, WAITED, CLOSED, RELEASED, QUIT, or
// "ERROR <what>"; an error of a command-line command ends it with code 1.
// A script line that is no command is answered with "ERROR ..." at once,
// ahead of the results of commands still waiting.
#pragma once

#include "recorddescription.h"
#include "standinlock.h"
#include "standinoptions.h"

#include <QObject>

class CStdinReader;
class CViewerLink;
class QTimer;
struct MainRecord;

class CStandin : public QObject {
    Q_OBJECT

public:
    explicit CStandin(const StandinOptions& options, QObject* parent = nullptr);

    // Takes the host's lock and schedules the commands. False when the
    // program must end at once with `exitCode` (0 when another host runs).
    bool Start(int& exitCode);

private:
    void RunNext();
    void Execute(const StandinCommand& cmd);
    void Finish(bool ok, const QString& line);
    void Quit(int code);
    void Touch();

    void DoConnect(const StandinCommand& cmd);
    void DoSend(const StandinCommand& cmd);
    void DoLock();
    bool BuildPayload(const StandinCommand& cmd, QByteArray& payload, QString& summary, QString& error);

    void OnLine(const QString& line);
    void OnMainRecord(int conn, const MainRecord& rec);

    StandinOptions m_options;
    CStandinLock m_lock;
    CViewerLink* m_link = nullptr;
    CStdinReader* m_stdin = nullptr;
    QTimer* m_idle = nullptr;
    QTimer* m_wait = nullptr;

    QList<StandinCommand> m_queue;
    bool m_busy = false;
    StandinCommand m_current;
    QString m_target;
    HostRecordKind m_kind = HostRecordKind::Player;
    QString m_sendSummary;
    int m_sendChunks = 1;
    bool m_quitting = false;
};
