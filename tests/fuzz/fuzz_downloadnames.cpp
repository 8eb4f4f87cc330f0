// Fuzz target for the names and records of the document viewer's web
// downloads: the file name a page suggests, made safe and unique in the
// download folder, and the record that hands a download to the host (its
// address and cookies never cut, the name cut so that the size fits, the
// 32-digit identity). The input: an 8-byte size, then the page's texts
// (name, address, cookies), each ended by a NUL.
#include "common.h"
#include "downloadname.h"
#include "downloadrecord.h"
#include "fuzzcheck.h"
#include "mainrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>

namespace {

const QString kSeparator = QStringLiteral("!@@@!");

// A download folder that already holds a file and its first other name.
const QString& Folder() {
    static QTemporaryDir dir;
    static bool made = [] {
        for (const char* name : {"report.csv", "report (1).csv"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        }
        return true;
    }();
    (void)made;
    static const QString path = dir.path();
    return path;
}

bool IsUid(const QString& text) {
    if (text.size() != 32)
        return false;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

void Name(const QString& suggested) {
    const QString name = DownloadName::Sanitise(suggested);
    FUZZ_CHECK(!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."));
    FUZZ_CHECK(name.toUtf8().size() <= 200);
    for (const QChar c : name)
        FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7f && c != QLatin1Char('/') && c != QLatin1Char('\\'));
    const QString unique = DownloadName::Unique(Folder(), name);
    FUZZ_CHECK(!QFileInfo::exists(Folder() + QLatin1Char('/') + unique));
    FUZZ_CHECK(!unique.contains(QLatin1Char('/')));
}

void Record(const QString& url, const QString& cookies, const QString& name, qint64 size) {
    MainRecord record;
    if (!DownloadUrlRecord::Build(url, cookies, name, size, record)) {
        FUZZ_CHECK((url + kSeparator + cookies).toUtf8().size() > 2047);
        return;
    }
    FUZZ_CHECK(record.operate == OPERATE_DOWNLOAD_URL && record.count == 1 && record.list.size() == 1);
    FUZZ_CHECK(record.ids == url + kSeparator + cookies);
    const DownloadEntry& entry = record.list.first();
    FUZZ_CHECK(IsUid(entry.pick) && entry.pick == GetFileUid(url, name, size));
    FUZZ_CHECK(entry.name.endsWith(kSeparator + QString::number(size)));

    // The host reads what was built: the address whole, the size whole.
    MainRecord sent;
    FUZZ_CHECK(MainRecord::Decode(record.Encode(), sent));
    FUZZ_CHECK(sent.ids == QString::fromUtf8(record.ids.toUtf8()));
    FUZZ_CHECK(sent.list.size() == 1 && sent.list.first().pick == entry.pick);
    FUZZ_CHECK(sent.list.first().name.endsWith(kSeparator + QString::number(size)));
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qint64 bytes = 0;
    if (size >= sizeof bytes)
        std::memcpy(&bytes, data, sizeof bytes);
    const size_t start = qMin(size, sizeof bytes);
    const QList<QByteArray> texts = FuzzBytes(data + start, size - start).split('\0');
    const QString name = QString::fromUtf8(texts.value(0));
    Name(name);
    Record(QString::fromUtf8(texts.value(1)), QString::fromUtf8(texts.value(2)), name, bytes);
    return 0;
}
