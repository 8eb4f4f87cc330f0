// What a viewer's host link does when its server cannot be made
// (CHostLink::Start refuses): the texts it shows the user and the exit
// code it asks of the application through the event loop. The application
// is quitting from then on: for a test's last function.
#pragma once

#include "hostlink.h"
#include "messagewatcher.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimer>

struct RefusedLink {
    bool started = true;   // Start() succeeded after all
    QStringList texts;     // of the message boxes shown
    int exitCode = -1;     // -1: no end asked for within 20 s

    static RefusedLink Of(const QString& appId) {
        RefusedLink out;
        MessageWatcher watcher;
        CHostLink link(nullptr, appId, 16);
        out.started = link.Start();
        QEventLoop loop;
        QTimer::singleShot(20000, &loop, [&loop] { loop.exit(-1); });
        out.exitCode = loop.exec();
        out.texts = watcher.texts;
        return out;
    }
};
