#include "descriptionreader.h"

#include <QStringList>
#include <cmath>

CDescriptionReader::CDescriptionReader(const QJsonObject& object, const QString& place)
    : m_object(object), m_place(place) {}

QString CDescriptionReader::Place(const QString& key) const {
    return m_place.isEmpty() ? key : m_place + QLatin1Char('.') + key;
}

void CDescriptionReader::Fail(const QString& key, const QString& problem) {
    if (m_error.isEmpty())
        m_error = Place(key) + QLatin1String(": ") + problem;
}

QJsonValue CDescriptionReader::Take(const QString& key) {
    m_read.insert(key);
    return m_object.value(key);
}

QJsonValue CDescriptionReader::Value(const QString& key) {
    return Take(key);
}

QString CDescriptionReader::Text(const QString& key, const QString& fallback) {
    const QJsonValue v = Take(key);
    if (v.isUndefined())
        return fallback;
    if (!v.isString()) {
        Fail(key, QStringLiteral("expected a text"));
        return fallback;
    }
    return v.toString();
}

qint64 CDescriptionReader::Integer(const QString& key, qint64 fallback, qint64 min, qint64 max) {
    const QJsonValue v = Take(key);
    if (v.isUndefined())
        return fallback;
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || std::isnan(d) || d != std::floor(d)) {
        Fail(key, QStringLiteral("expected a whole number"));
        return fallback;
    }
    if (d < static_cast<double>(min) || d > static_cast<double>(max)) {
        Fail(key, QStringLiteral("%1 is outside %2..%3").arg(d, 0, 'f', 0).arg(min).arg(max));
        return fallback;
    }
    return static_cast<qint64>(d);
}

QJsonArray CDescriptionReader::Array(const QString& key) {
    const QJsonValue v = Take(key);
    if (v.isUndefined())
        return QJsonArray();
    if (!v.isArray()) {
        Fail(key, QStringLiteral("expected a list"));
        return QJsonArray();
    }
    return v.toArray();
}

bool CDescriptionReader::Finish(QString& error) {
    if (m_error.isEmpty()) {
        QStringList unknown;
        for (auto it = m_object.constBegin(); it != m_object.constEnd(); ++it)
            if (!m_read.contains(it.key()))
                unknown << it.key();
        if (!unknown.isEmpty())
            Fail(unknown.first(), QStringLiteral("unknown key"));
    }
    error = m_error;
    return m_error.isEmpty();
}
