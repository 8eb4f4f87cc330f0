#include "xaudioplay.h"

#include "cxaudioplay.h"

XAudioPlay::~XAudioPlay() = default;

XAudioPlay* XAudioPlay::Get() {
    static XAudioPlay* const s_device = new CXAudioPlay;   // made on first use, thread-safe
    return s_device;
}
