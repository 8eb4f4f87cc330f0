// The YUV to RGB conversion the video widget's shader applies: a 3x3
// matrix (row-major) and the offsets subtracted from the sampled Y, U, V
// (texture values 0..1), chosen from what the stream declares. Streams
// that declare no matrix get BT.2020 when HDR, BT.709 above 576 lines and
// BT.601 otherwise; limited range unless full range is declared.
#pragma once

struct YuvColour {
    enum Matrix { BT601, BT709, BT2020 };

    float matrix[9];
    float offset[3];
    // Multiplier of the sampled values: 1 for 8-bit textures; 65535 / (2^bits
    // - 1) for samples of `bits` bits kept in 16-bit textures.
    float sampleScale = 1.0f;

    // `colorspace` and `range` are FFmpeg's AVColorSpace / AVColorRange.
    static Matrix ChooseMatrix(int colorspace, int height, bool hdr);
    static YuvColour Make(Matrix m, bool fullRange, int bits, bool sixteenBitTexture);
};
