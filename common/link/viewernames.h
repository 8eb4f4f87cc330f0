// The names a running viewer holds in the temporary folder that every user
// shares: its single-instance lock (taken by ViewerStartup) and its
// host-link server's socket (CHostLink). Every clean end of a viewer gives
// them up: the server first, its socket file removed while the lock still
// keeps a new instance from listening under the name, then the lock, its
// file removed. The players, which end their process at once instead of
// returning from main(), give them up before they go; the other viewers
// give them up as main() returns; a viewer that ends through exit() (its X
// server gone) gives them up at that exit, removing only the files it made
// (not those of a new instance that took the names after the folder was
// cleaned under it). Only a viewer killed from
// outside leaves them behind, and the same user's next start takes them
// over. GUI thread only.
#pragma once

#include <QString>

class CHostLink;
class QLockFile;

class ViewerNames {
public:
    // The lock the viewer holds (null: none) and its file. The first call
    // also has exit() give up whatever is still held then.
    static void HoldLock(QLockFile* lock, const QString& path);
    // The host link whose server the viewer listens with (forgotten when
    // the link is destroyed).
    static void HoldServer(CHostLink* link);
    // Closes the server (no connection and no record is taken from then
    // on) and releases the lock. Nothing happens a second time.
    static void GiveUp();
};
