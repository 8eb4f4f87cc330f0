// Configuration values and small file, hex, size and image helpers.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

class QWidget;

class AppConfig {
public:
    static QString APPID;
    static QString VERSION_NAME;
    static int VERSION;
    static QString gVideoFilePath;

    static QString AppDataPath_Main;
    static QString AppDataPath_Data;
    static QString AppDataPath_Tmp;
    static QString AppDataPath_TmpFile;
    static QString AppFilePath_Log;
    static QString AppFilePath_LogFile;

    static QWidget* gMainWindow;
    static QRect gMainWindowRect;
    static QRect gScreenRect;
    static bool gVideoKeepAspectRatio;
    static bool gVideoHardDecoder;

    // Creates the folder with its parents.
    static bool MakeDir(const QString& path);
    static void InitAllDataPath();
    static void loadConfigInfoFromFile();
    static void saveConfigInfoToFile();
    static void InitLogFile();

    // Two upper-case hexadecimal digits per byte, no separators.
    static QString bufferToString(const QByteArray& buffer);
    // Spaces removed, then each pair of hexadecimal digits is one byte; a
    // last single digit counts as "0" before it. A pair that is not
    // hexadecimal gives 0 (logged).
    static QByteArray StringToBuffer(const QString& text);
    // Lower-case hexadecimal MD5 of the first `size` bytes, or of the whole
    // file when `size` is not between 0 and the file size (exclusive).
    // Empty when the file cannot be opened or read.
    static QString getFileMd5(const QString& filePath, qint64 size);
    // "%dGB" (rounded), "%dMB", "%dKB" (rounded down) or "%dB".
    static QString getSizeInfo(qint64 size);
    // 8-bit grey image with a 256-step palette; grey = (11 R + 16 G + 5 B) / 32.
    static QImage ImagetoGray(const QImage& image);
    // Deletes the folder with its content; false when it does not exist.
    static bool removeDirectory(const QString& path);
    static void mSleep(int msec);
    static void Sleep(int msec);
};
