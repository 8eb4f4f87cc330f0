// The process-wide store of the subtitle being shown: one .srt or .ass file
// parsed into timed cues, the text to show at a play time with a
// user-adjustable offset, and the cloud file id of the loaded subtitle.
//
// Created on the first getInstance (safe from any thread) and never freed.
// The content is used on the GUI thread only and has no lock.
#pragma once

#include "lyricsitem.h"
#include "subtitlestore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The data center's subtitle loader reaches it as its ISubtitleStore.
class Lyrics : public ISubtitleStore {
public:
    static Lyrics* getInstance();
    // Present for symmetry with the other singletons; the store lives until
    // the process ends, so nothing calls it.
    static void destroyInstance();

    ~Lyrics() override;

    void init();
    void destroy();

    // Clears the cues, the loaded flag and the offset, remembers `file` and
    // parses it by its ending (".srt" or ".ass", any letter case); any other
    // ending loads nothing. The subtitle file id stays.
    void Load(const QString& file) override;
    // As Load, for file content already in memory; `name` stands for the
    // file name (format by its ending, remembered as the file name).
    void LoadBytes(const QString& name, const QByteArray& bytes);
    void Reset() override;

    // The text of the first cue (in file order) whose span, moved by the
    // offset, holds `timeAt` (both ends included); empty when none does or
    // nothing is loaded.
    void GetContent(int timeAt, QString& content) const;

    void SetTimeOffset(int ms) override;
    int GetTimeOffset() const;
    void SetSubtitleFileId(const QString& id) override;
    QString GetSubtitleFileId() const;
    bool IsLoad() const;
    QString GetFileName() const;
    // The cues of the last load in file order, also those of a failed load.
    QList<LyricsItem> GetItems() const;

    // Files larger than this are refused as not being subtitles.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

private:
    enum Format { FormatNone, FormatSrt, FormatAss };

    Lyrics() = default;
    Lyrics(const Lyrics&) = delete;
    Lyrics& operator=(const Lyrics&) = delete;

    static Format FormatOf(const QString& name);
    void Begin(const QString& name);
    bool KnownFormat() const;
    void RefuseTooLarge() const;
    // The content of m_fileName; refused when larger than kMaxFileBytes.
    void Parse(const QByteArray& bytes);
    // lyricsparse.cpp
    bool ParseSrt(const QStringList& lines);
    void ParseAss(const QStringList& lines);
    static int GetTime(const QString& str);

    bool m_loadSuccess = false;
    QString m_fileName;
    int m_offset = 0;
    QString m_subtitleFileId;
    QList<LyricsItem> m_listLyrics;
};
