// What the photo viewer's benchmarks share: the stand-in service serving
// pictures by hash from a folder (its thumbnail host on the same address),
// the host's list record, and one run of a build's real pixframe, fed by
// this program as its host (which holds the host's lock, so that the viewer
// starts no host of its own and stays).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace PhotoViewerRun {

constexpr const char* kUser = "10001";
constexpr const char* kCookie = "UID=10001_bench";

// The stand-in service for user kUser, `pictures` mapping hashes to their
// renditions' file names in `dir`; `base` its address once started.
struct Service {
    QProcess process;
    QString base;
    bool Start(const QString& source, const QString& dir, const QJsonObject& pictures);
    // Writes a client configuration naming it for every host into `dir`;
    // its path, empty on failure.
    QString WriteConfig(const QString& dir) const;
    // The thumbnail requests answered so far whose path names `hash`.
    int ThumbRequests(const QString& hash) const;
    ~Service();
};

// What every run needs: the stand-in service on `pictures` of `dir`, a
// client configuration naming it, this program holding the host's lock
// (so that a viewer starts no host and stays), and the viewers'
// environment.
class Stage {
public:
    // False, said on standard error, when any of it fails.
    bool Start(const QString& source, const QString& dir, const QJsonObject& pictures);
    const Service& Thumbnails() const { return m_service; }
    const QString& Config() const { return m_config; }
    const QProcessEnvironment& Environment() const { return m_env; }

private:
    Service m_service;
    QString m_config;
    QProcessEnvironment m_env;
    std::unique_ptr<QLockFile> m_hostLock;
};

// Mostly red (or blue) noise: no encoder squeezes it to nothing, the
// screen probe sees red.
QImage Noise(int w, int h, bool red = true);

// Writes all of `bytes` (a record is larger than one write of the socket).
void WriteAll(QLocalSocket& socket, const QByteArray& bytes);

// A list of pictures of the contents `hashes`, in turn, `entries` of them,
// the first current, each of `size` bytes as the host says.
QByteArray ListRecord(const QStringList& hashes, qint64 size, int entries, const QString& parent);

// One run of `build`'s pixframe in `env`: started and connected to, up and
// idle, by Start; ended by the host's EXIT (killed when it does not end).
class ViewerRun {
public:
    ViewerRun() = default;
    ViewerRun(const ViewerRun&) = delete;
    ViewerRun& operator=(const ViewerRun&) = delete;
    ~ViewerRun();

    // KESTU_BENCH_VIEWER_LOG: where the viewer's log goes (else nowhere).
    bool Start(const QString& build, const QProcessEnvironment& env);
    void Send(const QByteArray& record);
    // The viewer's peak memory in kB; -1 unknown.
    qint64 PeakKb() const;
    // Sends EXIT and waits for the end; whether it ended by itself.
    bool End();

private:
    QProcess m_viewer;
    QLocalSocket m_host;
    bool m_ended = false;
};

}   // namespace PhotoViewerRun
