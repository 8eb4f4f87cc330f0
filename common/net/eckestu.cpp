/*
 * Calls the encode and decode entry points of a library loaded by its configured name, one call at
 * a time. Each call gets its entry point through OpenEntry, builds NUL-terminated key buffers from
 * the service configuration and hands over a zeroed output buffer. The bytes reported as written,
 * up to the first NUL, are then turned into text.
 */
#include "eckestu.h"

#include "log.h"
#include "serviceconfig.h"
#include "sync.h"

#include <QByteArray>
#include <QLibrary>
#include <QMutex>
#include <cstring>

namespace {
using Init = int (*)();
using Codec = int (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t*, uint8_t*, uint8_t*);

// One lock covers both codecs, so loading, initialising and calling the library never overlap
// between the play-URL thread and the GUI thread.
QMutex s_libMutex;

// Loads the library (it stays loaded) and initialises it; returns the entry
// point `name`, or null. Runs with s_libMutex held.
QFunctionPointer OpenEntry(const char* name) {
    QLibrary lib(ServiceConfig::Current().encodeLibrary);
    if (!lib.load()) {
        LogManager::GetInstance()->Msg(1, "init lib failed!");
        return nullptr;
    }
    // A missing or failing init entry does not stop the call; only the requested entry point
    // decides whether a codec runs.
    if (auto init = reinterpret_cast<Init>(lib.resolve("mkestu_edinit"))) {
        if (init() == 0)
            LogManager::GetInstance()->Msg(1, "init lib succeeded");
    }
    return lib.resolve(name);
}

// Key 1 as a NUL-terminated 17-byte buffer.
void Key1(uint8_t (&key)[17]) {
    const QByteArray k = ServiceConfig::Current().key1;
    std::memset(key, 0, sizeof key);
    // At most 16 bytes are copied; the zeroed 17th byte terminates the key, and a shorter key is
    // padded with zeros.
    std::memcpy(key, k.constData(), static_cast<size_t>(qMin(k.size(), 16)));
}
}   // namespace

QString get_mkestu_encode(QString& str_src) {
    Sync lock(&s_libMutex);
    auto encode = reinterpret_cast<Codec>(OpenEntry("mkestu_encode"));
    if (!encode)
        return QString();
    QByteArray in = str_src.toLatin1();
    const uint32_t inlen = static_cast<uint32_t>(in.size());
    // The NUL is appended after inlen is taken, so it lies just past the length given to the
    // encoder.
    in.append('\0');
    uint8_t key1[17];
    Key1(key1);
    uint8_t key2[33] = {0};
    const QByteArray k2 = ServiceConfig::Current().key2;
    std::memcpy(key2, k2.constData(), static_cast<size_t>(qMin(k2.size(), 32)));
    uint32_t outlen = EncodeCapacity(inlen);
    QByteArray out(static_cast<int>(outlen), '\0');
    const uint32_t capacity = outlen;
    if (encode(reinterpret_cast<const uint8_t*>(in.constData()), inlen, reinterpret_cast<uint8_t*>(out.data()),
               &outlen, key1, key2) < 0)
        return QString();
    // outlen is capped at the capacity, so a larger length reported by the library never extends
    // the result beyond the buffer.
    out.truncate(static_cast<int>(qMin(outlen, capacity)));
    const int nul = out.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? out : out.left(nul));
}

QString get_mkestu_decode(QString& str_src, uint8_t* keyout) {
    Sync lock(&s_libMutex);
    auto decode = reinterpret_cast<Codec>(OpenEntry("mkestu_decode"));
    if (!decode || !keyout)
        return QString();
    const QByteArray in = str_src.toLatin1();
    const uint32_t inlen = static_cast<uint32_t>(in.size());
    QByteArray out(static_cast<int>(inlen), '\0');
    uint32_t outlen = inlen;
    uint8_t key1[17];
    Key1(key1);
    if (decode(reinterpret_cast<const uint8_t*>(in.constData()), inlen, reinterpret_cast<uint8_t*>(out.data()),
               &outlen, key1, keyout) < 0)
        return QString();
    // As with the encoder, a reported length above the input size is cut back to the buffer's
    // size.
    out.truncate(static_cast<int>(qMin(outlen, inlen)));
    const int nul = out.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? out : out.left(nul));
}
