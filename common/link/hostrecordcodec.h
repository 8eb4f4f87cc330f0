// The steps the host-record codecs share: a zero-filled record to encode
// into (padding included) and its bytes as one block, an aligned copy of
// received bytes to decode from, and the fields the records have in common:
// the head every host record starts with (user, cookie, parent, setting,
// version) and the file list of the player and photo records (isNew, count,
// entries).
#pragma once

#include "common.h"
#include "hostfield.h"

#include <QByteArray>
#include <cstring>
#include <memory>

// Value-initialised, so every byte (padding too) is 0.
template <typename Wire>
std::unique_ptr<Wire> NewHostRecord() {
    return std::make_unique<Wire>();
}

template <typename Wire>
QByteArray HostRecordBytes(const Wire& rec) {
    return QByteArray(reinterpret_cast<const char*>(&rec), static_cast<int>(sizeof(Wire)));
}

// Null unless `bytes` is exactly one record.
template <typename Wire>
std::unique_ptr<Wire> CopyHostRecord(const QByteArray& bytes) {
    if (bytes.size() != static_cast<int>(sizeof(Wire)))
        return nullptr;
    auto rec = std::make_unique<Wire>();
    std::memcpy(static_cast<void*>(rec.get()), bytes.constData(), sizeof(Wire));
    return rec;
}

template <typename Wire, typename Value>
void WriteHostHead(Wire& w, const Value& v) {
    WriteHostText(w.user, v.user);
    WriteHostText(w.cookie, v.cookie);
    WriteHostText(w.parent, v.parent);
    w.setting = v.setting;
    WriteHostText(w.version, v.version);
}

template <typename Wire, typename Value>
void ReadHostHead(const Wire& w, Value& v) {
    v.user = ReadHostText(w.user);
    v.cookie = ReadHostText(w.cookie);
    v.parent = ReadHostText(w.parent);
    v.setting = w.setting;
    v.version = ReadHostText(w.version);
}

// Writes at most 1000 entries; the count field is their number unless the
// value asks for a raw one (a host may send any number).
template <typename Wire, typename Value, typename WriteEntry>
void WriteHostList(Wire& w, const Value& v, WriteEntry writeEntry) {
    w.isNew = static_cast<char>(v.isNew);
    const int n = qMin(v.files.size(), kMaxHostFiles);
    w.count = v.rawCount ? v.count : n;
    for (int i = 0; i < n; ++i)
        writeEntry(w.file[i], v.files[i]);
}

// Keeps the count as sent and reads the entries it names, 0 to 1000.
template <typename Wire, typename Value, typename ReadEntry>
void ReadHostList(const Wire& w, Value& v, ReadEntry readEntry) {
    v.isNew = static_cast<unsigned char>(w.isNew);
    v.count = w.count;
    const int n = ClampHostCount(w.count, kMaxHostFiles);
    v.files.reserve(n);
    for (int i = 0; i < n; ++i)
        v.files.append(readEntry(w.file[i]));
}
