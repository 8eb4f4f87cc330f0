/* Stand-in for the service's parameter-encoding library, for machines that
 * lack the real one. It keeps the real library's three entry points and adds
 * two service-side ones, so that the stand-in service can make play
 * parameters and read play requests with the same code.
 *
 * Results: 0 on success, a negative ECKESTU_E* value on failure. `outlen`
 * carries the capacity of `out` in and the number of bytes written out
 * (unchanged on failure). Nothing is ever written past the capacity, and
 * nothing at all is written to `out` on failure.
 *
 * Key 1: 16 ASCII letters and digits followed by a NUL (17 bytes).
 * Key 2: 32 lower-case hexadecimal digits followed by a NUL (33 bytes).
 *
 * Texts:
 *   play request (client -> service): lower-case hex of
 *       checksum(8 bytes) || request XOR keystream(key 1, key 2);
 *       2 * inlen + 16 characters.
 *   play parameter (service -> client): standard base64 (with padding) of
 *       checksum(8 bytes) || text XOR keystream(key 1);
 *       4 * ceil((inlen + 8) / 3) characters.
 * Every function writes a terminating NUL after its output when the capacity
 * has room for it; the NUL is not counted in *outlen. The functions keep no
 * state and may be called from several threads at once. */
#ifndef ECKESTU_H
#define ECKESTU_H

#include <stdint.h>

#if defined(__GNUC__)
#define ECKESTU_API __attribute__((visibility("default")))
#else
#define ECKESTU_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    ECKESTU_ENULL = -1,     /* a null pointer */
    ECKESTU_EKEY = -2,      /* a key of the wrong form */
    ECKESTU_ESPACE = -3,    /* output capacity too small */
    ECKESTU_EFORMAT = -4,   /* input is not a text of this library */
    ECKESTU_ECHECK = -5,    /* checksum mismatch: wrong key or damaged text */
    ECKESTU_ENOMEM = -6     /* out of memory */
};

/* 0: ready. May be called any number of times. */
ECKESTU_API int mkestu_edinit(void);

/* Encodes a play request (any bytes) into its text. */
ECKESTU_API int mkestu_encode(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen,
                              uint8_t* key1, uint8_t* key2);

/* Decodes a play parameter back to its UTF-8 text (never longer than the
 * input); writes 16 bytes derived from key 1 into keyout16. */
ECKESTU_API int mkestu_decode(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen,
                              uint8_t* key1, uint8_t* keyout16);

/* Service side: the inverse of mkestu_decode. */
ECKESTU_API int mkestu_standin_param_encode(const uint8_t* in, uint32_t inlen, uint8_t* out,
                                            uint32_t* outlen, uint8_t* key1);

/* Service side: the inverse of mkestu_encode. */
ECKESTU_API int mkestu_standin_request_decode(const uint8_t* in, uint32_t inlen, uint8_t* out,
                                              uint32_t* outlen, uint8_t* key1, uint8_t* key2);

#ifdef __cplusplus
}
#endif

#endif
