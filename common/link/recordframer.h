// Cuts a byte stream from the host into whole fixed-size records: chunks are
// appended, whole records are taken off the front, and a record whose `user`
// field is empty (first byte 0) is dropped.
#pragma once

#include <QByteArray>

class CRecordFramer {
public:
    explicit CRecordFramer(int recordSize) : m_size(recordSize) {}

    void Append(const QByteArray& chunk) { m_buffer.append(chunk); }
    // Takes the next record that is not void; false when no whole one is left.
    bool TakeRecord(QByteArray& record);
    // Drops the bytes of an unfinished record (its connection is gone);
    // whole records already received stay.
    void DropPartial();
    int Buffered() const { return m_buffer.size(); }
    int RecordSize() const { return m_size; }

private:
    int m_size;
    QByteArray m_buffer;
};
