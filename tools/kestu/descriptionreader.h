// Typed, checked reads from one JSON object of a record description. The
// first problem (wrong type, value out of range, a key nobody asked for) is
// kept as the error, named by the object's place, e.g. "files[2].size".
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

class CDescriptionReader {
public:
    CDescriptionReader(const QJsonObject& object, const QString& place);

    bool Has(const QString& key) const { return m_object.contains(key); }
    QString Text(const QString& key, const QString& fallback = QString());
    qint64 Integer(const QString& key, qint64 fallback, qint64 min, qint64 max);
    QJsonArray Array(const QString& key);
    // The raw value, for entries that may be an object or a compact text.
    QJsonValue Value(const QString& key);

    // Records a problem found by the caller (the first one counts).
    void Fail(const QString& key, const QString& problem);
    // False, with the error, when a read failed or a key was never read
    // (a misspelt key is an error, not silently ignored).
    bool Finish(QString& error);
    QString Place(const QString& key) const;

private:
    QJsonValue Take(const QString& key);

    QJsonObject m_object;
    QString m_place;
    QSet<QString> m_read;
    QString m_error;
};
