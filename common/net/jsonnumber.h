// Integers read from the service's JSON replies. A value that is no number,
// or whose number does not fit the integer it is read into, counts as a
// missing field: the caller's value for "missing" comes back, and no
// out-of-range number is ever converted.
#pragma once

#include <QJsonValue>
#include <QtGlobal>

namespace JsonNumber {
// How a number with a fraction is read.
enum class Fraction {
    Missing,   // only whole numbers count (1.5 is missing)
    Cut,       // cut toward zero (1.9 reads as 1, -1.9 as -1)
};

// `value` as an integer in [lo, hi] into `out`; false (and `out` untouched)
// when it is no number, not finite, or out of that range.
bool ToInteger(const QJsonValue& value, qint64 lo, qint64 hi, Fraction fraction, qint64& out);

// The same over the whole 64-bit range.
bool ToInt64(const QJsonValue& value, Fraction fraction, qint64& out);

// `value` as an int, or `missing`.
int Int(const QJsonValue& value, int missing = 0, Fraction fraction = Fraction::Missing);
// `value` as a 64-bit integer, or `missing`.
qint64 Int64(const QJsonValue& value, qint64 missing = 0, Fraction fraction = Fraction::Missing);
}   // namespace JsonNumber
