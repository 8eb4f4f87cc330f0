// What the document viewer's web-engine tests of documents and page
// requests share: the stand-in service with its pages, the stand-in host
// (locked, connected to the viewer, printing what the viewer sends), one
// window for the tests in turn, sending host records and waiting for pages.
#pragma once

#include "datacenter.h"
#include "docwindow.h"
#include "lineprocess.h"
#include "log.h"
#include "standinservice.h"
#include "webtestkit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <memory>

class DocFixture {
public:
    static constexpr int kPageMs = 30000;

    // Starts the service (pages from tests/pagelens/pages, plus `extraPages`
    // written into the same folder) and the host; false with a message.
    bool Start(const QJsonObject& state, const QStringList& config, QString& error,
               const QMap<QString, QByteArray>& extraPages = {}) {
        LogManager::GetInstance()->SetLevel(4);
        if (!m_pages.isValid() || !CopyPages(extraPages)) {
            error = QStringLiteral("test pages not written");
            return false;
        }
        m_service.SetWebPages(m_pages.path());
        if (!m_service.Start(state)) {
            error = m_service.Error();
            return false;
        }
        if (!m_service.UseForClient(config)) {
            error = QStringLiteral("client configuration not written");
            return false;
        }
        m_host = StartLockedStandin();
        if (!m_host) {
            error = QStringLiteral("stand-in host did not start");
            return false;
        }
        return true;
    }

    // A second service on the same host and another port, with the same
    // pages: the same host name, another origin.
    bool StartOtherPort(QString& error) {
        m_otherPort.SetWebPages(m_pages.path());
        if (!m_otherPort.Start()) {
            error = m_otherPort.Error();
            return false;
        }
        return true;
    }
    QString OtherPortBase() const { return m_otherPort.Base(); }
    StandinService& OtherPortService() { return m_otherPort; }

    // A visible window connected to the host; made anew when the last one
    // closed or a test failed.
    bool EnsureWindow(bool connect = true) {
        if (m_window && m_window->isVisible())
            return true;
        delete m_window;
        m_window = new MainWindow;
        m_window->resize(1000, 700);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window))
            return false;
        return !connect || Connect();
    }
    bool Connect() {
        m_host->Write(QStringLiteral("connect pagelens"));
        return !m_host->WaitResult(QStringLiteral("CONNECTED"), kPageMs).isEmpty();
    }
    void DropWindow() {
        delete m_window;
        m_window = nullptr;
    }

    bool Send(const QJsonObject& record) {
        QJsonObject r = record;
        r.insert(QStringLiteral("kind"), QStringLiteral("doc"));
        if (!r.contains(QStringLiteral("cookie")))
            r.insert(QStringLiteral("cookie"), QStringLiteral("UID=1001_A1"));
        m_host->Write(QStringLiteral("send ") +
                      QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact)));
        return !m_host->WaitResult(QStringLiteral("SENT")).isEmpty();
    }

    QWebEngineView* View() const { return m_window->findChild<QWebEngineView*>(QStringLiteral("webView")); }

    // A spy on the view's finished loads, made before what loads a page.
    std::unique_ptr<QSignalSpy> Loads() const {
        return std::make_unique<QSignalSpy>(View(), SIGNAL(loadFinished(bool)));
    }
    // Waits until a load the spy saw has finished with the view on `url`.
    bool WaitLoaded(QSignalSpy& finished, const QUrl& url, int ms = kPageMs) {
        return QTest::qWaitFor(
            [&] { return !finished.isEmpty() && finished.last().value(0).toBool() && View()->url() == url; }, ms);
    }
    // Sends a record with page address `url` and waits for the page.
    bool ShowPage(const QString& url, const QString& cookie = QStringLiteral("UID=1001_A1")) {
        auto finished = Loads();
        return Send({{"cookie", cookie}, {"url", url}}) && WaitLoaded(*finished, QUrl(url));
    }

    // Records the viewer sent the host, as the host printed them.
    QStringList Sent() { return m_host->LinesOf(QStringLiteral("MAININFOR")); }
    // Waits for the next record the viewer sends; its fields (empty on
    // time-out).
    QMap<QString, QString> NextSent(int ms = kPageMs) {
        const QString line = m_host->WaitLine(QStringLiteral("MAININFOR"), ms, ++m_seen);
        if (line.isEmpty()) {
            --m_seen;
            return {};
        }
        m_lastLine = line;
        return LineProcess::Fields(line);
    }
    // The list entries of the record NextSent took last: name, pick, dir.
    QList<QStringList> LastEntries() const {
        QList<QStringList> out;
        const int at = m_lastLine.indexOf(QLatin1String(" list=["));
        if (at < 0)
            return out;
        const QString list = m_lastLine.mid(at + 7).chopped(1);
        for (const QString& entry : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            QStringList parts;
            for (const QString& part : entry.split(QLatin1Char('|')))
                parts << QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8()));
            out << parts;
        }
        return out;
    }
    // The number of records sent so far is the number the test has taken.
    bool NothingMoreSent() { return Sent().size() == m_seen; }

    QString Base() const { return m_service.Base(); }
    QString Base2() const { return m_service.Base2(); }
    QString Page(const QString& path) const { return m_service.Base() + path; }

    StandinService& Service() { return m_service; }
    LineProcess& Host() { return *m_host; }
    MainWindow* Window() const { return m_window; }

    ~DocFixture() { DropWindow(); }

private:
    bool CopyPages(const QMap<QString, QByteArray>& extra) {
        const QDir source(qEnvironmentVariable("KESTU_SOURCE_DIR") + QStringLiteral("/tests/pagelens/pages"));
        const QStringList names = source.entryList(QDir::Files);
        if (names.isEmpty())
            return false;
        for (const QString& name : names) {
            if (!QFile::copy(source.filePath(name), m_pages.filePath(name)))
                return false;
        }
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) {
            QFile f(m_pages.filePath(it.key()));
            if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size())
                return false;
        }
        return true;
    }

    QTemporaryDir m_pages;
    StandinService m_service;
    StandinService m_otherPort;
    std::unique_ptr<LineProcess> m_host;
    MainWindow* m_window = nullptr;
    int m_seen = 0;
    QString m_lastLine;
};
