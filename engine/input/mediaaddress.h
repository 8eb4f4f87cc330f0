// What the media session opens, and which of FFmpeg's protocols may reach
// it. An http or https address is read over the network with the protocols
// limited to what http(s) playback needs, so that neither the address nor a
// redirect, a playlist entry or a nested address inside the stream reaches
// a local file, a pipe, a raw socket or another input. A local file, named
// by its absolute path, is read with FFmpeg's file protocol alone. Anything
// else (file://, data:, tcp://, concat:, pipe:, subfile, a relative path,
// an address with control characters) is no media address.
#pragma once

#include <QByteArray>
#include <QString>

namespace MediaAddress {
enum class Kind { Web, LocalFile, Refused };

Kind Classify(const QString& address);
// Whether `address` is an http or https address with a host.
bool IsWeb(const QString& address);
// FFmpeg's protocol_whitelist for `address` of `kind`; null for Refused.
// What an https address names (a playlist's segments and keys) is read
// over https only: plain http would bring it unchecked, in the clear.
const char* Protocols(Kind kind, const QString& address);
// The address as FFmpeg is given it: the scheme of a web address in lower
// case (FFmpeg compares protocol names exactly), the rest as it is.
QByteArray ForFfmpeg(const QString& address, Kind kind);
}   // namespace MediaAddress
