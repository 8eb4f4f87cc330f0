#include "lyricwnd.h"

#include "settingmanager.h"

CLyricWnd::CLyricWnd(QWidget* parent) : QLabel(parent) {
    SettingManager* settings = SettingManager::getInstance();
    const QVariant color = settings->GetSettingValue(QStringLiteral("subtitle_color"));
    if (color.isValid())
        m_clr = QColor::fromRgb(static_cast<QRgb>(color.toUInt()) | 0xff000000u);
    const QVariant size = settings->GetSettingValue(QStringLiteral("subtitle_size"));
    if (size.isValid() && size.toInt() > 0)
        m_fontSize = size.toInt();
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    ApplyStyle();
}

void CLyricWnd::ChangeColor(QColor clr) {
    m_clr = clr;
    ApplyStyle();
}

void CLyricWnd::ChangeSize(int size) {
    m_fontSize = size;
    ApplyStyle();
}

void CLyricWnd::ApplyStyle() {
    QFont f = font();
    f.setPixelSize(m_fontSize);
    setFont(f);
    setStyleSheet(QStringLiteral("background:transparent; color:%1;").arg(m_clr.name()));
}
