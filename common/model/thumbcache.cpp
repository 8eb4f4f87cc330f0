/*
 * Maps file ids to cache paths under a root and stores picture data there. Every path helper
 * returns an empty string when there is no root. Every write goes through EnsureFolder and then
 * WriteWholeFile, so a stored file is either complete or absent. Save chooses between the
 * zero-length mark, a refusal and a write. It relies on one process-wide picture check that
 * SetPictureCheck registers atomically for all instances.
 */
#include "thumbcache.h"

#include "datacenter.h"
#include "log.h"
#include "privatefolder.h"
#include "wholefile.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <atomic>

namespace {
constexpr int kMaxPlainName = 64;

// Shared by every cache instance and read from the fetch thread as well, hence atomic; null until
// SetPictureCheck runs.
std::atomic<CThumbCache::PictureCheck> s_pictureCheck{nullptr};

// Only 1 to 64 ASCII letters and digits pass, so the id can serve as a file name untouched:
// "abc123" passes, while "a/b" and an empty id do not.
bool IsPlainName(const QString& id) {
    if (id.isEmpty() || id.size() > kMaxPlainName)
        return false;
    for (const QChar c : id) {
        const ushort u = c.unicode();
        const bool digit = u >= '0' && u <= '9';
        const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (!digit && !letter)
            return false;
    }
    return true;
}
}   // namespace

CThumbCache::CThumbCache(const QString& root) : m_root(root) {}

CThumbCache CThumbCache::ForCurrentUser() {
    return CThumbCache(DataCenter::getInstance()->GetExecutePath());
}

QString CThumbCache::FolderName(int mode) {
    return mode == kPreview ? QStringLiteral("thumb") : QStringLiteral("thumb_origin");
}

QString CThumbCache::Folder(int mode) const {
    return m_root.isEmpty() ? QString() : m_root + QLatin1Char('/') + FolderName(mode) + QLatin1Char('/');
}

QString CThumbCache::FileName(const QString& id) {
    if (IsPlainName(id))
        return id;
    return QLatin1Char('_') +
           QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString CThumbCache::FilePath(const QString& id, int mode) const {
    return m_root.isEmpty() ? QString() : Folder(mode) + FileName(id);
}

bool CThumbCache::IsExsit(const QString& id, int mode, qint64& size) const {
    size = 0;
    if (m_root.isEmpty())
        return false;
    const QFileInfo file(FilePath(id, mode));
    if (!file.exists())
        return false;
    size = file.size();
    return true;
}

QString CThumbCache::EnsureFolder(int mode) const {
    if (m_root.isEmpty())
        return QString();
    QString folder = Folder(mode);
    // EnsurePrivateFolder is given the folder without its trailing '/'.
    folder.chop(1);
    return EnsurePrivateFolder(folder);
}

bool CThumbCache::MakeFolders() const {
    // && short-circuits: when the preview folder fails, the original folder is not attempted.
    return !EnsureFolder(kPreview).isEmpty() && !EnsureFolder(kOriginal).isEmpty();
}

bool CThumbCache::Write(const QByteArray& data, const QString& id, int mode) const {
    if (EnsureFolder(mode).isEmpty())
        return false;
    // Never an empty or cut file in place of a picture: it would read as
    // the mark of a rejected one.
    QString error;
    if (!WriteWholeFile(FilePath(id, mode), data, error)) {
        LogManager::GetInstance()->Msg(3, "picture cache file cannot be written: %s", error.toUtf8().constData());
        return false;
    }
    return true;
}

CThumbCache::Saved CThumbCache::Save(const QByteArray& data, const QString& id, int mode, bool evenNoPicture) const {
    // Nothing kept all the same: the mark of a picture not shown.
    if (evenNoPicture && data.isEmpty())
        return CreateEmptyPix(id, mode) ? Saved::Stored : Saved::NotWritten;
    // With evenNoPicture set, non-empty data is written as it is, picture or not.
    if (!evenNoPicture && !IsPicture(data)) {
        LogManager::GetInstance()->Msg(3, "not stored in the picture cache: %d bytes that are no picture",
                                       data.size());
        return Saved::NoPicture;
    }
    return Write(data, id, mode) ? Saved::Stored : Saved::NotWritten;
}

bool CThumbCache::SaveThumb(const QByteArray& data, const QString& id, int mode) const {
    return Save(data, id, mode) == Saved::Stored;
}

bool CThumbCache::CreateEmptyPix(const QString& id, int mode) const {
    return Write(QByteArray(), id, mode);
}

bool CThumbCache::Clean() const {
    return !m_root.isEmpty() && RemoveFolderTree(m_root);
}

void CThumbCache::SetPictureCheck(PictureCheck check) {
    s_pictureCheck.store(check);
}

bool CThumbCache::IsPicture(const QByteArray& data) {
    const PictureCheck check = s_pictureCheck.load();
    if (!check) {
        LogManager::GetInstance()->Msg(3, "no picture check: nothing is stored in the picture cache");
        return false;
    }
    // Empty data is refused before the check runs, so a registered check is never called with zero
    // bytes.
    return !data.isEmpty() && check(data);
}
