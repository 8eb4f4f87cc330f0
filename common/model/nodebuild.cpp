/*
 * Keeps the one process-wide NodeBuild that node classes read through Current and that Use
 * replaces.
 */
#include "nodebuild.h"

namespace {
NodeBuild& Held() {
    // Made on the first call, from the video build; Use overwrites this same object, so references
    // from Current see the new values.
    static NodeBuild build = NodeBuild::Video();
    return build;
}
}   // namespace

NodeBuild NodeBuild::Video() {
    NodeBuild b;
    b.timePattern = QStringLiteral("yyyy-MM-dd hh:mm");
    return b;
}

NodeBuild NodeBuild::Photo() {
    NodeBuild b;
    b.id = QStringLiteral("0");
    b.page = 0;
    b.labels = FileLabelStyle::Plain;
    b.timePattern = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    b.badTimeIsZero = true;
    b.thumbsInCache = true;
    return b;
}

const NodeBuild& NodeBuild::Current() {
    return Held();
}

void NodeBuild::Use(const NodeBuild& build) {
    Held() = build;
}
