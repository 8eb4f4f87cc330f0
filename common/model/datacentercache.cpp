// The data center's cache root of the photo viewer.
#include "datacenter.h"

#include "log.h"
#include "privatefolder.h"

#include <QDir>
#include <QStandardPaths>

namespace {
constexpr int kMaxUserIdDigits = 20;
}   // namespace

bool DataCenter::IsPlainUserId(const QString& userId) {
    // Empty and over-long ids are refused before the characters are scanned.
    if (userId.isEmpty() || userId.size() > kMaxUserIdDigits)
        return false;
    for (const QChar c : userId) {
        // Only ASCII 0-9 pass, so the id cannot bring a separator, a dot or any other path part
        // into the join below.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString DataCenter::GetExecutePath() const {
    CLoginInfor login;
    // The login is copied under its holder's own mutex; no data-center lock is held during the
    // folder work.
    GetLoginInfor(login);
    if (!IsPlainUserId(login.m_userId)) {
        LogManager::GetInstance()->Msg(3, "no picture cache: the user id is not a plain decimal id");
        return QString();
    }
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // mkpath also returns true when the folder already exists.
    if (base.isEmpty() || !QDir().mkpath(base)) {
        LogManager::GetInstance()->Msg(3, "no picture cache: the cache folder cannot be made");
        return QString();
    }
    const QString user = EnsurePrivateFolder(base + QLatin1Char('/') + login.m_userId);
    // The photo folder is made only when the user's folder came back non-empty; an empty result
    // stops the chain and the root stays empty.
    const QString root = user.isEmpty() ? QString() : EnsurePrivateFolder(user + QLatin1String("/photo"));
    if (root.isEmpty())
        LogManager::GetInstance()->Msg(3, "no picture cache: the user's cache folder is not a private folder");
    return root;
}
