// The temporary folder in which the viewers and the host keep their names:
// the lock files and the host-link servers' sockets. It is $TMPDIR (else
// /tmp), made absolute, its links resolved. A viewer resolves it once when
// it starts (ViewerStartup) and names everything in it from then on; a
// folder that does not exist or is no folder is refused then, before
// anything is made anywhere. Until it is resolved (the stand-in host,
// tests) it is looked up on each use.
#pragma once

#include <QString>

class TempFolder {
public:
    // Resolves the folder for the rest of the process. False, with `why`
    // as the system words it, when it does not exist or is no folder;
    // nothing is kept then.
    static bool Resolve(QString& why);
    // Forgets the resolved folder (the start-up that resolved it ends).
    static void Forget();
    // The folder: as resolved, else as it is looked up now. Always an
    // absolute path, also for a folder that does not exist (never the
    // current directory, never "/" in its place).
    static QString Path();

private:
    // $TMPDIR or /tmp, absolute and clean, not resolved.
    static QString Named();
    // Named(), its links resolved when it exists.
    static QString LookUp();
};
