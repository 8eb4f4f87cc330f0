#include "standin.h"

#include "appid.h"
#include "mainrecord.h"
#include "outputline.h"
#include "standinmarker.h"
#include "stdinreader.h"
#include "viewerlink.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

CStandin::CStandin(const StandinOptions& options, QObject* parent)
    : QObject(parent), m_options(options) {
    m_link = new CViewerLink(this);
    m_stdin = new CStdinReader(this);
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_wait = new QTimer(this);
    m_wait->setSingleShot(true);

    connect(m_idle, &QTimer::timeout, this, [this] {
        if (m_busy) {   // every command is bounded: wait for it
            Touch();
            return;
        }
        PrintLine(QStringLiteral("IDLE ms=%1").arg(m_options.idleMs));
        Quit(0);
    });
    connect(m_wait, &QTimer::timeout, this,
            [this] { Finish(true, QStringLiteral("WAITED ms=%1").arg(m_current.ms)); });

    connect(m_link, &CViewerLink::connected, this, [this](int conn, const QString& server) {
        Finish(true, QLatin1String("CONNECTED conn=") + QString::number(conn) + QLatin1String(" target=") +
                         EscapeLineValue(m_target) + QLatin1String(" server=") + EscapeLineValue(server));
    });
    connect(m_link, &CViewerLink::connectFailed, this, [this](const QString& server, const QString& reason) {
        Finish(false, QLatin1String("ERROR connect ") + EscapeLineValue(server) + QLatin1String(": ") + reason);
    });
    connect(m_link, &CViewerLink::disconnected, this, [this](int conn) {
        PrintLine(QStringLiteral("DISCONNECTED conn=%1").arg(conn));
        Touch();
    });
    connect(m_link, &CViewerLink::mainRecord, this, &CStandin::OnMainRecord);
    connect(m_link, &CViewerLink::written, this, [this](int conn, int bytes) {
        Finish(true, QStringLiteral("SENT conn=%1 bytes=%2 chunks=%3 ").arg(conn).arg(bytes).arg(m_sendChunks) +
                         m_sendSummary);
    });
    connect(m_link, &CViewerLink::writeFailed, this,
            [this](const QString& reason) { Finish(false, QLatin1String("ERROR send: ") + reason); });

    connect(m_stdin, &CStdinReader::lineRead, this, &CStandin::OnLine);
    connect(m_stdin, &CStdinReader::failed, this,
            [](const QString& reason) { PrintLine(QLatin1String("ERROR ") + reason); });
}

bool CStandin::Start(int& exitCode) {
    AppendStandinMarker(QStringLiteral("start"));
    switch (m_lock.Take()) {
    case CStandinLock::HeldByOther:
        AppendStandinMarker(QStringLiteral("second"));
        PrintLine(QStringLiteral("SECOND holder=%1").arg(m_lock.HolderPid()));
        exitCode = 0;
        return false;
    case CStandinLock::Failed:
        PrintLine(QLatin1String("ERROR cannot take the host lock ") + EscapeLineValue(m_lock.Path()));
        exitCode = 1;
        return false;
    case CStandinLock::Taken:
        break;
    }
    AppendStandinMarker(QStringLiteral("locked"));
    PrintLine(QLatin1String("LOCKED path=") + EscapeLineValue(m_lock.Path()));
    m_queue = m_options.commands;
    if (m_options.readStdin)
        m_stdin->Start();
    if (m_options.exitAfterMs > 0)
        QTimer::singleShot(m_options.exitAfterMs, this, [this] {
            PrintLine(QStringLiteral("EXIT-AFTER ms=%1").arg(m_options.exitAfterMs));
            Quit(0);
        });
    Touch();
    QTimer::singleShot(0, this, &CStandin::RunNext);   // inside the event loop
    return true;
}

void CStandin::Touch() {
    if (!m_quitting)
        m_idle->start(m_options.idleMs);
}

void CStandin::Quit(int code) {
    if (m_quitting)
        return;
    m_quitting = true;
    m_idle->stop();
    AppendStandinMarker(QStringLiteral("exit"), QStringLiteral("code=%1").arg(code));
    m_link->DisconnectAll();
    m_lock.Release();
    QCoreApplication::exit(code);
}

