// The photo viewer's disk cache of pictures, under the user's cache root
// (DataCenter::GetExecutePath): previews in "thumb/", originals in
// "thumb_origin/", one file per file id and rendition, without extension.
// A file of length 0 marks a picture the content check rejected; it counts
// as present. The fetch thread writes, the window reads: a file is replaced
// whole by a rename, so a reader finds no file or the whole picture. Only
// data that the program's picture check (its own header reader, registered
// at start-up: nothing decodes a picture before it has read its headers)
// takes for a picture is stored as one; without a check nothing is. Data
// that is no picture is stored only when asked to (a second download that
// brought no picture either, an empty one as the zero-length mark), so
// that the window decides it, refused.
#pragma once

#include <QByteArray>
#include <QString>

class CThumbCache {
public:
    // Renditions.
    static constexpr int kPreview = 0;
    static constexpr int kOriginal = 1;   // and every mode other than 0

    // The cache under `root`; an empty root is no cache: nothing is found
    // there and nothing is stored.
    explicit CThumbCache(const QString& root);
    // The cache of the user logged in now.
    static CThumbCache ForCurrentUser();

    const QString& Root() const { return m_root; }
    bool IsValid() const { return !m_root.isEmpty(); }

    // "thumb" for mode 0, else "thumb_origin".
    static QString FolderName(int mode);
    // The rendition's folder with a trailing "/"; "" without a root.
    QString Folder(int mode) const;
    // The cache file name of file id `id`: the id itself when it is a plain
    // name (1 to 64 ASCII letters and digits), else "_" and the SHA-1 of its
    // UTF-8 bytes in hex, which no plain name can equal.
    static QString FileName(const QString& id);
    // Folder(mode) + FileName(id); "" without a root.
    QString FilePath(const QString& id, int mode) const;

    // Whether the rendition's file exists; `size` gets its length (0 when
    // it does not).
    bool IsExsit(const QString& id, int mode, qint64& size) const;
    // What a store came to.
    enum class Saved { Stored, NoPicture, NotWritten };
    // Stores `data` as the rendition, replacing an older file, when it
    // reads as a picture, or, with `evenNoPicture`, whatever it is (no
    // data: the zero-length mark, shown as a rejected picture); NoPicture
    // when it is not stored for that, NotWritten when it cannot be written
    // whole (on a full disk): the older file, or none, then stays, never an
    // empty or cut one.
    Saved Save(const QByteArray& data, const QString& id, int mode, bool evenNoPicture = false) const;
    // Save of a picture; whether it is stored.
    bool SaveThumb(const QByteArray& data, const QString& id, int mode) const;
    // The zero-length mark of a rejected picture, replacing any file.
    bool CreateEmptyPix(const QString& id, int mode) const;
    // Makes both rendition folders; false without a root or on failure.
    bool MakeFolders() const;
    // Removes the whole root. Links inside it are removed as links, never
    // followed. True when nothing is left; false without a root.
    bool Clean() const;

    // Whether `data` is a picture, by the check registered; false without
    // one.
    static bool IsPicture(const QByteArray& data);
    // The photo viewer's check (thread-safe; set before the fetch starts).
    using PictureCheck = bool (*)(const QByteArray& data);
    static void SetPictureCheck(PictureCheck check);

private:
    // The rendition's folder, made private when missing; "" on failure.
    QString EnsureFolder(int mode) const;
    bool Write(const QByteArray& data, const QString& id, int mode) const;

    QString m_root;
};
