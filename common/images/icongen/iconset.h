// The images of the viewers, each painted by a function in a logical box of
// its size at density 1; the generator renders every one at 1x, 2x and 3x.
#pragma once

#include <QSize>
#include <QString>
#include <QVector>
#include <functional>

class QPainter;

struct IconDef {
    QString name;   // resource path under the prefix, without suffix, e.g. "play" or "icon3X/on"
    QSize size;     // size at density 1
    std::function<void(QPainter&)> paint;
};

using IconList = QVector<IconDef>;

// The groups, one file each.
void AddWindowButtons(IconList& icons);    // close, maximise, minimise, restore (plain and "wihte_")
void AddWindowIcons(IconList& icons);      // the window buttons and the popup closers
void AddTransportIcons(IconList& icons);   // transport bar, centre logo, side panel
void AddWidgetIcons(IconList& icons);      // check boxes, switches, badges, dialog pictures
void AddFileTypeIcons(IconList& icons);    // file types and definition classes
void AddRefreshIcons(IconList& icons);     // the document viewer's reload button

// Every icon of the video player's ":/img/" prefix.
IconList AllIcons();
// The scroll-bar arrows of the ":/images/a/" prefix, named "1" to "4".
IconList ScrollArrowIcons();
