// Start and end marks of the stand-in, appended as "EVENT pid=N ..." lines to
// the file that KESTU_STANDIN_LOG names (nothing when it is unset), so that a
// test can count how often a viewer started the host.
#pragma once

#include <QString>

void AppendStandinMarker(const QString& event, const QString& detail = QString());
