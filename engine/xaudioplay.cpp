#include "xaudioplay.h"

#include "cxaudioplay.h"

XAudioPlay::~XAudioPlay() = default;

XAudioPlay* XAudioPlay::Get() {
    static CXAudioPlay s_device;   // constructed on first use, thread-safe
    return &s_device;
}
