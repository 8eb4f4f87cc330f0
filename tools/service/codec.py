"""The stand-in encoding library, loaded with ctypes: the service makes play
parameters and reads play requests with the same code the player uses."""

import ctypes
import re

DEFAULT_KEY1 = "Kq7Lm2Xp9Rt4Vz8B"
DEFAULT_KEY2 = "3f6c1a9e5b7d2f804c1e6a3b9d5f7c21"

_KEY1_FORM = re.compile(r"[A-Za-z0-9]{16}")
_KEY2_FORM = re.compile(r"[0-9a-f]{32}")


class CodecError(Exception):
    pass


def check_keys(key1, key2):
    """Raises ValueError unless the keys have the library's form."""
    if not _KEY1_FORM.fullmatch(key1):
        raise ValueError("key 1 must be 16 letters and digits")
    if not _KEY2_FORM.fullmatch(key2):
        raise ValueError("key 2 must be 32 lower-case hexadecimal digits")


class Codec:
    def __init__(self, path, key1=DEFAULT_KEY1, key2=DEFAULT_KEY2):
        check_keys(key1, key2)
        lib = ctypes.CDLL(path)
        u8p = ctypes.POINTER(ctypes.c_uint8)
        u32p = ctypes.POINTER(ctypes.c_uint32)
        lib.mkestu_edinit.restype = ctypes.c_int
        lib.mkestu_edinit.argtypes = []
        lib.mkestu_standin_param_encode.restype = ctypes.c_int
        lib.mkestu_standin_param_encode.argtypes = [ctypes.c_char_p, ctypes.c_uint32, u8p, u32p, ctypes.c_char_p]
        lib.mkestu_standin_request_decode.restype = ctypes.c_int
        lib.mkestu_standin_request_decode.argtypes = [
            ctypes.c_char_p, ctypes.c_uint32, u8p, u32p, ctypes.c_char_p, ctypes.c_char_p]
        if lib.mkestu_edinit() != 0:
            raise CodecError("the encoding library did not initialise")
        self._lib = lib
        self._key1 = key1.encode("ascii")
        self._key2 = key2.encode("ascii")

    @staticmethod
    def _call(fn, data, capacity, *keys):
        out = (ctypes.c_uint8 * max(capacity, 1))()
        outlen = ctypes.c_uint32(capacity)
        rc = fn(data, len(data), out, ctypes.byref(outlen), *keys)
        if rc < 0:
            raise CodecError("the encoding library refused the text (%d)" % rc)
        return bytes(out[: outlen.value])

    def param_encode(self, text):
        """A play parameter carrying `text` (UTF-8)."""
        data = text.encode("utf-8")
        capacity = (len(data) + 8 + 2) // 3 * 4 + 1
        return self._call(self._lib.mkestu_standin_param_encode, data, capacity, self._key1).decode("ascii")

    def request_decode(self, encoded):
        """The text of an encoded play request; CodecError when it is not one."""
        try:
            data = encoded.encode("latin-1")
        except UnicodeEncodeError:
            raise CodecError("the play request is not Latin-1 text") from None
        plain = self._call(self._lib.mkestu_standin_request_decode, data, len(data), self._key1, self._key2)
        try:
            return plain.decode("utf-8")
        except UnicodeDecodeError:
            raise CodecError("the play request is not UTF-8 text") from None
