// The window's picture list entries of one photo record. The shared record
// reader makes the record's pictures file nodes of the data center's folder;
// these entries follow them in the same order, so that positions in the two
// always name the same picture.
#pragma once

#include "picitem.h"

struct PhotoRecord;

namespace PhotoFolder {

// The record's pictures as list entries (names decoded, `origin` by size).
PicList Entries(const PhotoRecord& rec);

}   // namespace PhotoFolder
