// A name this process made in a folder that other instances and other users
// share (the viewer's lock file, its server's socket), and the file it made
// there, known by device, inode and change time. The name is given up only
// while that file still stands at it: a file put there since by another
// instance (after the folder was cleaned under this one) or by another user
// stays, also one put there between the look at the name and the removal.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <sys/stat.h>

class MadeName {
public:
    // Records the file that now stands at `path` as the one this process
    // made; nothing is held when `path` is empty or nothing stands there.
    void Note(const QString& path);
    // Forgets the name without touching it.
    void Forget() { m_held = false; }
    // Removes the file at the name while it is still the one noted, and
    // forgets the name. Runs once however many threads call it; only
    // system calls, so also usable from within exit().
    void RemoveIfMade();

private:
    static bool SameFile(const struct stat& a, const struct stat& b);
    // The noted file stands at the name, its change time unchanged.
    bool StandsAtName() const;

    QByteArray m_path;
    QByteArray m_aside;   // where the file is moved to be checked and removed
    struct stat m_made {};
    std::atomic<bool> m_held{false};
};
