/*
 * Collects the video player's icons by running its four group functions in order.
 */
#include "iconset.h"

IconList AllIcons() {
    IconList icons;
    AddWindowIcons(icons);
    AddTransportIcons(icons);
    AddWidgetIcons(icons);
    AddFileTypeIcons(icons);
    return icons;
}
