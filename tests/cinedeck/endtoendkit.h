// Helpers of the video player's end-to-end test: a private X server, what
// is on its screen (through the ffmpeg command's x11grab), the sample clip
// made with the ffmpeg command, and the sound streams a process has on the
// sound server.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtTest>

// Colour classes of a grabbed pixel.
enum class Hue { Other, Red, Blue, Green };

inline Hue HueOf(unsigned char r, unsigned char g, unsigned char b) {
    if (r > 170 && g < 90 && b < 90)
        return Hue::Red;
    if (b > 170 && r < 90 && g < 90)
        return Hue::Blue;
    if (g > 170 && r < 90 && b < 90)
        return Hue::Green;
    return Hue::Other;
}

// An Xvfb of our own, so that windows of tests running next to us never
// cover the player's picture.
class PrivateDisplay {
public:
    ~PrivateDisplay() {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            if (!m_xvfb.waitForFinished(5000))
                m_xvfb.kill();
            m_xvfb.waitForFinished(3000);
        }
    }
    // Starts it when the Xvfb program is there; otherwise the display the
    // environment names is used. False when there is neither.
    bool Start() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            m_name = qEnvironmentVariable("DISPLAY");
            return !m_name.isEmpty();
        }
        m_xvfb.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(kWidth).arg(kHeight),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_xvfb.waitForStarted(10000))
            return false;
        QByteArray out;
        (void)QTest::qWaitFor(
            [&] {
                out += m_xvfb.readAllStandardOutput();
                return out.contains('\n') || m_xvfb.state() == QProcess::NotRunning;
            },
            60000);
        if (!out.contains('\n'))
            return false;
        m_name = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
        return true;
    }
    QString Name() const { return m_name; }

    // `rows` screen rows from row `y` (RGB, kWidth pixels each); empty when
    // the grab failed.
    QByteArray GrabRows(int y, int rows = 1) const {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                      QStringLiteral("x11grab"), QStringLiteral("-video_size"),
                      QStringLiteral("%1x%2").arg(kWidth).arg(rows), QStringLiteral("-i"),
                      QStringLiteral("%1+0,%2").arg(m_name).arg(y), QStringLiteral("-frames:v"), QStringLiteral("1"),
                      QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                      QStringLiteral("rgb24"), QStringLiteral("-")});
        if (!ffmpeg.waitForFinished(10000))
            return {};
        const QByteArray grabbed = ffmpeg.readAllStandardOutput();
        return grabbed.size() == kWidth * 3 * rows ? grabbed : QByteArray();
    }
    static int Count(const QByteArray& rgb, Hue hue) {
        int n = 0;
        for (int i = 0; i + 2 < rgb.size(); i += 3)
            if (HueOf(static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                      static_cast<unsigned char>(rgb[i + 2])) == hue)
                ++n;
        return n;
    }
    // The whole screen; a null image when the grab failed.
    QImage GrabScreen() const {
        const QByteArray rgb = GrabRows(0, kHeight);
        if (rgb.isEmpty())
            return {};
        return QImage(reinterpret_cast<const uchar*>(rgb.constData()), kWidth, kHeight, kWidth * 3,
                      QImage::Format_RGB888)
            .copy();
    }
    static int Count(const QImage& screen, Hue hue) {
        if (screen.isNull())
            return 0;
        return Count(QByteArray::fromRawData(reinterpret_cast<const char*>(screen.constBits()),
                                             static_cast<int>(screen.sizeInBytes())),
                     hue);
    }
    // Pixels of `hue` in the screen's middle row.
    int CountMiddle(Hue hue) const { return Count(GrabRows(kHeight / 2), hue); }
    // Waits until at least `pixels` of the middle row show `hue`.
    bool WaitHue(Hue hue, int ms, int pixels = 300) const {
        return QTest::qWaitFor([&] { return CountMiddle(hue) >= pixels; }, ms);
    }

    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 1024;

private:
    QProcess m_xvfb;
    QString m_name;
};

// A 640x360 H.264/AAC clip, of the colour `first` (an ffmpeg colour name)
// for `firstSeconds` seconds and of `second` for `secondSeconds` seconds
// after, a key frame every second; false when the ffmpeg command failed.
inline bool MakeColourClip(const QString& path, const QString& first, int firstSeconds, const QString& second,
                           int secondSeconds) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("color=c=%1:s=640x360:r=25:d=%2").arg(first).arg(firstSeconds),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("color=c=%1:s=640x360:r=25:d=%2").arg(second).arg(secondSeconds),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=%1").arg(firstSeconds + secondSeconds),
                  QStringLiteral("-filter_complex"), QStringLiteral("[0:v][1:v]concat=n=2:v=1:a=0[v]"),
                  QStringLiteral("-map"), QStringLiteral("[v]"), QStringLiteral("-map"), QStringLiteral("2:a"),
                  QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                  path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// Red for `red` seconds and blue for `blue` seconds after.
inline bool MakeRedBlueClip(const QString& path, int red = 6, int blue = 14) {
    return MakeColourClip(path, QStringLiteral("red"), red, QStringLiteral("blue"), blue);
}

// Whether the process `pid` has a sound stream on the sound server (asked
// with the pactl command).
inline bool SoundFrom(qint64 pid) {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(10000))
        return false;
    return QString::fromUtf8(pactl.readAllStandardOutput())
        .contains(QStringLiteral("application.process.id = \"%1\"").arg(pid));
}
