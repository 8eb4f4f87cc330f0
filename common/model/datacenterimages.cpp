// The data center's image caches: every image of ":/img/" loaded once at
// start-up into three caches, one per screen density, from which widgets
// take their icons while painting. GUI thread only.
//
// The resources keep each image as NAME.png, NAME@2x.png and NAME@3x.png
// (twice and three times the pixels), in one folder or in one folder per
// density. Cache 1 takes the plain files, cache 2 the "@2x" ones and cache 3
// the "@3x" ones; an image without the cache's own variant in its folder
// falls back to its plain file, then to any other variant.
#include "datacenter.h"

#include "log.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

namespace {

const QString kUnknown = QStringLiteral("unknown");

}   // namespace

bool DataCenter::OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

int DataCenter::CacheForRatio(qreal ratio, bool big) {
    if (ratio < 1.5)
        return big ? 2 : 1;
    if (ratio < 2.5)
        return big ? 3 : 2;
    return 3;
}

QString DataCenter::PixmapKey(const QString& fileName, int* density) {
    if (density)
        *density = 1;
    const int at = fileName.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        if (density) {
            const int dot = fileName.indexOf(QLatin1Char('.'), at);
            const QStringRef mark = fileName.midRef(at + 1, dot < 0 ? -1 : dot - at - 1);
            if (mark == QLatin1String("2x"))
                *density = 2;
            else if (mark == QLatin1String("3x"))
                *density = 3;
        }
        return fileName.left(at).toLower();
    }
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.left(dot).toLower();
}

QMap<QString, QPixmap>& DataCenter::PixmapCache(int type) {
    switch (type) {
    case 1:
        return m_x1PixmapMap;
    case 2:
        return m_x2PixmapMap;
    default:
        return m_x3PixmapMap;
    }
}

void DataCenter::LoadPixmap() {
    const QString all = QStringLiteral(":/img/");
    LoadPixmap(all, all, all);
}

void DataCenter::LoadPixmap(const QString& x1Folder, const QString& x2Folder, const QString& x3Folder) {
    Q_ASSERT(OnGuiThread());
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        LogManager::GetInstance()->Msg(4, "images need a GUI application; none loaded");
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_dpiRatio = screen ? screen->devicePixelRatio() : 1.0;
    const QString folders[] = {x1Folder, x2Folder, x3Folder};
    for (int type = 1; type <= 3; ++type)
        LoadPixmapByPath(folders[type - 1], type);
}

void DataCenter::LoadPixmapByPath(const QString& path, int type) {
    // Pick one file per key first (the cache's own density, else the plain
    // file, else any; among equals the one listed last), then load it.
    struct Pick {
        int rank;
        QString file;
    };
    QMap<QString, Pick> picks;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& entry : entries) {
        int density = 1;
        const QString key = PixmapKey(entry.fileName(), &density);
        if (key.isEmpty())
            continue;
        const int rank = density == type ? 0 : density == 1 ? 1 : 2;
        const auto it = picks.constFind(key);
        if (it == picks.constEnd() || rank <= it->rank)
            picks.insert(key, {rank, entry.filePath()});
    }
    QMap<QString, QPixmap>& cache = PixmapCache(type);
    for (auto it = picks.constBegin(); it != picks.constEnd(); ++it) {
        const QPixmap pixmap(it->file);
        if (pixmap.isNull())
            LogManager::GetInstance()->Msg(3, "image %s does not load", qPrintable(it->file));
        cache.insert(it.key(), pixmap);
    }
}

void DataCenter::GetPixmap(const QString& key, QPixmap*& pixmap, bool big) {
    Q_ASSERT(OnGuiThread());
    QMap<QString, QPixmap>& cache = PixmapCache(CacheForRatio(m_dpiRatio, big));
    auto it = cache.find(IconName(key));
    if (it == cache.end()) {
        it = cache.find(kUnknown);
        if (it == cache.end())
            it = cache.insert(kUnknown, QPixmap());
    }
    // Nodes of a QMap that is never copied stay where they are.
    pixmap = &it.value();
}
