// Addresses of pictures on the service's thumbnail host. A picture is named
// by the SHA-1 of its content and kept in folders by the hash's first
// characters: "<host>/thumb/<h0>/<h1h2>/<h3h4>/<hash>_" and a suffix.
// The photo viewer's two renditions (suffix "800" the preview, "0" the
// original) are signed: "?s=<signature>&t=<expiry>", where the expiry is
// one hour after signing and the signature the MD5 digest of the salt, the
// hash and the expiry, in URL-safe Base64 without padding. An address is
// signed for each request, so a retry never carries an expired one.
#pragma once

#include <QString>

class CThumbSigner {
public:
    static constexpr int kPreview = 0;
    static constexpr int kOriginal = 1;
    // A file of at most this many bytes is always fetched as its original.
    static constexpr qint64 kOriginalMax = 1048576;
    static constexpr qint64 kLifeSecs = 3600;

    // The configured thumbnail host and salt (ServiceConfig).
    CThumbSigner();
    // `host`: the thumbnail host's base address (without "/thumb").
    CThumbSigner(const QString& host, const QString& salt);

    // The signed address of the rendition of picture `hash` that `mode`
    // asks for, valid one hour after `nowSecs` (seconds since the epoch).
    // A mode of 0 becomes 1 (written back) for a file of at most
    // kOriginalMax bytes. A hash that is not 40 hexadecimal digits gives ""
    // and leaves the mode alone.
    QString Sign(const QString& hash, qint64 size, int& mode, qint64 nowSecs) const;
    // The same, signed now.
    QString Sign(const QString& hash, qint64 size, int& mode) const;

    // The rendition Sign would use: 1 for mode 0 and a proper hash of a
    // file of at most kOriginalMax bytes, else `mode`.
    static int Rendition(const QString& hash, qint64 size, int mode);
    // "<host>/thumb/<h0>/<h1h2>/<h3h4>/<hash>_"; "" for a hash that is not
    // 40 hexadecimal digits.
    static QString HashPath(const QString& host, const QString& hash);
    // The 22-character signature of `hash` expiring at `expiry`.
    static QString Signature(const QString& salt, const QString& hash, quint32 expiry);
    static bool IsHash(const QString& hash);

private:
    QString m_host;
    QString m_salt;
};
