// Loads the stand-in encoding library from the build tree and resolves its
// entry points, the real library's three and the service side's two.
#pragma once

#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <QtGlobal>
#include <cstdint>

struct StandinLib {
    using Init = int (*)();
    using Codec6 = int (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t*, uint8_t*, uint8_t*);
    using Codec5 = int (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t*, uint8_t*);

    // Default keys of the player's configuration and of the service.
    static QByteArray Key1() { return "Kq7Lm2Xp9Rt4Vz8B"; }
    static QByteArray Key2() { return "3f6c1a9e5b7d2f804c1e6a3b9d5f7c21"; }

    static QString Path() { return qEnvironmentVariable("KESTU_BUILD_DIR") + "/tools/lib/libeckestu.so"; }

    QLibrary lib{Path()};
    Init init = nullptr;
    Codec6 encode = nullptr;          // play request -> text
    Codec6 decode = nullptr;          // play parameter -> text
    Codec5 paramEncode = nullptr;     // service side: text -> play parameter
    Codec6 requestDecode = nullptr;   // service side: text -> play request

    // Loads and resolves everything; false (with lib.errorString()) if not.
    bool Load() {
        if (!lib.load())
            return false;
        init = reinterpret_cast<Init>(lib.resolve("mkestu_edinit"));
        encode = reinterpret_cast<Codec6>(lib.resolve("mkestu_encode"));
        decode = reinterpret_cast<Codec6>(lib.resolve("mkestu_decode"));
        paramEncode = reinterpret_cast<Codec5>(lib.resolve("mkestu_standin_param_encode"));
        requestDecode = reinterpret_cast<Codec6>(lib.resolve("mkestu_standin_request_decode"));
        return init && encode && decode && paramEncode && requestDecode;
    }

    // The player's encoding of a play request (capacity 2 * n + 289); empty
    // on failure.
    QByteArray EncodeRequest(const QByteArray& text) const {
        QByteArray k1 = Key1(), k2 = Key2();
        uint32_t outlen = 2 * uint32_t(text.size()) + 289;
        QByteArray out(int(outlen), '\0');
        if (encode(Bytes(text), uint32_t(text.size()), Bytes(out), &outlen, Bytes(k1), Bytes(k2)) < 0)
            return QByteArray();
        return out.left(int(outlen));
    }

    // The player's decoding of a play parameter (capacity = input length);
    // a null array on failure.
    QByteArray DecodeParam(const QByteArray& param) const {
        QByteArray k1 = Key1();
        uint8_t keyout[16];
        uint32_t outlen = uint32_t(param.size());
        QByteArray out(param.size(), '\0');
        if (decode(Bytes(param), uint32_t(param.size()), Bytes(out), &outlen, Bytes(k1), keyout) < 0)
            return QByteArray();
        return outlen ? out.left(int(outlen)) : QByteArray("");
    }

    static const uint8_t* Bytes(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }
    static uint8_t* Bytes(QByteArray& a) { return reinterpret_cast<uint8_t*>(a.data()); }
};
