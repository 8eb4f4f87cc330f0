"""Compressed bodies of zero bytes, many times smaller than what they
unpack to: gzip or deflate (the zlib format HTTP names so) of `size` zero
bytes, made without compressing them all. Each MiB is compressed once with
the dictionary reset after it, so that every further MiB is the same bytes;
the trailer is computed for the whole."""

import struct
import zlib

MIB = 1 << 20
_WBITS = {"gzip": 31, "deflate": 15}
_made = {}


def zeros(encoding, size):
    """The `encoding` body of `size` zero bytes (a whole number of MiB,
    rounded up); cached."""
    key = (encoding, size)
    if key not in _made:
        _made[key] = _make(encoding, max(1, -(-size // MIB)))
    return _made[key]


def _make(encoding, mibs):
    if encoding not in _WBITS:
        raise ValueError("encoding must be gzip or deflate")
    block = bytes(MIB)
    packer = zlib.compressobj(9, zlib.DEFLATED, _WBITS[encoding])
    first = packer.compress(block) + packer.flush(zlib.Z_FULL_FLUSH)
    repeat = packer.compress(block) + packer.flush(zlib.Z_FULL_FLUSH)
    finish = packer.flush(zlib.Z_FINISH)
    trailer_size = 8 if encoding == "gzip" else 4
    ending = finish[:-trailer_size]   # the empty last block
    crc, adler = 0, 1
    for _ in range(mibs):
        if encoding == "gzip":
            crc = zlib.crc32(block, crc)
        else:
            adler = zlib.adler32(block, adler)
    if encoding == "gzip":
        trailer = struct.pack("<II", crc, (mibs * MIB) & 0xFFFFFFFF)
    else:
        trailer = struct.pack(">I", adler)
    return first + repeat * (mibs - 1) + ending + trailer
