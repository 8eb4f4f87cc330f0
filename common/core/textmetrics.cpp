/*
 * Thin wrappers over QFontMetrics and the application font for measuring and eliding text, plus a
 * search for a fitting font size. Also looks up the host name and a hardware address through Qt
 * Network.
 */
#include "textmetrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTextDocument>

int getStringWidth(const QString& text) {
    return getStringWidth(QApplication::font(), text);
}

int getStringWidth(const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(text);
}

int getStringHeight(const QFont& font) {
    return QFontMetrics(font).height();
}

int getStringHeight() {
    return getStringHeight(QApplication::font());
}

QString getElidedText(const QString& text, const QFont& font, Qt::TextElideMode mode, int width) {
    return QFontMetrics(font).elidedText(text, mode, width);
}

QString getElidedText(const QString& text, Qt::TextElideMode mode, int width) {
    return getElidedText(text, QApplication::font(), mode, width);
}

int getHtmlWidth(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    // Markup is dropped through QTextDocument and the plain text is measured in the application
    // font, so bold or resized spans in the HTML do not change the width.
    return getStringWidth(doc.toPlainText());
}

QFont GetSuitableFont(int width, const QString& text) {
    QFont font = QApplication::font();
    // Steps down one point at a time from the current size; a pixel-sized font reports point size
    // -1, so the loop never runs and point size 1 is returned.
    for (int size = font.pointSize(); size >= 1; --size) {
        font.setPointSize(size);
        if (getStringWidth(font, text) <= width)
            return font;
    }
    font.setPointSize(1);
    return font;
}

QString getHostName() {
    return QHostInfo::localHostName();
}

QString getMacAddress(bool isJustHex) {
    const QNetworkInterface::InterfaceFlags wanted =
        QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        // Interfaces are taken in the order allInterfaces gives them; the first one that is up,
        // running and not a loopback wins, even when its hardware address is empty.
        if ((flags & wanted) != wanted || (flags & QNetworkInterface::IsLoopBack))
            continue;
        QString address = iface.hardwareAddress();
        if (isJustHex)
            address.remove(QLatin1Char(':'));
        return address;
    }
    return QString();
}
