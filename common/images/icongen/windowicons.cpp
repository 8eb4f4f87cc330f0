// Window buttons: close, maximise, minimise and restore, grey for the white
// dialogs and light ("wihte_", as the player names them) for the dark title
// bar, each normal, hovered and pressed; the small close crosses of popups.
#include "drawkit.h"
#include "iconset.h"

#include <QPainter>

using namespace drawkit;

namespace {

const QSize kButton(22, 22);

void CloseGlyph(QPainter& p, const QColor& c) {
    Cross(p, QRectF(6.5, 6.5, 9, 9), c, 1.4);
}

void MaximiseGlyph(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(6.5, 6.5, 9, 9), 1, 1);
}

void MinimiseGlyph(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c, 1.4));
    p.drawLine(QPointF(6.5, 11), QPointF(15.5, 11));
}

void RestoreGlyph(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5.5, 8.5, 8, 8), 1, 1);
    // The window behind shows only its top and right edges.
    p.drawPolyline(Poly({QPointF(8.5, 8.5), QPointF(8.5, 5.5), QPointF(16.5, 5.5), QPointF(16.5, 13.5),
                             QPointF(13.5, 13.5)}));
}

void AddButtonSet(IconList& icons, const QString& prefix, const QColor& normal) {
    const struct {
        const char* name;
        void (*glyph)(QPainter&, const QColor&);
    } kinds[] = {{"guanbi", CloseGlyph},
                 {"zuidahua", MaximiseGlyph},
                 {"zuixiaohua", MinimiseGlyph},
                 {"chuangkouhua", RestoreGlyph}};
    const struct {
        const char* suffix;
        State state;
    } states[] = {{"_normal", State::Normal}, {"_hover", State::Hover}, {"_press", State::Press}};
    for (const auto& kind : kinds) {
        for (const auto& st : states) {
            const QColor color = StateColor(normal, st.state);
            const auto glyph = kind.glyph;
            icons.append({prefix + QLatin1String(kind.name) + QLatin1String(st.suffix), kButton,
                          [glyph, color](QPainter& p) { glyph(p, color); }});
        }
    }
}

}   // namespace

void AddWindowButtons(IconList& icons) {
    AddButtonSet(icons, QString(), kOnLight);
    AddButtonSet(icons, QStringLiteral("wihte_"), kOnDark);
}

void AddWindowIcons(IconList& icons) {
    AddWindowButtons(icons);

    const QSize popup(14, 14);
    const QRectF cross(4.5, 4.5, 5, 5);
    icons.append({QStringLiteral("pop_close_normal"), popup, [cross](QPainter& p) { Cross(p, cross, kMidGrey, 1.2); }});
    icons.append({QStringLiteral("pop_close_hover"), popup, [cross](QPainter& p) { Cross(p, cross, kBlue, 1.2); }});
    // The white cross sits on a disc of its own, so that it shows on light
    // and dark dialog backgrounds alike.
    const auto onDisc = [cross](const QColor& disc) {
        return [cross, disc](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(disc);
            p.drawEllipse(QRectF(0.5, 0.5, 13, 13));
            Cross(p, cross, Qt::white, 1.2);
        };
    };
    icons.append({QStringLiteral("pop_close_white_normal"), popup, onDisc(QColor(0, 0, 0, 90))});
    icons.append({QStringLiteral("pop_close_white_hover"), popup, onDisc(kBlue)});
}
