// The stand-in's command line: what to connect to and send at once (each a
// command that ends the program with exit code 1 when it fails), record
// fields that override every description sent, and timing.
//
//   kestu [--connect NAME] [--send FILE]... [--split N] [--twice]
//         [--user U] [--cookie C] [--parent P] [--id I] ... [--file ENTRY]...
//         [--run "SCRIPT LINE"]... [--exit-after MS] [--idle MS] [--no-stdin]
//
// With no arguments it only holds the host's lock, reads script lines from
// stdin and ends after the idle time (KESTU_STANDIN_IDLE_MS, default 60 s).
#pragma once

#include "standincommand.h"

#include <QList>
#include <QStringList>

struct StandinOptions {
    QList<StandinCommand> commands;   // run first, in order
    bool readStdin = true;
    int idleMs = 60000;               // end after this long without activity
    int exitAfterMs = 0;              // end after this long in any case (0: never)
};

// False with `error` for a bad command line.
bool ParseStandinOptions(const QStringList& arguments, StandinOptions& out, QString& error);
