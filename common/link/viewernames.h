// The names a running viewer holds in the temporary folder that every user
// shares: its single-instance lock (taken by ViewerStartup) and its
// host-link server's socket (CHostLink). Every end of a viewer gives them
// up, each only while it is still the file this process made there (see
// MadeName): a name that another instance took after the folder was cleaned
// under this one stays that instance's, and it keeps answering.
//
// A clean end gives them up in order: the server first, its socket file
// removed while the lock still keeps a new instance from listening under
// the name, then the lock file. Every viewer gives them up as its end
// begins (ViewerStartup::Watch), before any other window of it ends and
// before anything it waits for as it ends (a dialog's last save, the
// players' last save, the web engine's settling), and again,
// should that not have come, as main() returns. A viewer that ends through
// exit() (its X server gone) gives them up as the first thing exit() does
// (FirstAtExit), before any other clean-up of the process that might fail,
// and, should exit() come from a thread that is not armed for that, at
// least in an atexit() handler. Only a viewer killed from outside leaves
// them behind, and the same user's next start takes them over.
//
// The lock object is never unlocked: QLockFile removes its file by name,
// whoever's it is by then. Its file is removed here instead, and the object
// is kept, still holding the lock on that file, until the process ends.
// GUI thread only.
#pragma once

#include <QString>
#include <memory>

class CHostLink;
class QLockFile;

class ViewerNames {
public:
    // Takes over the lock the viewer has taken, and its file. The first
    // call also has exit() give up whatever is still held then, and arms
    // the calling thread for that (FirstAtExit).
    static void HoldLock(std::unique_ptr<QLockFile> lock, const QString& path);
    // The host link whose server the viewer listens with (forgotten when
    // the link is destroyed).
    static void HoldServer(CHostLink* link);
    // Closes the server (no connection and no record is taken from then
    // on) and gives up the lock. Nothing happens a second time.
    static void GiveUp();
};
