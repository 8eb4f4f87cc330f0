// The record every viewer sends the host (St_MainInfor), as a value, with its
// encoder (zero-filled whole, texts cut to their fields) and decoder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct DownloadEntry {
    QString name;
    QString pick;
    bool dir = false;
};

struct MainRecord {
    int operate = 0;
    QString parent;
    QString ids;
    int count = 0;
    QString appId;
    QVector<DownloadEntry> list;   // at most 115 entries are written

    // All 64,828 bytes of the record.
    QByteArray Encode() const;
    // False when `bytes` is not exactly one record.
    static bool Decode(const QByteArray& bytes, MainRecord& out);
};
