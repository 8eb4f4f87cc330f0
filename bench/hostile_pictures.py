#!/usr/bin/env python3
"""Writes the pictures bench/hostile_pictures.sh decodes: files within the
download cap whose decode takes far more work than their picture needs, and
ordinary pictures of the same kinds to compare with.

    hostile_pictures.py FOLDER [NAME...]

Long runs of zeros are written as repeated compressed blocks (a deflate
block of 1 MiB of zeros in about a kilobyte), never as the zeros
themselves, so that files of gigabytes inflated take seconds to write.
"""
import struct
import sys
import zlib
from pathlib import Path


class Bits:
    """A deflate bit stream: values least significant bit first."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.held = 0

    def put(self, value, length):
        self.acc |= value << self.held
        self.held += length
        while self.held >= 8:
            self.out.append(self.acc & 0xff)
            self.acc >>= 8
            self.held -= 8

    def code(self, value, length):
        """A Huffman code: most significant bit first."""
        self.put(int(format(value, "0%db" % length)[::-1], 2), length)

    def align(self):
        if self.held:
            self.put(0, 8 - self.held)
        return bytes(self.out)


# A dynamic block whose codes are: length 258 (1 bit), literal 0 and end of
# block (2 bits each), distance 1 (1 bit): 2 bits for 258 zeros.
def zero_block_header(bits, final):
    bits.put(1 if final else 0, 1)
    bits.put(2, 2)
    bits.put(29, 5)     # 286 literal and length codes
    bits.put(0, 5)      # 1 distance code
    bits.put(14, 4)     # 18 code length codes
    order = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1]
    lengths = {17: 2, 18: 2, 1: 2, 2: 2}
    for symbol in order:
        bits.put(lengths.get(symbol, 0), 3)
    cl = {1: 0b00, 2: 0b01, 17: 0b10, 18: 0b11}

    def zeros(count):
        while count:
            run = min(count, 138)
            bits.code(cl[18], 2)
            bits.put(run - 11, 7)
            count -= run

    bits.code(cl[2], 2)     # literal 0: 2 bits
    zeros(255)
    bits.code(cl[2], 2)     # end of block: 2 bits
    zeros(28)
    bits.code(cl[1], 2)     # length 258: 1 bit
    bits.code(cl[1], 2)     # distance 1: 1 bit


def zero_matches(bits, count):
    for _ in range(count):
        bits.code(0, 1)
        bits.code(0, 1)


MIDDLE_MATCHES = 4094   # a byte-aligned block: 106 + 2 * 4094 + 2 bits


def middle_block():
    bits = Bits()
    zero_block_header(bits, False)
    zero_matches(bits, MIDDLE_MATCHES)
    bits.code(0b11, 2)
    assert bits.held == 0
    return bytes(bits.out)


def zero_zlib(count, extra=0):
    """A zlib stream of `count` zeros; `extra` more zeros inflate past its
    adler checksum's count (data after the picture's rows)."""
    total = count + extra
    out = bytearray(b"\x78\x01")
    bits = Bits()
    # The first block: a literal, then copies, byte-aligned (1 + 4093 * 258).
    first = min(total, 1 + 4093 * 258)
    left = total
    if total >= 1 + 4093 * 258:
        zero_block_header(bits, False)
        bits.code(0b10, 2)
        zero_matches(bits, 4093)
        bits.code(0b11, 2)
        assert bits.held == 0
        out += bits.out
        left -= first
        block = middle_block()
        per = MIDDLE_MATCHES * 258
        out += block * (left // per)
        left %= per
        bits = Bits()
        head = False
    else:
        head = True
    # The rest in fixed codes: copies of 258, then literals.
    bits.put(1, 1)
    bits.put(1, 2)
    if head and left:
        bits.code(0x30, 8)
        left -= 1
    while left >= 258:
        bits.code(0xc5, 8)
        bits.code(0, 5)
        left -= 258
    while left:
        bits.code(0x30, 8)
        left -= 1
    bits.code(0, 7)
    out += bits.align()
    out += struct.pack(">I", ((count % 65521) << 16) | 1)
    return bytes(out)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)


def png(width, height, depth, colour, stream, interlace=0, chunk=1 << 20, palette=False):
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))
    if palette:
        out += png_chunk(b"PLTE", b"\x00\x00\x00\xff\xff\xff")
    for at in range(0, len(stream), chunk):
        out += png_chunk(b"IDAT", stream[at:at + chunk])
    return out + png_chunk(b"IEND", b"")


def png_bomb(gib):
    """A 100 x 100 palette PNG whose data inflates to `gib` GiB of zeros:
    its rows are 10,100 bytes."""
    rows = 101 * 100
    return png(100, 100, 8, 3, zero_zlib(rows, (gib << 30) - rows), palette=True)


def png_past_rows(width, height, gib):
    """A black RGB PNG whose data inflates `gib` GiB past its rows, and is
    no longer than its rows can take."""
    rows = (width * 3 + 1) * height
    return png(width, height, 8, 2, zero_zlib(rows, (gib << 30) - rows))


def png_rows(width, height):
    """A black RGB PNG whose data is its rows exactly."""
    return png(width, height, 8, 2, zero_zlib((width * 3 + 1) * height))


def gif_frames(width, height, frames):
    """A canvas of `width` x `height` and `frames` frames of one pixel."""
    out = bytearray(b"GIF89a" + struct.pack("<HH", width, height) + b"\x80\x00\x00" + b"\x00\x00\x00\xff\xff\xff")
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    frame = b"\x21\xf9\x04\x00\x0a\x00\x00\x00" + b"\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00" + b"\x02\x02\x44\x01\x00"
    out += frame * frames
    return bytes(out + b"\x3b")


def gif_lzw(width, height, megabytes):
    """A frame of `width` x `height` whose LZW data goes on for `megabytes`:
    each code names the longest string of the full table (some 3800
    pixels)."""
    bits = Bits()
    width_bits, next_code = 9, 258
    codes = [256, 0]   # clear, then the first pixel
    bits.put(256, 9)
    bits.put(0, 9)
    previous = 0
    while next_code < 4096:
        # The code about to be made (its string the previous one and its
        # first pixel): each one pixel longer.
        bits.put(next_code, width_bits)
        previous = next_code
        next_code += 1
        if next_code == (1 << width_bits) and width_bits < 12:
            width_bits += 1
    data = bytearray(bits.align())
    # The last code, 12 bits, over and over: two codes in three bytes.
    two = bytes([previous & 0xff, ((previous >> 8) & 0x0f) | ((previous & 0x0f) << 4), previous >> 4])
    data += two * ((megabytes << 20) // 3)
    out = bytearray(b"GIF89a" + struct.pack("<HH", width, height) + b"\xf7\x00\x00" + bytes(768))
    out += b"\x2c\x00\x00\x00\x00" + struct.pack("<HH", width, height) + b"\x00\x08"
    for at in range(0, len(data), 255):
        block = data[at:at + 255]
        out += bytes([len(block)]) + block
    return bytes(out + b"\x00\x3b")


def tiff_shared(width, height, compression, stream):
    """An RGB TIFF in strips of a row, every strip's data the one `stream`."""
    entries = []
    data_at = 8
    strips_at = data_at + len(stream)
    counts_at = strips_at + 4 * height
    ifd_at = counts_at + 4 * height
    tags = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 8), (259, 3, 1, compression), (262, 3, 1, 2),
            (273, 4, height, strips_at), (277, 3, 1, 3), (278, 4, 1, 1), (279, 4, height, counts_at)]
    # Three samples of 8 bits: the value 8 stands for all three.
    ifd = struct.pack("<H", len(tags))
    for tag, kind, count, value in tags:
        if kind == 3 and count == 1:
            ifd += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            ifd += struct.pack("<HHII", tag, kind, count, value)
    ifd += struct.pack("<I", 0)
    return (b"II*\x00" + struct.pack("<I", ifd_at) + stream + struct.pack("<I", data_at) * height +
            struct.pack("<I", len(stream)) * height + ifd)


