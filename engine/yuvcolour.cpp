/*
 * Builds the YUV-to-RGB conversion used by the shaders. ChooseMatrix picks the coefficients from
 * the stream's colour space and falls back on the HDR flag or the picture height. Make turns the
 * coefficients into a matrix, offsets and a sample scale for the range and bit depth given.
 */
#include "yuvcolour.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

YuvColour::Matrix YuvColour::ChooseMatrix(int colorspace, int height, bool hdr) {
    switch (colorspace) {
    case AVCOL_SPC_BT709: return BT709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return BT2020;
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_FCC: return BT601;
    default: break;
    }
    if (hdr)
        return BT2020;
    // An untagged stream taller than 576 lines counts as HD. Example: 720 lines gives BT709 and
    // 576 gives BT601.
    return height > 576 ? BT709 : BT601;
}

YuvColour YuvColour::Make(Matrix m, bool fullRange, int bits, bool sixteenBitTexture) {
    double kr = 0.299, kb = 0.114;
    if (m == BT709) {
        kr = 0.2126;
        kb = 0.0722;
    } else if (m == BT2020) {
        kr = 0.2627;
        kb = 0.0593;
    }
    const double kg = 1.0 - kr - kb;
    if (bits < 8)
        bits = 8;
    const double maxCode = (1 << bits) - 1;
    const double step = 1 << (bits - 8);   // one 8-bit code in this depth
    // Example: limited-range 10-bit gives maxCode 1023 and step 4, so yOff is 64/1023 and yScale
    // is 1023/876.
    double yOff = 16 * step / maxCode, cOff = 128 * step / maxCode;
    double yScale = maxCode / (219 * step), cScale = maxCode / (224 * step);
    if (fullRange) {
        yOff = 0;
        yScale = 1;
        cScale = 1;
    }
    const double rows[9] = {1, 0, 2 * (1 - kr),
                            1, -2 * kb * (1 - kb) / kg, -2 * kr * (1 - kr) / kg,
                            1, 2 * (1 - kb), 0};
    YuvColour c;
    for (int r = 0; r < 3; ++r) {
        c.matrix[r * 3 + 0] = static_cast<float>(rows[r * 3 + 0] * yScale);
        c.matrix[r * 3 + 1] = static_cast<float>(rows[r * 3 + 1] * cScale);
        c.matrix[r * 3 + 2] = static_cast<float>(rows[r * 3 + 2] * cScale);
    }
    c.offset[0] = static_cast<float>(yOff);
    c.offset[1] = c.offset[2] = static_cast<float>(cOff);
    // A 16-bit texture normalises samples to 65535, so they are stretched back to maxCode.
    // Example: 10-bit gives 65535/1023.
    c.sampleScale = sixteenBitTexture ? static_cast<float>(65535.0 / maxCode) : 1.0f;
    return c;
}
