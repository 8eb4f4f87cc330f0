// The image sets, one per program: which icons a program's resource
// library holds and how their densities are laid out. The generator paints
// the set named on its command line.
//
// A program's own icons: write a group function (a file of its own, like
// windowicons.cpp, declared in iconset.h) and add its group to the
// program's set in imageset.cpp; a group whose images the program loads by
// a fixed name only is DensityLayout::Single.
#pragma once

#include "iconset.h"

#include <QString>
#include <QVector>

enum class DensityLayout {
    Suffix,    // img/NAME.png, img/NAME@2x.png, img/NAME@3x.png
    Folders,   // img/x1/NAME.png, img/x2/NAME@2x.png, img/x3/NAME@3x.png
    Single,    // img/NAME.png only
};

struct IconGroup {
    IconList icons;
    DensityLayout layout = DensityLayout::Suffix;
};

struct ImageSet {
    QVector<IconGroup> groups;       // under ":/img/", in this order
    bool loadingAnimation = false;   // ":/img/loadding.gif" (@2x, @3x)
    bool appIcon = false;            // ":/img/icns/win/app.ico"
    bool scrollArrows = false;       // ":/images/a/1.png" ... "4.png" (@2x, @3x)
};

// The set of `name` ("video", "music", "photo", "doc"); false for another.
bool FindImageSet(const QString& name, ImageSet& out);
