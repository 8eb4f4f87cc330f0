// Binding to the service's closed encoding library, loaded at run time by
// the configured name (default "eckestu"). The play request is encoded with
// it and the returned play parameter decoded. Calls are serialised: the
// encoder runs on the play-URL thread, the decoder on the GUI thread.
#pragma once

#include <QString>
#include <cstdint>

// The encoded text of `str_src`; empty on failure (library or entry point
// missing, or the library refused).
QString get_mkestu_encode(QString& str_src);
// The decoded text of a play parameter; `keyout` is a 16-byte buffer of the
// caller that the library may write. Empty on failure.
QString get_mkestu_decode(QString& str_src, uint8_t* keyout);

// The output capacity offered to the encoder for an input of `inlen` bytes.
constexpr uint32_t EncodeCapacity(uint32_t inlen) {
    return 2 * inlen + 289;
}
