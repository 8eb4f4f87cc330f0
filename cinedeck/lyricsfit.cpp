#include "lyricsfit.h"

#include "lyricslayout.h"

#include <QFontMetrics>
#include <QStringList>
#include <QtGlobal>

namespace {
// The overlay's highest top and the room the transport bar keeps below it
// (the last row ends at H - 66).
constexpr int kTop = 60;
constexpr int kBelow = 65;
// No glyph worth showing is narrower than this many pixels.
constexpr int kNarrowestGlyph = 2;
}   // namespace

int CLyricsFit::RoomRows(int H, int rowHeight) {
    if (rowHeight <= 0)
        return 1;
    return qMax(1, (H - kTop - kBelow) / rowHeight);
}

int CLyricsFit::MaxChars(int W, int rows) {
    const qint64 perRow = qMax(1, W / kNarrowestGlyph) + 1;
    return static_cast<int>(qMin<qint64>(perRow * qMax(1, rows), 1 << 20));
}

CLyricsFit::Result CLyricsFit::Fit(const QString& content, const QFontMetrics& metrics, int W, int H,
                                   int rowHeight) {
    Result out;
    const int room = RoomRows(H, rowHeight);
    const int maxChars = MaxChars(W, room);
    // Only the head of a long cue is looked at; the rest cannot be shown.
    const QString head = content.size() > maxChars ? content.left(maxChars) : content;
    out.cut = head.size() < content.size();
    const QStringList lines = head.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList shown;
    int rows = 0;
    for (const QString& line : lines) {
        if (rows >= room) {
            out.cut = true;
            break;
        }
        QString kept = line;
        int width = metrics.horizontalAdvance(kept);
        const int need = CLyricsLayout::RowsOf(width, W);
        if (rows + need > room) {
            // Cut to the rows left, the way the rows are counted.
            kept = metrics.elidedText(line, Qt::ElideRight, (room - rows) * W - CLyricsLayout::kLinePadding);
            width = metrics.horizontalAdvance(kept);
            out.cut = true;
            if (kept.isEmpty())
                break;
        }
        shown << kept;
        out.widths << width;
        rows += CLyricsLayout::RowsOf(width, W);
    }
    out.text = out.cut ? shown.join(QLatin1Char('\n')) : content;
    if (shown.isEmpty())
        out.wholeWidth = metrics.horizontalAdvance(out.text);
    return out;
}
