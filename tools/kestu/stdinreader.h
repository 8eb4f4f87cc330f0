// Lines from standard input without blocking the event loop: a socket
// notifier on descriptor 0 (a pipe, a terminal, a file or /dev/null).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

class CStdinReader : public QObject {
    Q_OBJECT

public:
    explicit CStdinReader(QObject* parent = nullptr);
    // Starts reading; false (and nothing more) when there is no input to read.
    bool Start();

    static constexpr int kMaxLine = 16 << 20;

signals:
    void lineRead(const QString& line);
    void failed(const QString& reason);
    // End of input, or a read error: no more lines will come.
    void closed();

private:
    void OnReadable();
    void Close();

    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_buffer;
};
