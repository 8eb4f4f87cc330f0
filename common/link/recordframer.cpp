/*
 * Hands out the buffered byte stream one fixed-size record at a time.
 */
#include "recordframer.h"

#include "log.h"

bool CRecordFramer::TakeRecord(QByteArray& record) {
    // A size of zero or less never yields a record; a dropped void record lets the loop try the
    // next one.
    while (m_size > 0 && m_buffer.size() >= m_size) {
        QByteArray next = m_buffer.left(m_size);
        m_buffer.remove(0, m_size);
        if (next.at(0) == 0) {
            LogManager::GetInstance()->Msg(3, "host record without user dropped");
            continue;
        }
        record = next;
        return true;
    }
    return false;
}

void CRecordFramer::DropPartial() {
    if (m_size <= 0)
        return;
    // For example, with a size of 100 and 250 bytes buffered, 50 bytes are chopped and two whole
    // records remain.
    const int partial = m_buffer.size() % m_size;
    if (partial > 0) {
        LogManager::GetInstance()->Msg(3, "dropping %d bytes of an unfinished host record", partial);
        m_buffer.chop(partial);
    }
}
