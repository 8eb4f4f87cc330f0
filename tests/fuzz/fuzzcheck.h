// What every fuzz target shares: the check that stops a run on a broken
// property, the input as bytes, and the application object some parsers
// need (Qt's plugins, local sockets).
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#define FUZZ_CHECK(cond) \
    do {                 \
        if (!(cond))     \
            abort();     \
    } while (0)

inline QByteArray FuzzBytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

// Creates the process's QCoreApplication on the first call.
void FuzzApp();