void CStandin::OnLine(const QString& line) {
    Touch();
    StandinCommand cmd;
    QString error;
    if (!ParseStandinCommand(line, cmd, error)) {
        if (!error.isEmpty())
            PrintLine(QLatin1String("ERROR ") + error);
        return;
    }
    m_queue.append(cmd);
    RunNext();
}

void CStandin::OnMainRecord(int conn, const MainRecord& rec) {
    Touch();
    PrintLine(FormatMainRecordLine(conn, rec));
}

void CStandin::RunNext() {
    if (m_busy || m_quitting || m_queue.isEmpty())
        return;
    m_busy = true;
    m_current = m_queue.takeFirst();
    Touch();
    Execute(m_current);
}

void CStandin::Finish(bool ok, const QString& line) {
    if (!m_busy)
        return;
    m_busy = false;
    PrintLine(line);
    Touch();
    if (!ok && m_current.fatal) {
        Quit(1);
        return;
    }
    QTimer::singleShot(0, this, &CStandin::RunNext);
}

void CStandin::Execute(const StandinCommand& cmd) {
    switch (cmd.verb) {
    case StandinCommand::Connect:
        DoConnect(cmd);
        return;
    case StandinCommand::Send:
        DoSend(cmd);
        return;
    case StandinCommand::Wait:
        m_wait->start(cmd.ms);
        return;
    case StandinCommand::Disconnect: {
        const int open = m_link->Newest() ? 1 : 0;
        m_link->DisconnectAll();
        Finish(true, QStringLiteral("CLOSED any=%1").arg(open));
        return;
    }
    case StandinCommand::Release:
        m_lock.Release();
        AppendStandinMarker(QStringLiteral("released"));
        Finish(true, QStringLiteral("RELEASED"));
        return;
    case StandinCommand::Lock:
        DoLock();
        return;
    case StandinCommand::Quit:
        Finish(true, QStringLiteral("QUIT"));
        Quit(0);
        return;
    }
}

void CStandin::DoConnect(const StandinCommand& cmd) {
    m_target = cmd.target;
    m_kind = HostRecordKindForTarget(cmd.target);
    const QString id = AppId::ForProgram(cmd.target);
    m_link->Connect(id.isEmpty() ? cmd.target : id, cmd.ms);
}

void CStandin::DoLock() {
    switch (m_lock.Take()) {
    case CStandinLock::Taken:
        AppendStandinMarker(QStringLiteral("locked"));
        Finish(true, QLatin1String("LOCKED path=") + EscapeLineValue(m_lock.Path()));
        return;
    case CStandinLock::HeldByOther:
        Finish(false, QStringLiteral("ERROR lock held by process %1").arg(m_lock.HolderPid()));
        return;
    case CStandinLock::Failed:
        Finish(false, QLatin1String("ERROR cannot take the host lock ") + EscapeLineValue(m_lock.Path()));
        return;
    }
}

bool CStandin::BuildPayload(const StandinCommand& cmd, QByteArray& payload, QString& summary,
                            QString& error) {
    QStringList sources = cmd.sources;
    if (cmd.oneWrite && sources.size() == 1)
        sources << sources.first();
    QStringList summaries;
    for (const QString& source : sources) {
        QJsonObject description;
        if (!ReadStandinSource(source, description, error))
            return false;
        for (auto it = cmd.overrides.constBegin(); it != cmd.overrides.constEnd(); ++it)
            description.insert(it.key(), it.value());
        BuiltRecord built;
        if (!BuildHostRecord(description, m_kind, built, error))
            return false;
        payload += built.bytes;
        summaries << built.summary;
    }
    summary = QStringLiteral("records=%1 ").arg(sources.size()) + summaries.join(QLatin1String(" | "));
    return true;
}

void CStandin::DoSend(const StandinCommand& cmd) {
    QByteArray payload;
    QString error;
    if (!BuildPayload(cmd, payload, m_sendSummary, error)) {
        Finish(false, QLatin1String("ERROR record: ") + error);
        return;
    }
    m_sendChunks = cmd.chunks;
    if (!m_link->Write(payload, cmd.chunks, cmd.pauseMs))
        Finish(false, QStringLiteral("ERROR send: not connected"));
}
