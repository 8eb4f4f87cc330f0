// How a session's https transfers check their host: FFmpeg's TLS reader is
// told to verify the host's certificate and its name against the
// authorities a file names, its one authority file. The authorities the
// session trusts (the system's and the service configuration's ca_file, as
// the service client trusts them) are written for the session to a file of
// its own in the temporary folder (TempFolder): a name no one else holds,
// created anew, readable by its owner only and removed with the check, so
// that no two sessions, of this process or another, share or replace one. A
// host that fails the check is a transfer that failed to open; FFmpeg's TLS
// reader logs why.
#pragma once

#include <QByteArray>

struct AVDictionary;
struct AVIOContext;

class PeerCheck {
public:
    // A check against `authorities` (PEM text). Where their file cannot be
    // written, hosts are still checked, against the authorities FFmpeg's
    // TLS reader takes from the system (logged).
    explicit PeerCheck(const QByteArray& authorities);
    ~PeerCheck();
    PeerCheck(const PeerCheck&) = delete;
    PeerCheck& operator=(const PeerCheck&) = delete;

    // Sets the options that make a transfer opened with `options` check its
    // host, over whatever they held of it.
    void AddTo(AVDictionary** options) const;
    // The authorities' file; empty when it could not be written.
    QByteArray File() const { return m_file; }
    // Whether the transfer `pb`, asked at `asked`, an https address, came
    // from an address that is not https, where its host's redirects led
    // (FFmpeg's HTTP reader follows them down to plain http): its bytes
    // came unchecked, in the clear, and are refused (logged). False for an
    // address that is not https.
    static bool LeftHttps(const char* asked, AVIOContext* pb);

private:
    QByteArray m_file;
};
