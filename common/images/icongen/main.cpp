// kestu_icongen SET OUTDIR: paints the images of one program's set
// (imageset.h: video, music, photo, doc) into OUTDIR and writes
// OUTDIR/images.qrc listing them. Run by the build; nothing is kept in the
// source tree but the painting code.
//   img/NAME.png, img/NAME@2x.png, img/NAME@3x.png   icons at 1x, 2x, 3x
//   img/x1/NAME.png, img/x2/NAME@2x.png, ...          the same in folders
//   img/loadding.gif (@2x, @3x)                       the loading animation
//                                                     ("loading" for the photo set)
//   img/icns/win/app.ico                              the window icon
//   images/a/1.png ... 4.png (@2x, @3x)               scroll-bar arrows
#include "drawkit.h"
#include "gifwriter.h"
#include "imageset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const char* const kDensitySuffix[] = {"", "@2x", "@3x"};
constexpr double kPi = 3.14159265358979323846;
constexpr int kLoadingFrames = 12;   // dots of the loading ring, one frame each

QImage Render(const IconDef& icon, int density) {
    QImage image(icon.size * density, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.scale(density, density);
    icon.paint(p);
    p.end();
    return image;
}

bool WriteFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool WriteImage(const QString& path, const QImage& image, const char* format) {
    QDir().mkpath(QFileInfo(path).path());
    QImageWriter writer(path, format);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

// The resource name of `icon` at density `d` in `layout`.
QString IconFileName(const IconDef& icon, int d, DensityLayout layout) {
    const QString file = icon.name + QLatin1String(kDensitySuffix[d - 1]) + QLatin1String(".png");
    return layout == DensityLayout::Folders ? QStringLiteral("x%1/").arg(d) + file : file;
}

// Writes the densities of each icon under `folder`; their resource names
// (relative to `folder`) are appended to `names`.
bool WriteIcons(const QString& root, const QString& folder, const IconList& icons, DensityLayout layout,
                QStringList& names) {
    const int densities = layout == DensityLayout::Single ? 1 : 3;
    for (const IconDef& icon : icons) {
        for (int d = 1; d <= densities; ++d) {
            const QString name = IconFileName(icon, d, layout);
            if (!WriteImage(root + QLatin1Char('/') + folder + QLatin1Char('/') + name, Render(icon, d), "png"))
                return false;
            names << name;
        }
    }
    return true;
}

// The loading animation: twelve dots in a ring, a bright head with a fading
// tail going round once a second, on the black backdrop it is shown over.
QVector<QImage> LoadingFrames(int density) {
    QVector<QImage> out;
    for (int f = 0; f < kLoadingFrames; ++f) {
        IconDef icon{QString(), QSize(60, 60), [f](QPainter& p) {
                          p.fillRect(QRectF(0, 0, 60, 60), Qt::black);
                          p.setPen(Qt::NoPen);
                          for (int i = 0; i < kLoadingFrames; ++i) {
                              const int age = (f - i + kLoadingFrames) % kLoadingFrames;
                              const qreal level = std::max(0.18, 1.0 - age / 8.0);
                              p.setBrush(QColor(255, 255, 255, int(255 * level)));
                              const qreal angle = 2 * kPi * i / kLoadingFrames - kPi / 2;
                              p.drawEllipse(QPointF(30 + 19 * std::cos(angle), 30 + 19 * std::sin(angle)), 3.2, 3.2);
                          }
                      }};
        out << Render(icon, density);
    }
    return out;
}

QImage AppIcon() {
    IconDef icon{QString(), QSize(128, 128), [](QPainter& p) {
                      QLinearGradient fill(0, 0, 128, 128);
                      fill.setColorAt(0, QColor(0x4a, 0x94, 0xff));
                      fill.setColorAt(1, QColor(0x1f, 0x5f, 0xd6));
                      p.setPen(Qt::NoPen);
                      p.setBrush(fill);
                      p.drawRoundedRect(QRectF(6, 6, 116, 116), 26, 26);
                      p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                      p.setBrush(Qt::white);
                      p.drawPolygon(drawkit::Poly({QPointF(50, 38), QPointF(92, 64), QPointF(50, 90)}));
                  }};
    return Render(icon, 1);
}

QString QrcSection(const QString& prefix, const QString& folder, const QStringList& names) {
    QString text;
    QTextStream s(&text);
    s << "  <qresource prefix=\"" << prefix << "\">\n";
    for (const QString& name : names)
        s << "    <file alias=\"" << name << "\">" << folder << '/' << name << "</file>\n";
    s << "  </qresource>\n";
    return text;
}

}   // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);   // for the image-format plugins
    ImageSet set;
    if (argc != 3 || !FindImageSet(QString::fromLocal8Bit(argv[1]), set)) {
        std::fprintf(stderr, "usage: %s video|music|photo|doc OUTDIR\n", argv[0]);
        return 2;
    }
    const QString root = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();

    QStringList img, arrows;
    for (const IconGroup& group : set.groups)
        if (!WriteIcons(root, QStringLiteral("img"), group.icons, group.layout, img))
            return 1;
    if (set.scrollArrows && !WriteIcons(root, QStringLiteral("images/a"), ScrollArrowIcons(), DensityLayout::Suffix,
                                        arrows))
        return 1;
    for (int d = 1; set.loadingAnimation && d <= 3; ++d) {
        const QByteArray gif = GifWriter::Encode(LoadingFrames(d), 8);
        const QString name = set.loadingName + QLatin1String(kDensitySuffix[d - 1]) + QLatin1String(".gif");
        if (gif.isEmpty() || !WriteFile(root + QStringLiteral("/img/") + name, gif))
            return 1;
        img << name;
    }
    if (set.appIcon) {
        if (!WriteImage(root + QStringLiteral("/img/icns/win/app.ico"), AppIcon(), "ico"))
            return 1;
        img << QStringLiteral("icns/win/app.ico");
    }

    QString qrc = QStringLiteral("<RCC>\n");
    if (!img.isEmpty())
        qrc += QrcSection(QStringLiteral("/img"), QStringLiteral("img"), img);
    if (!arrows.isEmpty())
        qrc += QrcSection(QStringLiteral("/images/a"), QStringLiteral("images/a"), arrows);
    qrc += QStringLiteral("</RCC>\n");
    return WriteFile(root + QStringLiteral("/images.qrc"), qrc.toUtf8()) ? 0 : 1;
}
