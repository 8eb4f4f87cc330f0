// The window's picture list entries of one photo record. The shared record
// reader makes the record's pictures file nodes of the data center's folder;
// these entries follow them in the same order, so that positions in the two
// always name the same picture. A picture is named by its id: a list that
// names an id more than once (in one record, or again in a further page)
// shows that picture once, at its first place, in both.
#pragma once

#include "picitem.h"

#include <QSet>
#include <QString>

struct PhotoRecord;

namespace PhotoFolder {

// The record's pictures as list entries (names decoded, `origin` by size),
// without ids in `known` or repeated within the record; the ids taken are
// added to `known`.
PicList Entries(const PhotoRecord& rec, QSet<QString>& known);
PicList Entries(const PhotoRecord& rec);

// Drops the data center folder's children whose id an earlier child has;
// how many went.
int DropRepeatedIds();

}   // namespace PhotoFolder
