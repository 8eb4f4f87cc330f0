#include "subtitlestyle.h"

#include "log.h"
#include "settingmanager.h"

#include <QVariant>
#include <limits>

namespace {
const QString kColorKey = QStringLiteral("subtitle_color");
const QString kSizeKey = QStringLiteral("subtitle_size");

// A stored value that is there but cannot be used is replaced like a
// missing one.
void Refuse(const QString& key, const QVariant& value) {
    if (value.isValid())
        LogManager::GetInstance()->Msg(3, "unusable setting %s=%s, default used", qUtf8Printable(key),
                                       qUtf8Printable(value.toString()));
}
}   // namespace

QColor SubtitleStyle::ReadColor() {
    const QVariant value = SettingManager::getInstance()->GetSettingValue(kColorKey);
    bool ok = false;
    const qlonglong n = value.toString().toLongLong(&ok);
    // Read as unsigned 32 bits: white is 4294967295, past the range of int.
    // A value written signed (-1 for white) names the same bits.
    if (ok && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<quint32>::max())
        return QColor::fromRgb(static_cast<QRgb>(static_cast<quint32>(n) | 0xff000000u));
    Refuse(kColorKey, value);
    const QColor clr = DefaultColor();
    WriteColor(clr);
    return clr;
}

int SubtitleStyle::ReadSize() {
    const QVariant value = SettingManager::getInstance()->GetSettingValue(kSizeKey);
    bool ok = false;
    const int size = value.toString().toInt(&ok);
    if (ok && size > 0)
        return size;
    Refuse(kSizeKey, value);
    WriteSize(kDefaultSize);
    return kDefaultSize;
}

void SubtitleStyle::WriteColor(const QColor& clr) {
    SettingManager::getInstance()->SetSettingValue(kColorKey, static_cast<quint32>(clr.rgb()));
}

void SubtitleStyle::WriteSize(int size) {
    SettingManager::getInstance()->SetSettingValue(kSizeKey, size);
}

QString SubtitleStyle::Hex(const QColor& clr) {
    return QStringLiteral("%1").arg(static_cast<quint32>(clr.rgba()), 8, 16, QLatin1Char('0'));
}
