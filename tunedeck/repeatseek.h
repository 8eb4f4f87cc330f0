// Single repeat's return of the open session to its song's start, asked by
// the decode thread at the song's end, and followed until the session has
// carried out a seek or closed. A return whose request the network refuses
// leaves the session at its end, nothing to play and nothing to follow: the
// window then opens the song again from its start (Failed). Any thread.
#pragma once

#include <QString>

namespace RepeatSeek {
// Seeks the open session back to its start; nothing when none is open.
void Start();
// Whether the return asked of the session of `item` has not been carried
// out yet: no seek done and the session neither closed nor opened since.
bool Unfinished(const QString& item);
// Whether that return failed: no longer pending, none carried out, and the
// session was left playing or paused at its end.
bool Failed(const QString& item);
}   // namespace RepeatSeek
