// A small file system of a test's own (tmpfs), so that code runs where the
// room runs out: a full cache, data or temporary folder. Mounting needs
// root; elsewhere the test skips with the reason the object gives. The file
// system is unmounted, with everything on it, when the object goes.
#pragma once

#include <QString>

class SmallFs {
public:
    // Mounts `bytes` of room (whole pages) at `path`, made when missing,
    // with mode 0700.
    SmallFs(const QString& path, qint64 bytes);
    ~SmallFs();
    SmallFs(const SmallFs&) = delete;
    SmallFs& operator=(const SmallFs&) = delete;

    bool IsMounted() const { return m_mounted; }
    // Why it is not mounted.
    const QString& Reason() const { return m_reason; }
    const QString& Path() const { return m_path; }

    // Bytes still free; -1 when not mounted.
    qint64 Free() const;
    // Takes all the room that is left with a file of its own (".fill").
    bool Fill();
    // Gives back the room Fill took.
    bool Unfill();
    // Mounts it again read-only: no file or name can be made in it.
    bool MakeReadOnly();

private:
    QString FillPath() const;

    QString m_path;
    QString m_reason;
    bool m_mounted = false;
    bool m_madePath = false;
};
