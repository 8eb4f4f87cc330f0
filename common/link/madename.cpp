#include "madename.h"

#include "randomtag.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

void MadeName::Note(const QString& path) {
    m_held = false;
    m_path = QFile::encodeName(path);
    // Beside the name, in the same folder, drawn at random for this record:
    // two records of one file (the server's own and the viewer's, for an
    // end through exit() on another thread) never meet there, and no other
    // user can put a file there first and so have the removal fall back to
    // removing by name.
    m_aside = m_path + ".gone-" + QFile::encodeName(RandomTag());
    m_held = !path.isEmpty() && ::lstat(m_path.constData(), &m_made) == 0;
}

bool MadeName::SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool MadeName::StandsAtName() const {
    struct stat now {};
    return ::lstat(m_path.constData(), &now) == 0 && SameFile(now, m_made) &&
           now.st_ctim.tv_sec == m_made.st_ctim.tv_sec && now.st_ctim.tv_nsec == m_made.st_ctim.tv_nsec;
}

void MadeName::RemoveIfMade() {
    if (!m_held.exchange(false) || !StandsAtName())
        return;
    const char* path = m_path.constData();
    const char* aside = m_aside.constData();
    // Taken from the name in one step, then looked at where nobody else
    // puts anything: what is removed is what was taken, never a file that
    // another instance put at the name after the look above.
    if (::renameat2(AT_FDCWD, path, AT_FDCWD, aside, RENAME_NOREPLACE) != 0) {
        // Gone meanwhile; or a file system that cannot move so, or another
        // file at the aside name: removed after the look alone.
        if (errno != ENOENT)
            ::unlink(path);
        return;
    }
    // The move changed its change time; its inode cannot have been given to
    // another file while this process keeps it open (the lock's descriptor,
    // the listening socket).
    struct stat taken {};
    if (::lstat(aside, &taken) == 0 && SameFile(taken, m_made)) {
        ::unlink(aside);
        return;
    }
    // Another instance's file after all: back to its name, unless yet
    // another one has taken the name meanwhile.
    if (::renameat2(AT_FDCWD, aside, AT_FDCWD, path, RENAME_NOREPLACE) != 0)
        ::unlink(aside);
}
