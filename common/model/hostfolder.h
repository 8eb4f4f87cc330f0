// The data center's folder after a list record of the host: a record with a
// non-zero "isNew" starts a new folder named by its folder key; a further
// page (0) goes onto the folder held when that folder has the record's key,
// and is not applied otherwise. The record's entries are appended by the
// caller; the folder's total grows by their number.
#pragma once

#include <QString>
#include <functional>

class CDirNode;

namespace HostFolder {

// `append` adds the record's entries to the folder and returns how many it
// added. False (nothing changed) for a further page of another folder.
bool Apply(const QString& parent, int isNew, const std::function<int(CDirNode&)>& append);

}   // namespace HostFolder
