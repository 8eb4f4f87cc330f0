// What differs between the viewers' builds of the node classes: the values
// a new node starts with, its category labels and time text, and where a
// file's local thumbnail is looked for. A program chooses its build once at
// start-up, before any node is made and before any other thread runs; the
// video player's build is the default.
#pragma once

#include "nodeformat.h"

#include <QString>

struct NodeBuild {
    QString id;                 // a new node's id and parent id
    int page = -1;              // a new node's page
    FileLabelStyle labels = FileLabelStyle::Extension;
    QString timePattern;        // of CNode::GetFormatTime
    bool badTimeIsZero = false; // a time that is no number reads as 0 (else no text)
    bool thumbsInCache = false; // CFileNode::GetLocalThumb looks under the user's cache root

    static NodeBuild Video();
    static NodeBuild Photo();

    static const NodeBuild& Current();
    static void Use(const NodeBuild& build);
};
