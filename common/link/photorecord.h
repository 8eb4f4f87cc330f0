// The record the host sends the photo viewer (St_PhotoComInfor), as a value,
// with its decoder and encoder. Picture names stay as the record carries them:
// Base64 of the UTF-8 name (DecodeBase64Name, EncodeBase64Name in hostfield.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct PhotoFileEntry {
    QString id;
    QString name;   // Base64 text as in the record
    QString sha1;
    QString pick;
    qint64 size = 0;

    // The name as text (DecodeBase64Name).
    QString DecodedName() const;
};

struct PhotoRecord {
    QString user;
    int extendedRecycle = 0;   // the raw byte, 0..255
    QString cookie;
    QString parent;   // folder key, or a command
    PhotoFileEntry current;
    int setting = 0;
    QString version;
    int isNew = 0;   // the raw byte, 0..255
    QVector<PhotoFileEntry> files;   // the first `count` entries, at most 1000

    // The count field as sent; Decode keeps it, Encode writes files.size()
    // unless `rawCount` is set.
    int count = 0;
    bool rawCount = false;

    static int Size();
    QByteArray Encode() const;
    // False when `bytes` is not exactly one record.
    static bool Decode(const QByteArray& bytes, PhotoRecord& out);
};
