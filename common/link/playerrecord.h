// The record the host sends the video and music players
// (St_PlayerComInfor), as a value, with its decoder and encoder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct PlayerFileEntry {
    QString name;
    QString id;
    QString pick;
    QString sha1;
    QString pid;
};

struct PlayerRecord {
    QString user;
    QString cookie;
    QString parent;
    QString id;   // file to play, or a command
    int setting = 0;
    QString version;
    int isNew = 0;   // the raw byte, 0..255
    QVector<PlayerFileEntry> files;   // the first `count` entries, at most 1000

    // The count field as sent; Decode keeps it, Encode writes files.size()
    // unless `rawCount` is set.
    int count = 0;
    bool rawCount = false;

    static int Size();
    QByteArray Encode() const;
    // False when `bytes` is not exactly one record.
    static bool Decode(const QByteArray& bytes, PlayerRecord& out);
};
