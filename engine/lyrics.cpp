/*
 * Loads a subtitle from a file or from bytes. Each load first clears its state through Begin and
 * checks the name's ending through FormatOf. Parse then splits the content into lines with
 * LyricsText and hands them to the SRT or ASS parser. GetContent scans the cues in order against a
 * play time moved by the offset. The singleton is created and destroyed under s_instanceMutex.
 */
#include "lyrics.h"

#include "log.h"
#include "lyricstext.h"
#include "sync.h"

#include <QFile>
#include <QMutex>

namespace {
QMutex s_instanceMutex;
Lyrics* s_instance = nullptr;
}   // namespace

Lyrics* Lyrics::getInstance() {
    // The lock ensures that threads racing on the first call create one instance.
    Sync lock(&s_instanceMutex);
    if (!s_instance)
        s_instance = new Lyrics;
    return s_instance;
}

void Lyrics::destroyInstance() {
    Sync lock(&s_instanceMutex);
    // The pointer is cleared under the same lock, so the next getInstance creates a fresh store.
    delete s_instance;
    s_instance = nullptr;
}

Lyrics::~Lyrics() = default;

void Lyrics::init() {}

void Lyrics::destroy() {}

Lyrics::Format Lyrics::FormatOf(const QString& name) {
    // Example: "Movie.SRT" gives FormatSrt, while "x.srt.txt" gives FormatNone.
    if (name.endsWith(QLatin1String(".srt"), Qt::CaseInsensitive))
        return FormatSrt;
    if (name.endsWith(QLatin1String(".ass"), Qt::CaseInsensitive))
        return FormatAss;
    return FormatNone;
}

void Lyrics::Begin(const QString& name) {
    m_listLyrics.clear();
    m_loadSuccess = false;
    m_fileName = name;
    // The subtitle file id is deliberately left alone here; only Reset clears it.
    m_offset = 0;
}

bool Lyrics::KnownFormat() const {
    if (FormatOf(m_fileName) != FormatNone)
        return true;
    LogManager::GetInstance()->Msg(3, "subtitle %s: unknown type, nothing loaded", qUtf8Printable(m_fileName));
    return false;
}

void Lyrics::Load(const QString& file) {
    Begin(file);
    if (!KnownFormat())
        return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        // Counts as a subtitle without cues.
        LogManager::GetInstance()->Msg(3, "subtitle %s: cannot open: %s", qUtf8Printable(file),
                                       qUtf8Printable(in.errorString()));
        // An unreadable file still counts as loaded with zero cues, so IsLoad is true and
        // GetContent returns empty.
        m_loadSuccess = true;
        LogManager::GetInstance()->Msg(1, "subtitle count:%d", 0);
        return;
    }
    // The size is checked before readAll so an oversized file is never read into memory; Parse
    // checks again for LoadBytes.
    if (in.size() > kMaxFileBytes) {
        RefuseTooLarge();
        return;
    }
    Parse(in.readAll());
}

void Lyrics::LoadBytes(const QString& name, const QByteArray& bytes) {
    Begin(name);
    if (KnownFormat())
        Parse(bytes);
}

void Lyrics::RefuseTooLarge() const {
    LogManager::GetInstance()->Msg(4, "subtitle %s: larger than %lld bytes, refused", qUtf8Printable(m_fileName),
                                   static_cast<long long>(kMaxFileBytes));
}

void Lyrics::Parse(const QByteArray& bytes) {
    if (bytes.size() > kMaxFileBytes) {
        RefuseTooLarge();
        return;
    }
    const QStringList lines = LyricsText::Lines(bytes);
    // Parse runs only after KnownFormat, so any non-SRT name here is ASS. ASS always counts as
    // loaded; a failed SRT keeps the cues it parsed, but GetContent shows none of them.
    if (FormatOf(m_fileName) == FormatSrt) {
        m_loadSuccess = ParseSrt(lines);
        if (!m_loadSuccess)
            LogManager::GetInstance()->Msg(3, "!!! load %s failed", qUtf8Printable(m_fileName));
    } else {
        ParseAss(lines);
        m_loadSuccess = true;
    }
    LogManager::GetInstance()->Msg(1, "subtitle count:%d", m_listLyrics.size());
}

void Lyrics::Reset() {
    // Equivalent to a load with an empty name, plus forgetting the file id.
    Begin(QString());
    m_subtitleFileId.clear();
}

void Lyrics::GetContent(int timeAt, QString& content) const {
    content.clear();
    if (!m_loadSuccess)
        return;
    for (const LyricsItem& item : m_listLyrics) {
        // Unreadable times (-1) never show, whatever the offset.
        if (item.begin < 0 || item.end < 0)
            continue;
        // Widened to qint64 so adding the offset cannot overflow int. Example: a cue from 1000 to
        // 2500 with offset 500 shows for timeAt 1500 through 3000.
        if (qint64(item.begin) + m_offset <= timeAt && timeAt <= qint64(item.end) + m_offset) {
            content = item.content;
            return;
        }
    }
}

void Lyrics::SetTimeOffset(int ms) {
    m_offset = ms;
}

int Lyrics::GetTimeOffset() const {
    return m_offset;
}

void Lyrics::SetSubtitleFileId(const QString& id) {
    m_subtitleFileId = id;
}

QString Lyrics::GetSubtitleFileId() const {
    return m_subtitleFileId;
}

bool Lyrics::IsLoad() const {
    return m_loadSuccess;
}

QString Lyrics::GetFileName() const {
    return m_fileName;
}

QList<LyricsItem> Lyrics::GetItems() const {
    return m_listLyrics;
}
