// Host records built from fuzz input. The records are large (up to 676 KB)
// and mostly zero; what their readers loop over is a few fields: the
// counts, the entries and the texts. The input is read as patches, each put
// onto one field of one record image:
//   selector (record kind in the low 2 bits, field in the rest),
//   for a field of the entry lists: a 16-bit entry index,
//   length (255: the whole field), then that many bytes.
// The record images live for the whole run; the bytes an input patched are
// zeroed again by Clear.
#pragma once

#include <QByteArray>
#include <QPair>
#include <QVector>
#include <cstddef>
#include <cstdint>

// A field of a record: `entries` fields `stride` bytes apart (1 for a head
// field).
struct RecordPlace {
    size_t offset;
    size_t size;
    size_t stride;
    int entries;
};

// One record kind: its image and the places patches go to.
struct RecordImage {
    QByteArray bytes;
    QVector<RecordPlace> places;
    QVector<QPair<size_t, size_t>> patched;   // offset, length

    RecordImage(size_t size, QVector<RecordPlace> where);
    void Put(size_t offset, const uint8_t* data, size_t length);
    bool Patched() const { return !patched.isEmpty(); }
    void Clear();
};

enum RecordKind { kPlayerRecord, kPhotoRecord, kDocRecord, kMainRecord, kRecordKinds };

// The images of every kind, indexed by RecordKind.
RecordImage* RecordImages();
// Puts the patches of data[pos..size) onto the images.
void PatchRecords(RecordImage* images, const uint8_t* data, size_t size, size_t pos);
// Zeroes what the last input patched.
void ClearRecords(RecordImage* images);