def empty_stored_then(row, megabytes):
    """A zlib stream of `megabytes` of empty stored blocks, then `row`."""
    return b"\x78\x01" + b"\x00\x00\x00\xff\xff" * ((megabytes << 20) // 5) + zlib.compress(row)[2:-4] + \
        struct.pack(">I", zlib.adler32(row))


def jpeg_scans(side, scans):
    """A grey progressive JPEG of `side` x `side` whose DC scan is followed
    by `scans` AC scans, each of end-of-band runs over every block."""
    def segment(marker, body):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body
    out = b"\xff\xd8" + segment(0xdb, b"\x00" + b"\x01" * 64)
    out += segment(0xc2, b"\x08" + struct.pack(">HH", side, side) + b"\x01\x01\x11\x00")
    one = bytes([1] + [0] * 15)
    out += segment(0xc4, b"\x00" + one + b"\x00")          # DC: one code, difference 0
    blocks = ((side + 7) // 8) ** 2
    # AC: end-of-band runs of 2^14 (symbol 0xe0, 14 extra bits), one code.
    out += segment(0xc4, b"\x10" + one + b"\xe0")
    out += segment(0xda, b"\x01\x01\x00\x00\x00\x00")      # DC first scan
    out += bytes((blocks + 7) // 8)
    # Entropy-coded bits go most significant first.
    value, length = 0, 0
    count = -(-blocks // ((1 << 15) - 1))
    for i in range(count):
        run = blocks // count + (1 if i < blocks % count else 0)
        if run < 1 << 14:
            raise ValueError("side too small")
        value = value << 15 | (run - (1 << 14))   # the code "0", then 14 bits of the run
        length += 15
    length8 = (length + 7) // 8 * 8
    value = value << (length8 - length) | ((1 << (length8 - length)) - 1)
    data = value.to_bytes(length8 // 8, "big").replace(b"\xff", b"\xff\x00")
    scan = segment(0xda, b"\x01\x01\x00\x01\x3f\x00") + data
    return out + scan * scans + b"\xff\xd9"


def jpeg_grey(width, height):
    """A mid-grey baseline JPEG: two bits a block (a DC difference of 0 and
    the end of the block)."""
    def segment(marker, body):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body
    one = bytes([1] + [0] * 15)
    out = b"\xff\xd8" + segment(0xdb, b"\x00" + b"\x01" * 64)
    out += segment(0xc0, b"\x08" + struct.pack(">HH", height, width) + b"\x01\x01\x11\x00")
    out += segment(0xc4, b"\x00" + one + b"\x00") + segment(0xc4, b"\x10" + one + b"\x00")
    out += segment(0xda, b"\x01\x01\x00\x00\x3f\x00")
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    return out + bytes((blocks * 2 + 7) // 8) + b"\xff\xd9"


def png_texts(count, kind=b"iTXt"):
    """A 100 x 100 palette PNG after `count` compressed texts of 7.9 MB of
    letters (a few kilobytes each in the file)."""
    text = zlib.compress(b"a" * 7900000, 9)
    words = b"Comment\x00\x01\x00\x00\x00" if kind == b"iTXt" else b"Comment\x00\x00"
    rows = 101 * 100
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 100, 100, 8, 3, 0, 0, 0))
    out += png_chunk(b"PLTE", b"\x00\x00\x00\xff\xff\xff") + png_chunk(kind, words + text) * count
    return out + png_chunk(b"IDAT", zlib.compress(bytes(rows))) + png_chunk(b"IEND", b"")


def jpeg_comments(width, height, count):
    """A mid-grey JPEG after `count` comments of 64 KB."""
    jpeg = jpeg_grey(width, height)
    comment = b"\xff\xfe" + struct.pack(">H", 65535) + b"c" * 65533
    return jpeg[:2] + comment * count + jpeg[2:]


# The data of a grey arithmetic-coded JPEG whose first bytes train its
# decoder's model until the zeros read past the data's end decode to blocks
# whose every coefficient is set (the picture reader test's).
DENSE = bytes.fromhex(
    "100000000000000000005f000000ec000000000000000000b300000000000000"
    "000017000000000000000000000000750000000000007600000000000000eb00"
    "00000000000000000000000000000000d9000028000000000000000000000000"
    "000000c500000000000000d30013000000000000410000000000000000000000"
    "000000000000000000000000009e00000000000000000063000000000000b400")


def jpeg_dense_arithmetic(side):
    """A grey JPEG of `side` x `side`, coded arithmetically in one scan,
    of 256 bytes whose every block decodes dense."""
    def segment(marker, body):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body
    out = b"\xff\xd8" + segment(0xdb, b"\x00" + b"\x01" * 64)
    out += segment(0xc9, b"\x08" + struct.pack(">HH", side, side) + b"\x01\x01\x11\x00")
    out += segment(0xda, b"\x01\x01\x00\x00\x3f\x00")
    return out + DENSE + b"\xff\xd9"


MAKERS = {
    "png-bomb-1g.png": lambda: png_bomb(1),
    "png-bomb-8g.png": lambda: png_bomb(8),
    "png-bomb-30g.png": lambda: png_bomb(30),
    "png-2000x2000-past-12g.png": lambda: png_past_rows(2000, 2000, 12),
    "png-60000x40000.png": lambda: png_rows(60000, 40000),
    "png-20000x20000.png": lambda: png_rows(20000, 20000),
    "png-12000x8000.png": lambda: png_rows(12000, 8000),
    "gif-8192-5000frames.gif": lambda: gif_frames(8192, 8192, 5000),
    "gif-lzw-100x100-60mb.gif": lambda: gif_lzw(100, 100, 60),
    "tiff-deflate-shared-strips.tif": lambda: tiff_shared(2000, 2000, 8, empty_stored_then(bytes(6001), 16)),
    "jpeg-4096-20000scans.jpg": lambda: jpeg_scans(4096, 20000),
    "jpeg-65000x65000.jpg": lambda: jpeg_grey(65000, 65000),
    "jpeg-30000x20000.jpg": lambda: jpeg_grey(30000, 20000),
    "png-140-texts-of-7.9mb.png": lambda: png_texts(140),
    "png-10-texts-of-7.9mb.png": lambda: png_texts(10),
    "png-140-ztxt-of-7.9mb.png": lambda: png_texts(140, b"zTXt"),
    "jpeg-640x480-900-comments.jpg": lambda: jpeg_comments(640, 480, 900),
    "jpeg-arith-dense-16384.jpg": lambda: jpeg_dense_arithmetic(16384),
    "jpeg-arith-dense-20000.jpg": lambda: jpeg_dense_arithmetic(20000),
    "png-10000x10000.png": lambda: png_rows(10000, 10000),
    "png-14000x14000.png": lambda: png_rows(14000, 14000),
}


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name in sys.argv[2:] or MAKERS:
        (folder / name).write_bytes(MAKERS[name]())
        print(name, (folder / name).stat().st_size)


if __name__ == "__main__":
    main()
