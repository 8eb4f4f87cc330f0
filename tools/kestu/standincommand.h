// One stand-in command, from a script line or from the command line.
//
// Script lines (one per line; empty lines and lines starting with '#' are
// skipped):
//   connect NAME [TIMEOUT_MS]    open a connection to a viewer (program name
//                                or raw server name), retrying until it
//                                listens; later sends use the newest one
//   disconnect                   close every connection
//   send SOURCE                  send one record
//   send-split N SOURCE          send one record in N chunks with pauses
//   send-twice SOURCE [SOURCE2]  two records (the same one twice, or SOURCE
//                                then SOURCE2) in one write
//   wait MS                      pause the script
//   release | lock               give up | take again the host's lock
//   quit                         end the stand-in (exit code 0)
// SOURCE is a description file path or an inline JSON object (see
// recorddescription.h); a path may not contain spaces.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

struct StandinCommand {
    enum Verb { Connect, Disconnect, Send, Wait, Release, Lock, Quit };

    Verb verb = Quit;
    QString target;           // connect
    int ms = 0;               // connect: how long to retry; wait: the pause
    QStringList sources;      // send: one or two descriptions
    bool oneWrite = false;    // send: two records in one write
    int chunks = 1;           // send: chunks of the write
    int pauseMs = 100;        // send: pause between chunks
    QJsonObject overrides;    // send: fields set on every record sent
    bool fatal = false;       // a failure ends the stand-in (command-line use)

    static constexpr int kDefaultConnectMs = 10000;
    static constexpr int kMaxChunks = 64;
};

// False for a line that holds no command: `error` is empty for an empty or
// comment line and tells what is wrong otherwise.
bool ParseStandinCommand(const QString& line, StandinCommand& out, QString& error);

// The text of a source: the file's bytes, or the inline object itself.
bool ReadStandinSource(const QString& source, QJsonObject& out, QString& error);
