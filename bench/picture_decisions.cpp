// Pictures the photo viewer must decide once, in the real viewer of each
// build given (bench/picture_decisions.sh provides the X server and private
// folders): JPEGs that a sound decoder shows as they are (an APP1 whose
// length says 1, 70,000 stray bytes after the JFIF segment, 5,000 comments
// before the frame), photos of 12 megapixels, and a progressive JPEG of
// 640 x 480 with a million markers between its first two scans (500,000
// comments each followed by a JFIF segment, or by a Huffman table). Each
// picture red, the only one of its list; for each
// build in turn, the host's record is sent by this program and the screen
// polled for the picture until SECONDS have passed: the time to the picture
// on the screen, and the downloads of it the stand-in thumbnail host
// counted in those seconds. Each run names its picture by a hash of its
// own, so that the host's count is the run's.
//   picture_decisions SOURCE_DIR SECONDS BUILD_DIR...
#include "photoviewerrun.h"
#include "pixframe/picturefiles.h"
#include "screenprobe.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

struct Picture {
    const char* name;
    QByteArray bytes;
};

QString HashOf(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

}   // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: picture_decisions SOURCE_DIR SECONDS BUILD_DIR...\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const int seconds = qMax(1, atoi(argv[2]));
    QStringList builds;
    for (int i = 3; i < argc; ++i)
        builds << QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();

    using namespace PictureFiles;
    const QByteArray red = Encode(PhotoViewerRun::Noise(4000, 3000), "JPEG", 90);
    const QByteArray progressive = ProgressiveJpeg(Filled(640, 480, Qt::red));
    const QVector<Picture> pictures{{"APP1 whose length says 1", BogusLengthJpeg(red)},
                                    {"70,000 stray bytes after JFIF", StrayBytesJpeg(red, 70000)},
                                    {"5,000 comments before the frame", CommentsJpeg(red, 5000)},
                                    {"1,000,000 markers: comments, JFIF", MarkerPairsJpeg(progressive, 500000)},
                                    {"1,000,000 markers: comments, tables", MarkerPairsJpeg(progressive, 500000, 0xc4)}};

    QTemporaryDir dir;
    QJsonObject served;
    for (int p = 0; p < pictures.size(); ++p) {
        const QString file = QStringLiteral("picture%1.jpg").arg(p);
        if (!dir.isValid() || !Write(dir.filePath(file), pictures.at(p).bytes))
            return 1;
        for (int b = 0; b < builds.size(); ++b)
            served.insert(HashOf(QStringLiteral("%1/%2").arg(p).arg(b)), QJsonObject{{"preview", file}, {"original", file}});
    }
    PhotoViewerRun::Stage stage;
    if (!stage.Start(source, dir.path(), served))
        return 1;
    QProcessEnvironment env = stage.Environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    std::printf("%-36s %-20s %8s %14s %11s %10s\n", "picture", "build", "MB", "on screen s", "downloads", "MB fetched");
    for (int p = 0; p < pictures.size(); ++p) {
        for (int b = 0; b < builds.size(); ++b) {
            const QString hash = HashOf(QStringLiteral("%1/%2").arg(p).arg(b));
            PhotoViewerRun::ViewerRun viewer;
            if (!viewer.Start(builds.at(b), env)) {
                std::fprintf(stderr, "pixframe of %s did not start\n", qPrintable(builds.at(b)));
                return 1;
            }
            if (CScreenProbe::RedInMiddleRow() > 0) {
                std::fprintf(stderr, "red on the screen before the record\n");
                return 1;
            }
            QElapsedTimer since;
            since.start();
            viewer.Send(PhotoViewerRun::ListRecord({hash}, 5000000, 1, QStringLiteral("d%1%2").arg(p).arg(b)));
            const qint64 shown = CScreenProbe::WaitRed(since, seconds * 1000);
            while (since.elapsed() < seconds * 1000)
                QThread::msleep(100);
            const int downloads = stage.Thumbnails().ThumbRequests(hash);
            viewer.End();
            const double mb = pictures.at(p).bytes.size() / 1e6;
            std::printf("%-36s %-20s %8.2f %14s %11d %10.1f\n", pictures.at(p).name,
                        qPrintable(QDir(builds.at(b)).absolutePath().section(QLatin1Char('/'), -2)), mb,
                        shown < 0 ? qPrintable(QStringLiteral("> %1").arg(seconds))
                                  : qPrintable(QString::number(shown / 1000.0, 'f', 2)),
                        downloads, downloads * mb);
            std::fflush(stdout);
            QThread::msleep(500);   // the window is gone from the screen
        }
    }
    return 0;
}
