/*
 * Builds one program's image set: FindImageSet matches the name against a fixed table and calls
 * that set's factory for a fresh ImageSet. Music and photo hold only the window buttons, doc adds
 * reload icons in folders, and only video adds the animation and scroll arrows.
 */
#include "imageset.h"

namespace {

// Wraps a group function that appends into one returning a new list.
IconList Of(void (*add)(IconList&)) {
    IconList icons;
    add(icons);
    return icons;
}

ImageSet Video() {
    ImageSet s;
    s.groups = {{AllIcons(), DensityLayout::Suffix}};
    s.loadingAnimation = true;
    s.appIcon = true;
    s.scrollArrows = true;
    return s;
}

// Where a program's own set starts: the window buttons and the window icon.
ImageSet Basic(DensityLayout layout) {
    ImageSet s;
    s.groups = {{Of(AddWindowButtons), layout}};
    s.appIcon = true;
    return s;
}

ImageSet Music() {
    return Basic(DensityLayout::Suffix);
}

ImageSet Photo() {
    return Basic(DensityLayout::Suffix);
}

ImageSet Doc() {
    ImageSet s = Basic(DensityLayout::Folders);
    s.groups.append({Of(AddRefreshIcons), DensityLayout::Folders});
    return s;
}

}   // namespace

bool FindImageSet(const QString& name, ImageSet& out) {
    const struct {
        const char* name;
        ImageSet (*make)();
    } sets[] = {{"video", Video}, {"music", Music}, {"photo", Photo}, {"doc", Doc}};
    for (const auto& set : sets) {
        // The match is exact and case-sensitive; on no match `out` is left as it was.
        if (name == QLatin1String(set.name)) {
            out = set.make();
            return true;
        }
    }
    return false;
}
