// The record the host sends the document viewer (St_DocComInfor), as a
// value, with its decoder and encoder.
#pragma once

#include <QByteArray>
#include <QString>

struct DocRecord {
    QString user;
    QString cookie;   // login cookie, optionally followed by the list data
    QString parent;   // not read by the viewer
    QString id;       // file id, or a command
    QString pick;
    QString name;     // Base64 text (DecodedName)
    QString url;      // page URL or local PDF path to show directly
    int setting = 0;
    QString version;

    // The name as text (DecodeBase64Name).
    QString DecodedName() const;

    static int Size();
    QByteArray Encode() const;
    // False when `bytes` is not exactly one record.
    static bool Decode(const QByteArray& bytes, DocRecord& out);
};
