// File-type icons (a page with a folded corner, a kind glyph and the type
// label) and the definition-class pictures of the watch history, 42 x 42.
#include "drawkit.h"
#include "iconset.h"
#include "strokefont.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using namespace drawkit;

namespace {

// Every icon added below is drawn in this 42 x 42 tile.
const QSize kTile(42, 42);

enum class Kind { Video, Code, Sheet, Document, Slides, Text, Archive, Unknown };

// The page spans x 7 to 35 and y 2 to 40 with corners rounded by 3; its top-right is cut by the
// 9-wide fold, which is then filled with a lighter shade of the same colour.
void Page(QPainter& p, const QColor& color) {
    const QRectF page(7, 2, 28, 38);
    const qreal fold = 9;
    QPainterPath body;
    body.moveTo(page.left() + 3, page.top());
    body.lineTo(page.right() - fold, page.top());
    body.lineTo(page.right(), page.top() + fold);
    body.lineTo(page.right(), page.bottom() - 3);
    body.quadTo(page.right(), page.bottom(), page.right() - 3, page.bottom());
    body.lineTo(page.left() + 3, page.bottom());
    body.quadTo(page.left(), page.bottom(), page.left(), page.bottom() - 3);
    body.lineTo(page.left(), page.top() + 3);
    body.quadTo(page.left(), page.top(), page.left() + 3, page.top());
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(body);
    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold - 2);
    corner.quadTo(page.right() - fold, page.top() + fold, page.right() - fold + 2, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    corner.closeSubpath();
    p.setBrush(color.lighter(140));
    p.drawPath(corner);
}

void KindGlyph(QPainter& p, Kind kind) {
    // Glyphs are a slightly translucent white.
    const QColor w(255, 255, 255, 235);
    switch (kind) {
    case Kind::Video:
        PlayTriangle(p, QRectF(17, 10, 9, 11), w);
        break;
    case Kind::Code:
        StrokeFont::Draw(p, QStringLiteral("</>"), QRectF(11, 9, 20, 12), 8, w, 1.4);
        break;
    case Kind::Sheet:
        p.setPen(Stroke(w, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(14, 10, 13, 10));
        p.drawLine(QPointF(14, 15), QPointF(27, 15));
        p.drawLine(QPointF(19, 10), QPointF(19, 20));
        break;
    case Kind::Document:
    case Kind::Text:
        p.setPen(Stroke(w, 1.4));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(14, 11 + i * 4), QPointF(i == 2 ? 23 : 28, 11 + i * 4));
        break;
    case Kind::Slides:
        p.setPen(Qt::NoPen);
        p.setBrush(w);
        // A 270-degree pie with its top-right quarter missing, and beside it that quarter drawn
        // offset up and to the right, like a pulled-out slice.
        p.drawPie(QRectF(14, 9, 12, 12), 90 * 16, 270 * 16);
        p.drawPie(QRectF(15.5, 7.5, 12, 12), 90 * 16, -90 * 16);
        break;
    case Kind::Archive:
        p.setPen(Qt::NoPen);
        p.setBrush(w);
        // Four 3 x 2.5 teeth at y 3, 6.5, 10 and 13.5 alternate between x 18 and 21, above a
        // rounded block at y 17.
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(i % 2 ? 21 : 18, 3 + i * 3.5, 3, 2.5));
        p.drawRoundedRect(QRectF(17.5, 17, 7, 5), 1, 1);
        break;
    case Kind::Unknown:
        StrokeFont::Draw(p, QStringLiteral("?"), QRectF(11, 8, 20, 16), 13, w, 2.0);
        break;
    }
}

void FileIcon(QPainter& p, const QColor& color, Kind kind, const QString& label) {
    Page(p, color);
    KindGlyph(p, kind);
    // The unknown icon has an empty label, so only its glyph shows. A label of more than 3
    // characters gets a smaller height, 5.2 instead of 6, e.g. M2TS.
    if (!label.isEmpty()) {
        const qreal height = label.size() > 3 ? 5.2 : 6;
        StrokeFont::Draw(p, label, QRectF(7, 25, 28, 10), height, Qt::white, 1.2);
    }
}

