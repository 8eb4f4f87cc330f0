/* Stand-in encoding library; the text formats are described in eckestu.h. */
#include "eckestu.h"

#include <stdlib.h>
#include <string.h>

/* Key lengths are in characters, and key_ok requires a NUL right after them. The checksum size is
   in bytes and is also the shortest decoded text that unseal accepts. */
#define KEY1_LEN 16
#define KEY2_LEN 32
#define CHECK_LEN 8

/* Which direction a text belongs to; keeps the two keystreams apart. */
enum { DOMAIN_REQUEST = 'Q', DOMAIN_PARAM = 'P', DOMAIN_KEYOUT = 'O', DOMAIN_CHECK = 'C' };

/* Holds the keys and direction of one call. key2 is hashed only when it is set, so request and
   parameter keys give different streams even with the same key1. */
typedef struct {
    const uint8_t* key1;
    const uint8_t* key2; /* null for play parameters */
    uint8_t domain;
} keys_t;

static int is_alnum(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static int is_lower_hex(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

/* A key of exactly `len` characters of the accepted kind, then a NUL. */
static int key_ok(const uint8_t* key, size_t len, int (*accept)(uint8_t)) {
    size_t i;
    if (!key)
        return 0;
    for (i = 0; i < len; ++i) {
        if (!accept(key[i]))
            return 0;
    }
    return key[len] == 0;
}

/* ---- keyed hashing and keystream ------------------------------------- */

static uint64_t mix64(uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

static void fnv_bytes(uint64_t* h, const uint8_t* p, size_t n) {
    size_t i;
    for (i = 0; i < n; ++i) {
        *h ^= p[i];
        *h *= 0x100000001b3ULL;
    }
}

/* Hashes both the requested domain and the keys' own domain. As a result, the checksum
   (DOMAIN_CHECK), the keystream (the keys' domain) and the output key (DOMAIN_KEYOUT) of one key
   set all start from different hashes. */
static uint64_t key_hash(const keys_t* k, uint8_t domain) {
    uint64_t h = 0xcbf29ce484222325ULL;
    fnv_bytes(&h, &domain, 1);
    fnv_bytes(&h, &k->domain, 1);
    fnv_bytes(&h, k->key1, KEY1_LEN);
    if (k->key2)
        fnv_bytes(&h, k->key2, KEY2_LEN);
    return h;
}

static void put_le64(uint8_t* p, uint64_t v) {
    int i;
    for (i = 0; i < 8; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

/* Keyed checksum of the plain bytes. */
static void checksum(const keys_t* k, const uint8_t* p, size_t n, uint8_t out[CHECK_LEN]) {
    /* The length is hashed before the bytes, so an input and its prefix hash differently. The
       checksum covers the plain bytes, not the XORed ones. */
    uint64_t h = key_hash(k, DOMAIN_CHECK);
    uint8_t len[8];
    put_le64(len, (uint64_t)n);
    fnv_bytes(&h, len, sizeof len);
    fnv_bytes(&h, p, n);
    put_le64(out, mix64(h));
}

/* XORs the keystream of the keys over `p` (its own inverse). */
static void xor_stream(const keys_t* k, uint8_t* p, size_t n) {
    /* The state starts from the keyed hash and advances by a constant every 8 bytes. Each step
       yields one 64-bit word whose bytes are used low byte first. Restarting from the same keys
       gives the same stream, so a second call undoes the first. */
    uint64_t state = mix64(key_hash(k, k->domain));
    uint64_t word = 0;
    size_t i;
    for (i = 0; i < n; ++i) {
        if (i % 8 == 0) {
            state += 0x9e3779b97f4a7c15ULL;
            word = mix64(state);
        }
        p[i] ^= (uint8_t)(word >> (8 * (i % 8)));
    }
}

/* ---- text forms ------------------------------------------------------- */

static const char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

static size_t b64_len(size_t n) {
    /* This is the padded length. For example, 10 sealed bytes (2 plain plus the 8-byte checksum)
       give (10+2)/3*4 = 16 characters. */
    return (n + 2) / 3 * 4;
}

static void b64_encode(const uint8_t* p, size_t n, uint8_t* out) {
    size_t i, o = 0;
    for (i = 0; i < n; i += 3) {
        uint32_t v = (uint32_t)p[i] << 16;
        if (i + 1 < n)
            v |= (uint32_t)p[i + 1] << 8;
        if (i + 2 < n)
            v |= p[i + 2];
        out[o++] = (uint8_t)B64[(v >> 18) & 63];
        out[o++] = (uint8_t)B64[(v >> 12) & 63];
        /* Past the end of the input, the last one or two characters become '='. One leftover byte
           gives two characters and "==", and two leftover bytes give three characters and "=". */
        out[o++] = i + 1 < n ? (uint8_t)B64[(v >> 6) & 63] : '=';
        out[o++] = i + 2 < n ? (uint8_t)B64[v & 63] : '=';
    }
}

static int b64_value(uint8_t c) {
    /* strchr would match the string's terminating NUL when c is 0, so a NUL byte is refused before
       the search. */
    const char* at = c ? strchr(B64, c) : NULL;
    return at ? (int)(at - B64) : -1;
}

/* Strict base64 with padding; the number of bytes, or -1. */
static long b64_decode(const uint8_t* in, size_t n, uint8_t* out) {
    size_t i, o = 0;
    if (n % 4 != 0)
        return -1;
    for (i = 0; i < n; i += 4) {
        int last = i + 4 == n;
        /* pad counts '=' only at the end of a group: a single '=' must be the fourth character,
           and two must be the third and fourth. An '=' anywhere else fails in b64_value. */
        int pad = (in[i + 3] == '=') + (in[i + 2] == '=' && in[i + 3] == '=');
        int v[4], j;
        uint32_t bits;
        /* Padding is allowed only in the final group. */
        if (pad && !last)
            return -1;
        for (j = 0; j < 4 - pad; ++j) {
            v[j] = b64_value(in[i + j]);
            if (v[j] < 0)
                return -1;
        }
        for (; j < 4; ++j)
            v[j] = 0;
        bits = ((uint32_t)v[0] << 18) | ((uint32_t)v[1] << 12) | ((uint32_t)v[2] << 6) | (uint32_t)v[3];
        out[o++] = (uint8_t)(bits >> 16);
        if (pad < 2)
            out[o++] = (uint8_t)(bits >> 8);
        if (pad < 1)
            out[o++] = (uint8_t)bits;
    }
    return (long)o;
}

static void hex_encode(const uint8_t* p, size_t n, uint8_t* out) {
    static const char digits[] = "0123456789abcdef";
    size_t i;
    for (i = 0; i < n; ++i) {
        out[2 * i] = (uint8_t)digits[p[i] >> 4];
        out[2 * i + 1] = (uint8_t)digits[p[i] & 15];
    }
}

static int hex_value(uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/* Strict lower-case hex; the number of bytes, or -1. */
static long hex_decode(const uint8_t* in, size_t n, uint8_t* out) {
    size_t i;
    if (n % 2 != 0)
        return -1;
    /* Upper-case digits fail, so each byte string has exactly one accepted hex text. */
    for (i = 0; i < n; i += 2) {
        int hi = hex_value(in[i]), lo = hex_value(in[i + 1]);
        if (hi < 0 || lo < 0)
            return -1;
        out[i / 2] = (uint8_t)(hi << 4 | lo);
    }
    return (long)(n / 2);
}

/* A text form gives the text length for a byte count, plus an encoder and a decoder. seal and
   unseal use a form only through these, so hex and base64 share one path. */
typedef struct {
    size_t (*text_len)(size_t bytes);
    void (*encode)(const uint8_t* p, size_t n, uint8_t* out);
    long (*decode)(const uint8_t* in, size_t n, uint8_t* out);
} text_form_t;

static size_t hex_len(size_t n) {
    return 2 * n;
}

static const text_form_t HEX_FORM = {hex_len, hex_encode, hex_decode};
static const text_form_t B64_FORM = {b64_len, b64_encode, b64_decode};

/* Writes `n` bytes and, when there is room, a NUL. */
static void deliver(const uint8_t* p, size_t n, uint8_t* out, uint32_t* outlen) {
    /* `out` must hold `n` bytes. The NUL is added only when *outlen leaves room for it, so a text
       that fills the buffer exactly comes back without one. *outlen becomes the count without the
       NUL. */
    memcpy(out, p, n);
    if (n < *outlen)
        out[n] = 0;
    *outlen = (uint32_t)n;
}

/* checksum || plain XOR keystream, written in the text form. */
static int seal(const text_form_t* form, const keys_t* k, const uint8_t* in, uint32_t inlen, uint8_t* out,
                uint32_t* outlen) {
    size_t sealed_len = (size_t)inlen + CHECK_LEN;
    size_t text_len = form->text_len(sealed_len);
    uint8_t* buf;
    /* The size is checked before allocating. For example, an 8-byte input sealed in hex needs
       2*(8+8) = 32 characters, and an *outlen of 32 succeeds but gets no NUL. */
    if (text_len > *outlen)
        return ECKESTU_ESPACE;
    /* One allocation holds the sealed bytes followed by their text. */
    buf = malloc(sealed_len + text_len);
    if (!buf)
        return ECKESTU_ENOMEM;
    /* The checksum is written first and left unXORed; only the plain bytes after it are XORed. */
    checksum(k, in, inlen, buf);
    if (inlen)
        memcpy(buf + CHECK_LEN, in, inlen);
    xor_stream(k, buf + CHECK_LEN, inlen);
    form->encode(buf, sealed_len, buf + sealed_len);
    deliver(buf + sealed_len, text_len, out, outlen);
    free(buf);
    return 0;
}

/* The inverse of seal. */
static int unseal(const text_form_t* form, const keys_t* k, const uint8_t* in, uint32_t inlen, uint8_t* out,
                  uint32_t* outlen) {
    /* Decoded bytes never outnumber the input characters, so inlen+1 bytes hold the result. */
    uint8_t* buf = malloc((size_t)inlen + 1);
    uint8_t check[CHECK_LEN];
    long n;
    size_t plain_len;
    int rc = 0;
    if (!buf)
        return ECKESTU_ENOMEM;
    n = form->decode(in, inlen, buf);
    /* This also catches a decode failure, since -1 is below CHECK_LEN. */
    if (n < CHECK_LEN) {
        rc = ECKESTU_EFORMAT;
        goto done;
    }
    plain_len = (size_t)n - CHECK_LEN;
    if (plain_len > *outlen) {
        rc = ECKESTU_ESPACE;
        goto done;
    }
    /* The stream is removed before checking because the checksum was taken over the plain bytes.
       On any error, out and *outlen are left as they were. */
    xor_stream(k, buf + CHECK_LEN, plain_len);
    checksum(k, buf + CHECK_LEN, plain_len, check);
    if (memcmp(check, buf, CHECK_LEN) != 0) {
        rc = ECKESTU_ECHECK;
        goto done;
    }
    deliver(buf + CHECK_LEN, plain_len, out, outlen);
done:
    free(buf);
    return rc;
}

static int args_ok(const uint8_t* in, const uint8_t* out, const uint32_t* outlen) {
    return in && out && outlen;
}

/* ---- entry points ----------------------------------------------------- */

int mkestu_edinit(void) {
    return 0;
}

int mkestu_encode(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen, uint8_t* key1,
                  uint8_t* key2) {
    keys_t k = {key1, key2, DOMAIN_REQUEST};
    if (!args_ok(in, out, outlen) || !key1 || !key2)
        return ECKESTU_ENULL;
    if (!key_ok(key1, KEY1_LEN, is_alnum) || !key_ok(key2, KEY2_LEN, is_lower_hex))
        return ECKESTU_EKEY;
    /* Requests are sealed in hex with both keys. */
    return seal(&HEX_FORM, &k, in, inlen, out, outlen);
}

/* The inverse of mkestu_encode for the same two keys. A checksum that does not match under these
   keys gives ECKESTU_ECHECK, and malformed text gives ECKESTU_EFORMAT. */
int mkestu_standin_request_decode(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen,
                                  uint8_t* key1, uint8_t* key2) {
    keys_t k = {key1, key2, DOMAIN_REQUEST};
    if (!args_ok(in, out, outlen) || !key1 || !key2)
        return ECKESTU_ENULL;
    if (!key_ok(key1, KEY1_LEN, is_alnum) || !key_ok(key2, KEY2_LEN, is_lower_hex))
        return ECKESTU_EKEY;
    return unseal(&HEX_FORM, &k, in, inlen, out, outlen);
}

int mkestu_standin_param_encode(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen,
                                uint8_t* key1) {
    keys_t k = {key1, NULL, DOMAIN_PARAM};
    if (!args_ok(in, out, outlen) || !key1)
        return ECKESTU_ENULL;
    if (!key_ok(key1, KEY1_LEN, is_alnum))
        return ECKESTU_EKEY;
    /* Parameters are sealed in base64 with key1 alone. */
    return seal(&B64_FORM, &k, in, inlen, out, outlen);
}

int mkestu_decode(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen, uint8_t* key1,
                  uint8_t* keyout16) {
    keys_t k = {key1, NULL, DOMAIN_PARAM};
    int rc;
    if (!args_ok(in, out, outlen) || !key1 || !keyout16)
        return ECKESTU_ENULL;
    if (!key_ok(key1, KEY1_LEN, is_alnum))
        return ECKESTU_EKEY;
    /* The inverse of mkestu_standin_param_encode. */
    rc = unseal(&B64_FORM, &k, in, inlen, out, outlen);
    if (rc == 0) {
        /* keyout16 gets 16 bytes derived from key1 alone, not from the text: two mixed words of
           the DOMAIN_KEYOUT hash, the second taken from the hash plus 1. They are written only on
           success. */
        put_le64(keyout16, mix64(key_hash(&k, DOMAIN_KEYOUT)));
        put_le64(keyout16 + 8, mix64(key_hash(&k, DOMAIN_KEYOUT) + 1));
    }
    return rc;
}
