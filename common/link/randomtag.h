// A tag for a name of this process's own in the temporary folder that every
// user shares: 16 lower-case hexadecimal digits drawn from the system's
// random source, which no other user can foresee and so put a file or a
// link at the name first.
#pragma once

#include <QString>

QString RandomTag();
