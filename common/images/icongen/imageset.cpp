#include "imageset.h"

namespace {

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

// The music player loads its bar and list images by a fixed name; only its
// title bar's buttons ("wnd/") follow the screen density.
ImageSet Music() {
    ImageSet s = Basic(DensityLayout::Suffix);
    s.groups.append({Of(AddMusicWindowButtons), DensityLayout::Suffix});
    s.groups.append({Of(AddMusicIcons), DensityLayout::Single});
    return s;
}

// The photo viewer's frames and message box also take the popup closers
// and the warning sign; its picture view the loading animation (named
// "loading") and the rejected picture's placeholder, one size only.
ImageSet Photo() {
    ImageSet s = Basic(DensityLayout::Suffix);
    s.groups.append({Of(AddPopupCloseIcons), DensityLayout::Suffix});
    s.groups.append({Of(AddWarningIcon), DensityLayout::Suffix});
    s.groups.append({Of(AddPhotoToolbarIcons), DensityLayout::Suffix});
    s.groups.append({Of(AddRejectedPicture), DensityLayout::Single});
    s.loadingAnimation = true;
    s.loadingName = QStringLiteral("loading");
    return s;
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
        if (name == QLatin1String(set.name)) {
            out = set.make();
            return true;
        }
    }
    return false;
}
