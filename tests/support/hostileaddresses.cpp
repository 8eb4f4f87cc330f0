/*
 * Builds the table of play addresses a hostile service could hand a player, each pointing at the
 * given local file or at the service's port through a different input form. Alongside it are a
 * silent WAV, sent inline as a data URL, and the JSON script that makes the service answer
 * kRedirectPath with a redirect to the local file.
 */
#include "hostileaddresses.h"

#include <QDataStream>
#include <QUrl>

namespace HostileAddresses {

// A canonical 44-byte PCM WAV header followed by zero-valued samples.
QByteArray TinyWav() {
    constexpr quint32 kRate = 8000;
    // 8000 / 5 = 1600 samples, a fifth of a second; at 2 bytes each, kData is 3200.
    constexpr quint32 kSamples = kRate / 5;
    constexpr quint32 kData = kSamples * 2;   // 16-bit mono
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after this field: 36 header bytes plus the 3200 data bytes,
    // so 3236.
    out << quint32(36 + kData);
    out.writeRawData("WAVEfmt ", 8);
    // The fmt chunk: 16 bytes long, PCM format 1, 1 channel, 8000 Hz, 16000 bytes per second,
    // 2-byte blocks, 16 bits.
    out << quint32(16) << quint16(1) << quint16(1) << kRate << quint32(kRate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << kData;
    wav.append(QByteArray(static_cast<int>(kData), '\0'));
    return wav;
}

QVector<Row> Rows(const QString& localFile, const QString& base) {
    const QString file = QUrl::fromLocalFile(localFile).toString();
    // The raw-socket row aims at the same port the service listens on.
    const int port = QUrl(base).port();
    return {
        {QStringLiteral("file URL"), file},
        {QStringLiteral("file URL in capitals"), QStringLiteral("FILE://") + localFile},
        {QStringLiteral("data URL"), QStringLiteral("data:audio/wav;base64,") + QString::fromLatin1(TinyWav().toBase64())},
        {QStringLiteral("raw socket"), QStringLiteral("tcp://127.0.0.1:%1").arg(port)},
        {QStringLiteral("concat"), QStringLiteral("concat:%1|%1").arg(localFile)},
        {QStringLiteral("subfile"), QStringLiteral("subfile,,start,0,end,0,,:") + localFile},
        {QStringLiteral("pipe"), QStringLiteral("pipe:0")},
        {QStringLiteral("plain path"), localFile},
        {QStringLiteral("http with a line break"), base + QStringLiteral("/media/a.mp3\r\nX-Injected: 1")},
        {QStringLiteral("http redirect to a file"), base + QLatin1String(kRedirectPath), false},
    };
}

QJsonObject RedirectScript(const QString& localFile) {
    return QJsonObject{{"path", QLatin1String(kRedirectPath)},
                       {"redirect", QUrl::fromLocalFile(localFile).toString()}};
}
}   // namespace HostileAddresses
