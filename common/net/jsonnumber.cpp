/*
 * Reads JSON numbers as integers within bounds. ToInteger does every check, and the other three
 * functions only fix the bounds or swap a failure for the caller's default. A number the parser
 * kept as a 64-bit integer is used exactly. Any other number must be finite, whole or cut toward
 * zero, and inside the 64-bit range before it is converted.
 */
#include "jsonnumber.h"

#include <QVariant>
#include <cmath>
#include <limits>

namespace JsonNumber {
namespace {
// 2^63 exactly: every double below it and at or above its negative converts
// to a 64-bit integer.
constexpr double kTwoTo63 = 9223372036854775808.0;
}   // namespace

bool ToInteger(const QJsonValue& value, qint64 lo, qint64 hi, Fraction fraction, qint64& out) {
    if (!value.isDouble())
        return false;
    qint64 n = 0;
    // Integers the parser kept whole come back exactly, beyond 2^53 too.
    const QVariant exact = value.toVariant();
    // A value whose variant is LongLong skips the finiteness and fraction checks; only the [lo,
    // hi] test below applies to it.
    if (exact.type() == QVariant::LongLong) {
        n = exact.toLongLong();
    } else {
        double d = value.toDouble();
        if (!std::isfinite(d))
            return false;
        if (fraction == Fraction::Cut)
            d = std::trunc(d);
        else if (std::trunc(d) != d)
            return false;
        // The double is cast only when it lies in [-2^63, 2^63). For example, -2^63 passes and
        // 2^63 fails, so the cast never sees a value out of range.
        if (d < -kTwoTo63 || d >= kTwoTo63)
            return false;
        n = static_cast<qint64>(d);
    }
    if (n < lo || n > hi)
        return false;
    out = n;
    return true;
}

bool ToInt64(const QJsonValue& value, Fraction fraction, qint64& out) {
    return ToInteger(value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), fraction, out);
}

int Int(const QJsonValue& value, int missing, Fraction fraction) {
    qint64 n = 0;
    if (!ToInteger(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), fraction, n))
        return missing;
    return static_cast<int>(n);
}

qint64 Int64(const QJsonValue& value, qint64 missing, Fraction fraction) {
    qint64 n = 0;
    return ToInt64(value, fraction, n) ? n : missing;
}
}   // namespace JsonNumber
