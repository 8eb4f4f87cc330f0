// The User-Agent of the document viewer's web pages: the program's own
// version, not the host's (that one goes into the HTTP requests, see
// DataCenter::SetMainAppVersion).
#pragma once

#include <QString>

// The program's own version text.
QString getAppVersion();
// The kernel version of the system.
QString getSystemVersion();
// "Mozilla/5.0; <product type>/<kernel version>; AppleWebKit kestuDesktop/<version>".
QString GetUserAgent();
