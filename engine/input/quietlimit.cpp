#include "quietlimit.h"

extern "C" {
#include <libavutil/dict.h>
}

void QuietLimit::AddTo(AVDictionary** options) {
    av_dict_set_int(options, "rw_timeout", static_cast<int64_t>(kMs) * 1000, 0);
}
