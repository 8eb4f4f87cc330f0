/*
 * Holds the program's settings as class-wide statics with their starting values, next to small
 * stateless helpers: hexadecimal text to bytes and back, a file's MD5, a size as short text, a
 * grey copy of an image, folder creation and removal, and sleeping. The four path, config and log
 * functions have empty bodies, so calling them changes nothing.
 */
#include "appconfig.h"

#include "log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cstring>

namespace {
// Value 0 to 15 of one hexadecimal digit of either case, or -1, which StringToBuffer treats as a
// bad pair.
int HexValue(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}
}   // namespace

QString AppConfig::APPID = QStringLiteral("{3B6F2A1D-8C4E-4F7A-9D2B-51E07C6A94F3}");
QString AppConfig::VERSION_NAME = QStringLiteral("2.1.4");
int AppConfig::VERSION = 0;
QString AppConfig::gVideoFilePath;

QString AppConfig::AppDataPath_Main;
QString AppConfig::AppDataPath_Data;
QString AppConfig::AppDataPath_Tmp;
QString AppConfig::AppDataPath_TmpFile;
QString AppConfig::AppFilePath_Log;
QString AppConfig::AppFilePath_LogFile;

QWidget* AppConfig::gMainWindow = nullptr;
QRect AppConfig::gMainWindowRect;
QRect AppConfig::gScreenRect;
bool AppConfig::gVideoKeepAspectRatio = true;
bool AppConfig::gVideoHardDecoder = false;

bool AppConfig::MakeDir(const QString& path) {
    return QDir().mkpath(path);
}

void AppConfig::InitAllDataPath() {}
void AppConfig::loadConfigInfoFromFile() {}
void AppConfig::saveConfigInfoToFile() {}
void AppConfig::InitLogFile() {}

// Example: bytes 0x0a and 0xff give "0AFF".
QString AppConfig::bufferToString(const QByteArray& buffer) {
    return QString::fromLatin1(buffer.toHex().toUpper());
}

QByteArray AppConfig::StringToBuffer(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    QByteArray out;
    out.reserve((digits.size() + 1) / 2);
    // Trace for "ABC": i=0 turns A and B into 0xAB; at i=2 the C stands alone, so hi is 0 and the
    // byte is 0x0C. A bad pair still appends a zero byte, so the length stays half the digit count
    // rounded up.
    for (int i = 0; i < digits.size(); i += 2) {
        // A last single digit is the low half of its byte.
        const int hi = i + 1 < digits.size() ? HexValue(digits.at(i)) : 0;
        const int lo = HexValue(digits.at(i + 1 < digits.size() ? i + 1 : i));
        if (hi < 0 || lo < 0) {
            LogManager::GetInstance()->Msg(3, "[AppConfig]not a hex pair at %d", i);
            out.append('\0');
            continue;
        }
        out.append(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

QString AppConfig::getFileMd5(const QString& filePath, qint64 size) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // A size of 0 or below, or not below the file size, hashes the whole file; a read error gives
    // empty text, while early end of data just ends the loop.
    qint64 left = file.size();
    if (size > 0 && size < left)
        left = size;
    QCryptographicHash hash(QCryptographicHash::Md5);
    char block[4096];
    while (left > 0) {
        const qint64 n = file.read(block, qMin<qint64>(left, sizeof block));
        if (n < 0)
            return QString();
        if (n == 0)
            break;
        hash.addData(block, static_cast<int>(n));
        left -= n;
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString AppConfig::getSizeInfo(qint64 size) {
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = kKiB * 1024;
    constexpr qint64 kGiB = kMiB * 1024;
    // The bounds are strict: exactly 1024 is "1024B" and 1536 is "1KB"; only gigabytes round, so
    // 1.6 GiB gives "2GB".
    if (size > kGiB)
        return QString::number(qRound64(static_cast<double>(size) / kGiB)) + QStringLiteral("GB");
    if (size > kMiB)
        return QString::number(size / kMiB) + QStringLiteral("MB");
    if (size > kKiB)
        return QString::number(size / kKiB) + QStringLiteral("KB");
    return QString::number(size) + QStringLiteral("B");
}

QImage AppConfig::ImagetoGray(const QImage& image) {
    QImage gray(image.size(), QImage::Format_Indexed8);
    if (gray.isNull())
        return gray;
    QVector<QRgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = qRgb(i, i, i);
    gray.setColorTable(palette);
    // Filled with 0 first, so any format not handled below comes back all black.
    gray.fill(0);
    const int w = image.width();
    switch (image.format()) {
    case QImage::Format_Indexed8:
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(gray.scanLine(y), image.constScanLine(y), static_cast<size_t>(w));
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            uchar* dst = gray.scanLine(y);
            for (int x = 0; x < w; ++x)
                dst[x] = static_cast<uchar>(
                    (qRed(src[x]) * 11 + qGreen(src[x]) * 16 + qBlue(src[x]) * 5) / 32);
        }
        break;
    default:
        break;
    }
    return gray;
}

bool AppConfig::removeDirectory(const QString& path) {
    QDir dir(path);
    // An empty path is refused, because QDir of an empty string is the current folder.
    if (path.isEmpty() || !dir.exists())
        return false;
    return dir.removeRecursively();
}

// Zero or negative waits return at once.
void AppConfig::mSleep(int msec) {
    if (msec > 0)
        QThread::msleep(static_cast<unsigned long>(msec));
}

void AppConfig::Sleep(int msec) {
    mSleep(msec);
}
