// A file system of a few hundred KiB of its own (a tmpfs mounted for the
// test, open to every user like /tmp), which the test can fill up: for
// what the viewers do when a folder they write to has no room left.
// Mounting needs root (CAP_SYS_ADMIN); where it cannot be done the tests
// skip with the reason Mount gives.
#pragma once

#include <QString>

class SmallFileSystem {
public:
    SmallFileSystem() = default;
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Mounts `kib` KiB at a new folder under /tmp; false with `reason` set
    // when it cannot.
    bool Mount(QString& reason, int kib = 512);
    QString Path() const { return m_path; }
    QString FilePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }
    // Writes a filler file until no byte more fits; false when it could not
    // fill the file system.
    bool Fill();
    // Removes the filler: the room is back.
    void Free();
    // Remounts it read-only: no name can be made in it.
    bool MakeReadOnly();

private:
    QString m_path;
    bool m_mounted = false;
};
