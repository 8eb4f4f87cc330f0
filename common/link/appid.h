// Application identifiers: the local server name, the lock-file name and the
// sender field of every record of each program. The host has its own, used
// only for its lock file.
#pragma once

#include <QString>

namespace AppId {
constexpr const char* kCinedeck = "5f55d085272e07b0a62637e16697397ca4a4bcf2";
constexpr const char* kTunedeck = "18ea8aa7e1c7009d92d1fc2c034c2239378ee1e9";
constexpr const char* kPixframe = "d9657cc2aa1c2ecedbfdadeeeeb56670483d06a1";
constexpr const char* kPagelens = "a4687fd054bdcea36ebe39f89eeae06bb78964ad";
constexpr const char* kHost = "d227913a11002715cc347e13f950ab3ae34ed2e2";

// Program name of the host, found on the executable search path.
constexpr const char* kHostProgram = "kestu";

// Identifier of a viewer by its program name; empty for an unknown name.
QString ForProgram(const QString& program);
}   // namespace AppId
