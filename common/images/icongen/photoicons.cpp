// The photo viewer's own images. Its toolbar: previous and next picture,
// rotate right and left, 1:1 and fit to window, zoom in and out, download
// and delete, each light on the dark panel, blue when hovered or pressed
// ("_select") and dim when it cannot be used ("_grey"). The left rotation's hover image keeps
// the name the toolbar asks for, "zuoxuanzhaun_select".
#include "drawkit.h"
#include "iconset.h"

#include <QPainter>
#include <QPainterPath>

using namespace drawkit;

namespace {

const QSize kToolButton(24, 24);
const QColor kDim(0x66, 0x66, 0x66);
const QColor kSelect(0x4d, 0x9b, 0xff);

// A three-quarter ring with an arrow head at its end: clockwise when
// `clockwise`, else its mirror image.
void RotateGlyph(QPainter& p, const QColor& c, bool clockwise) {
    p.save();
    if (!clockwise) {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    p.setPen(Stroke(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(5, 5, 14, 14), 80 * 16, -280 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(Poly({QPointF(10.5, 1.8), QPointF(15.5, 5.2), QPointF(10.5, 8.6)}));
    p.restore();
}

void OneToOneGlyph(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3.5, 5.5, 17, 13), 2, 2);
    p.drawLine(QPointF(8.5, 9), QPointF(8.5, 15));
    p.drawLine(QPointF(15.5, 9), QPointF(15.5, 15));
    p.drawPoint(QPointF(12, 10.5));
    p.drawPoint(QPointF(12, 13.5));
}

// Four corner brackets pointing outwards.
void FitGlyph(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(Poly({QPointF(4, 9), QPointF(4, 4), QPointF(9, 4)}));
    p.drawPolyline(Poly({QPointF(15, 4), QPointF(20, 4), QPointF(20, 9)}));
    p.drawPolyline(Poly({QPointF(20, 15), QPointF(20, 20), QPointF(15, 20)}));
    p.drawPolyline(Poly({QPointF(9, 20), QPointF(4, 20), QPointF(4, 15)}));
    p.drawRect(QRectF(8.5, 8.5, 7, 7));
}

// A magnifier with a plus (zoom in) or a minus.
void ZoomGlyph(QPainter& p, const QColor& c, bool in) {
    p.setPen(Stroke(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
    p.drawLine(QPointF(15.3, 15.3), QPointF(20.5, 20.5));
    p.drawLine(QPointF(7.5, 10.5), QPointF(13.5, 10.5));
    if (in)
        p.drawLine(QPointF(10.5, 7.5), QPointF(10.5, 13.5));
}

void DownloadGlyph(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(12, 3.5), QPointF(12, 15));
    p.drawPolyline(Poly({QPointF(7.5, 10.5), QPointF(12, 15), QPointF(16.5, 10.5)}));
    p.drawPolyline(Poly({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
}

void DeleteGlyph(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
    p.drawPolyline(Poly({QPointF(9.5, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(14.5, 6.5)}));
    QPainterPath can;
    can.moveTo(6, 6.5);
    can.lineTo(7.2, 20.5);
    can.lineTo(16.8, 20.5);
    can.lineTo(18, 6.5);
    p.drawPath(can);
    p.drawLine(QPointF(10.3, 10), QPointF(10.3, 17));
    p.drawLine(QPointF(13.7, 10), QPointF(13.7, 17));
}

}   // namespace

void AddPhotoToolbarIcons(IconList& icons) {
    using Glyph = std::function<void(QPainter&, const QColor&)>;
    const struct {
        const char* name;
        const char* select;   // the hover and pressed image's name
        Glyph glyph;
    } kinds[] = {
        {"shangyizhang", "shangyizhang_select", [](QPainter& p, const QColor& c) { Chevron(p, QRectF(8.5, 5, 6, 14), -1, c, 1.8); }},
        {"xiayizhang", "xiayizhang_select", [](QPainter& p, const QColor& c) { Chevron(p, QRectF(9.5, 5, 6, 14), 1, c, 1.8); }},
        {"youxuanzhuan", "youxuanzhuan_select", [](QPainter& p, const QColor& c) { RotateGlyph(p, c, true); }},
        {"zuoxuanzhuan", "zuoxuanzhaun_select", [](QPainter& p, const QColor& c) { RotateGlyph(p, c, false); }},
        {"yuanshi", "yuanshi_select", OneToOneGlyph},
        {"shihechuangkou", "shihechuangkou_select", FitGlyph},
        {"fangda", "fangda_select", [](QPainter& p, const QColor& c) { ZoomGlyph(p, c, true); }},
        {"suoxiao", "suoxiao_select", [](QPainter& p, const QColor& c) { ZoomGlyph(p, c, false); }},
        {"xiazai", "xiazai_select", DownloadGlyph},
        {"shanchu", "shanchu_select", DeleteGlyph},
    };
    for (const auto& kind : kinds) {
        const QString name = QLatin1String(kind.name);
        const Glyph glyph = kind.glyph;
        const struct {
            QString name;
            QColor color;
        } looks[] = {{name, kOnDark}, {QLatin1String(kind.select), kSelect}, {name + QLatin1String("_grey"), kDim}};
        for (const auto& look : looks) {
            const QColor color = look.color;
            icons.append({look.name, kToolButton, [glyph, color](QPainter& p) { glyph(p, color); }});
        }
    }
}

// What the photo viewer shows for a picture the content check rejected: a
// grey picture card crossed by an orange "no" sign. Only one size is kept, by
// the name the viewer loads.
void AddRejectedPicture(IconList& icons) {
    icons.append({QStringLiteral("weigui@3x"), QSize(240, 180), [](QPainter& p) {
                      p.setPen(Qt::NoPen);
                      p.setBrush(QColor(0x3a, 0x3a, 0x3a));
                      p.drawRoundedRect(QRectF(0, 0, 240, 180), 12, 12);
                      // A landscape: sun and two hills.
                      p.setBrush(QColor(0x5c, 0x5c, 0x5c));
                      p.drawEllipse(QPointF(80, 62), 14, 14);
                      QPainterPath hills;
                      hills.moveTo(30, 150);
                      hills.lineTo(95, 85);
                      hills.lineTo(135, 125);
                      hills.lineTo(160, 100);
                      hills.lineTo(210, 150);
                      hills.closeSubpath();
                      p.drawPath(hills);
                      const QColor sign(0xff, 0x92, 0x00);
                      p.setPen(Stroke(sign, 10));
                      p.setBrush(Qt::NoBrush);
                      p.drawEllipse(QPointF(120, 90), 48, 48);
                      p.drawLine(QPointF(86, 124), QPointF(154, 56));
                  }});
}
