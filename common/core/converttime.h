// Durations as text: the clock form "MM:SS" or "HH:MM:SS" (at least two
// digits a field), or the long form with the unit words "小时", "分", "秒".
#pragma once

#include <QString>

QString ConvertTime(int seconds, bool useShort);