void DefinitionTile(QPainter& p, const QColor& color, const QString& label) {
    // The gradient runs along the tile's diagonal from lighter(120) at the top-left to darker(115)
    // at the bottom-right.
    QLinearGradient fill(0, 0, 42, 42);
    fill.setColorAt(0, color.lighter(120));
    fill.setColorAt(1, color.darker(115));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1, 1, 40, 40), 5, 5);
    // The caption (duration) covers the lowest 15 pixels: keep the label above.
    const qreal height = label.size() > 3 ? 6.5 : 9;
    // 1080P and ORIG exceed 3 characters and use 6.5; SD, HD, SHD and 4K use 9.
    StrokeFont::Draw(p, label, QRectF(1, 4, 40, 20), height, Qt::white, 1.5);
}

}   // namespace

// Appends one entry per video type, then the other file kinds, then the definition tiles; each
// entry holds its name, the tile size and a drawing function.
void AddFileTypeIcons(IconList& icons) {
    const QColor video(0x6c, 0x5c, 0xe7);
    const char* const videoTypes[] = {"mkv", "mp4", "wmv", "avi", "divx", "xvid", "rmvb", "rm", "flv", "mov",
                                      "3gp", "m4v", "ts",  "m2ts", "swf", "asf", "vob", "webm", "mpg"};
    for (const char* type : videoTypes) {
        const QString name = QLatin1String(type);
        // The lambda copies name and video, so it stays valid after the loop; the label is the
        // upper-cased type, e.g. mkv draws MKV.
        icons.append({name, kTile, [=](QPainter& p) { FileIcon(p, video, Kind::Video, name.toUpper()); }});
    }

    const struct {
        const char* name;
        const char* label;
        QColor color;
        Kind kind;
    } others[] = {
        {"code", "CODE", QColor(0x3f, 0x51, 0xb5), Kind::Code},
        {"xlsx", "XLS", QColor(0x21, 0xa3, 0x66), Kind::Sheet},
        {"docx", "DOC", QColor(0x2b, 0x7c, 0xd3), Kind::Document},
        {"ppt", "PPT", QColor(0xd3, 0x52, 0x30), Kind::Slides},
        {"txt", "TXT", QColor(0x86, 0x8e, 0x96), Kind::Text},
        {"rar", "RAR", QColor(0x9c, 0x6b, 0x30), Kind::Archive},
        {"unknown", "", QColor(0xa0, 0xa4, 0xa8), Kind::Unknown},
    };
    // Each icon is named by the first field and draws the second as its text; unknown draws no
    // text.
    for (const auto& o : others) {
        const QString label = QLatin1String(o.label);
        const QColor color = o.color;
        const Kind kind = o.kind;
        icons.append({QLatin1String(o.name), kTile, [=](QPainter& p) { FileIcon(p, color, kind, label); }});
    }

    // Definition classes 1 to 5 and 100 of the watch history.
    const struct {
        const char* name;
        const char* label;
        QColor color;
    } definitions[] = {
        {"biaoqing", "SD", QColor(0x5f, 0x6b, 0x7a)},    {"gaoqing", "HD", kBlue},
        {"chaoqing", "SHD", QColor(0x7b, 0x5c, 0xf0)},   {"1080P", "1080P", QColor(0xe0, 0x82, 0x1d)},
        {"4K", "4K", QColor(0xd9, 0x3f, 0x3f)},          {"yuanhua", "ORIG", QColor(0x1f, 0x9d, 0x6b)},
    };
    for (const auto& d : definitions) {
        const QString label = QLatin1String(d.label);
        const QColor color = d.color;
        icons.append({QLatin1String(d.name), kTile, [=](QPainter& p) { DefinitionTile(p, color, label); }});
    }
}
