/*
 * Accepts pick codes of 1 to 31 ASCII letters and digits; "ab-1" or a 32-character code is
 * refused.
 */
#include "pickcode.h"

bool IsPlainPickCode(const QString& pick) {
    if (pick.isEmpty() || pick.size() > 31)
        return false;
    for (const QChar c : pick) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')))
            return false;
    }
    return true;
}
