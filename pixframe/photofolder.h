// What one photo record does to the folder: its pictures become file nodes
// of the data center's folder and entries of the window's picture list, in
// the same order, so that positions in the two always name the same
// picture.
#pragma once

#include "picitem.h"

class CDirNode;
struct PhotoRecord;

namespace PhotoFolder {

// The record's pictures as list entries (names decoded, `origin` by size).
PicList Entries(const PhotoRecord& rec);

// The folder after `rec`, built on a copy of the data center's folder and
// stored back into it; `entries` gets the record's pictures. False (and
// nothing changed) for a further page (isNew 0) of another folder than the
// one held.
bool Apply(const PhotoRecord& rec, PicList& entries);

}   // namespace PhotoFolder
